#include "checks/desempenho.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/arquivos.h"
#include "base/config.h"
#include "base/formato.h"
#include "base/json.h"
#include "base/sha256.h"
#include "base/texto.h"
#include "record/ficha_json.h"
#include "dialogo/dialogo.h"
#include "checks/carga.h"

using Relogio = std::chrono::steady_clock;

namespace {

double umDecimal(double x) { return std::round(10 * x) / 10; }

Relogio::duration emTiques(Segundos s) { return std::chrono::duration_cast<Relogio::duration>(s); }

// Starts `n` workers running `corpo` on threads of their own and waits for
// them all. A thread the system refuses, or a worker that cannot get its
// memory, is simply one worker fewer.
template <typename F>
void rodarTrabalhadores(int n, F corpo) {
  std::vector<std::thread> ts;
  ts.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    try {
      ts.emplace_back([&corpo, i] {
        try {
          corpo(i);
        } catch (const std::exception&) {
        }
      });
    } catch (const std::system_error&) {
      break;
    }
  }
  for (auto& t : ts) t.join();
}

}  // namespace

int processadoresLogicos() {
  unsigned n = std::thread::hardware_concurrency();
  return n < 1 ? 1 : static_cast<int>(n);
}

double medirCPU(int trabalhadores, Segundos duracao) {
  if (trabalhadores < 1) trabalhadores = 1;
  const auto t0 = Relogio::now();
  const auto prazo = t0 + emTiques(duracao);
  const auto aquecido = t0 + emTiques(duracao / 8);
  constexpr Relogio::rep semInicio = std::numeric_limits<Relogio::rep>::min();
  std::atomic<int64_t> ciclos{0};
  std::atomic<Relogio::rep> inicio{semInicio};
  std::atomic<uint8_t> descarte{0};

  rodarTrabalhadores(trabalhadores, [&](int) {
    CargaCPU carga;
    uint8_t x = 0;
    for (;;) {
      if (Relogio::now() >= prazo) break;
      x ^= carga.ciclo().D[0];
      auto agora = Relogio::now();
      if (agora > aquecido) {
        // A plain load first: the exchange would take the shared line on every cycle.
        Relogio::rep esperado = semInicio;
        if (inicio.load(std::memory_order_relaxed) == semInicio)
          inicio.compare_exchange_strong(esperado, agora.time_since_epoch().count());
        ciclos.fetch_add(1, std::memory_order_relaxed);
      }
    }
    // Keeps the cycles from being optimised away.
    descarte.fetch_xor(x, std::memory_order_relaxed);
  });

  Relogio::rep i = inicio.load();
  if (i == semInicio) return 0;
  double s = std::chrono::duration<double>(Relogio::now() - Relogio::time_point(Relogio::duration(i))).count();
  if (!(s > 0)) return 0;
  return std::round(10.0 * static_cast<double>(ciclos.load()) / s);
}

int64_t memoriaTotalMB(Sistema& sistema) { return static_cast<int64_t>(sistema.memoria().totalBytes / 1048576u); }

bool naBateria(Sistema& sistema) {
  StatusEnergia e = sistema.energia();
  return e.linhaAC == 0 && e.bateria != 128 && e.bateria != 255;
}

double medirMemoria(Sistema& sistema, Segundos duracao) {
  const int64_t mb = std::clamp<int64_t>(memoriaTotalMB(sistema) / 8, 64, 512);
  const int n = std::min(processadoresLogicos(), 16);
  const std::size_t bytes = static_cast<std::size_t>(mb) * 1048576u / 2 / static_cast<std::size_t>(n);

  struct Par {
    std::unique_ptr<uint8_t[]> origem, destino;
  };
  std::vector<Par> pares(static_cast<std::size_t>(n));
  for (auto& p : pares) {
    p.origem.reset(new (std::nothrow) uint8_t[bytes]);
    p.destino.reset(new (std::nothrow) uint8_t[bytes]);
    if (!p.origem || !p.destino) return 0;
    // Every page mapped before the clock starts.
    for (std::size_t j = 0; j < bytes; j += 4096) {
      p.origem[j] = static_cast<uint8_t>(j % 256);
      p.destino[j] = 1;
    }
  }

  std::atomic<int64_t> copiados{0};
  const auto t0 = Relogio::now();
  const auto prazo = t0 + emTiques(duracao);
  rodarTrabalhadores(n, [&](int i) {
    const Par& p = pares[static_cast<std::size_t>(i)];
    for (;;) {
      if (Relogio::now() >= prazo) break;
      std::memcpy(p.destino.get(), p.origem.get(), bytes);
      copiados.fetch_add(static_cast<int64_t>(2 * bytes), std::memory_order_relaxed);
    }
  });
  double s = std::chrono::duration<double>(Relogio::now() - t0).count();
  if (!(s > 0)) return 0;
  return std::round(10.0 * static_cast<double>(copiados.load()) / s / 1e9) / 10;
}

DuracoesDesempenho duracoesDesempenho(bool rapido) {
  if (rapido) return {Segundos(1), Segundos(1), Segundos(1)};
  return {Segundos(3), Segundos(4), Segundos(3)};
}

Desempenho medirDesempenho(const Ficha& f, Sistema& sistema, bool rapido) {
  return medirDesempenho(f, sistema, duracoesDesempenho(rapido));
}

Desempenho medirDesempenho(const Ficha& f, Sistema& sistema, const DuracoesDesempenho& d) {
  Desempenho r;
  r.Medido = Tempo::agora();
  r.PC = codigoDoPC(f);
  r.Threads = processadoresLogicos();
  r.CPU1 = medirCPU(1, d.cpu1);
  r.CPUN = medirCPU(static_cast<int>(r.Threads), d.cpuN);
  r.MemGBs = medirMemoria(sistema, d.memoria);
  pegarDisco(r, f);
  return r;
}

std::string textoDesempenho(const MedidasDesempenho& m) {
  std::string t = formatar("processador %s pontos (1 núcleo) · %s pontos (%d threads)", num(m.CPU1, 0), num(m.CPUN, 0),
                           m.Threads);
  if (m.MemGBs > 0) t += " · memória " + num(m.MemGBs, 1) + " GB/s";
  return t;
}

void pegarDisco(MedidasDesempenho& m, const Ficha& f) {
  const Disco* escolhido = nullptr;
  for (const auto& d : f.Discos) {
    if (!d || !d->Teste || !d->Teste->Erro.empty() || !(d->Teste->LeituraMBs > 0)) continue;
    if (!escolhido || (d->Windows && !escolhido->Windows)) escolhido = d.get();
  }
  if (!escolhido) return;
  m.DiscoNome = escolhido->Modelo;
  m.DiscoLeitura = escolhido->Teste->LeituraMBs;
  m.DiscoEscrita = escolhido->Teste->EscritaMBs;
  m.DiscoIOPS = escolhido->Teste->AleatorioIOPS;
}

void pegarVideo(MedidasDesempenho& m, const Ficha& f) {
  if (!f.Estresse) return;
  for (const auto& fase : f.Estresse->Fases) {
    if (fase.MpixSustentado > m.GPUMpix && fase.PerdasDriver == 0 && fase.SegEscondida < 5) {
      m.GPUMpix = fase.MpixSustentado;
      m.GPUNome = fase.GPUNome;
    }
  }
}

std::string codigoDoPC(const Ficha& f) {
  using texto::maiusculas;
  std::string serie = texto::aparar(f.Placa.Serie);
  std::string id;
  if (!serie.empty())
    id = "serie|" + maiusculas(serie) + "|" + maiusculas(f.Placa.Modelo);
  else
    id = "nome|" + maiusculas(f.Computador.NomeMaquina) + "|" + maiusculas(f.Placa.Modelo) + "|" +
         maiusculas(f.CPU.Nome);
  return hexSHA256(sha256("zelk-pc|" + id));
}

double notaLog(double v, double lo, double hi) {
  if (!(v > 0)) return -1;
  double s = 10 * (std::log(v) - std::log(lo)) / (std::log(hi) - std::log(lo));
  return umDecimal(std::clamp(s, 0.0, 10.0));
}

void calcularNotas(MedidasDesempenho& m) {
  NotasDesempenho& n = m.Notas;
  n.CPU1 = notaLog(m.CPU1, 380, 3200);
  n.CPUN = notaLog(m.CPUN, 460, 61000);
  n.Memoria = notaLog(m.MemGBs, 2, 60);
  n.Video = notaLog(m.GPUMpix, 1, 600);
  n.Disco = -1;
  if (m.DiscoLeitura > 0) {
    // A part without its figure counts as the bottom of its scale, not as -1.
    auto parte = [](double v, double lo, double hi) { return std::max(0.0, notaLog(v, lo, hi)); };
    double d = 0.35 * parte(m.DiscoLeitura, 40, 7000) + 0.15 * parte(m.DiscoEscrita, 30, 6000);
    if (m.DiscoIOPS > 0)
      d += 0.5 * parte(m.DiscoIOPS, 60, 60000);
    else
      d *= 2;
    n.Disco = umDecimal(d);
  }
  const std::pair<double, double> pesos[] = {{n.CPUN, 0.3}, {n.CPU1, 0.2}, {n.Disco, 0.3}, {n.Memoria, 0.1},
                                             {n.Video, 0.1}};
  double soma = 0, pesoTotal = 0;
  for (auto [nota, peso] : pesos) {
    if (!(nota >= 0)) continue;
    soma += peso * nota;
    pesoTotal += peso;
  }
  n.Geral = pesoTotal > 0 ? umDecimal(soma / pesoTotal) : -1;
}

namespace {

struct Candidato {
  fs::path arquivo;
  fs::file_time_type quando;
  std::string atendimento;
};

// The record inside a data file's text; nothing when damaged or absent.
std::optional<Desempenho> desempenhoDoArquivo(std::string_view texto) {
  auto j = jsonLer(texto);
  if (!j || !j->is_object()) return std::nullopt;
  const auto* ficha = jsonMembro(*j, "Ficha");
  if (!ficha || !ficha->is_object()) return std::nullopt;
  const auto* d = jsonMembro(*ficha, "Desempenho");
  if (!d || !d->is_object()) return std::nullopt;
  Desempenho r;
  from_json(*d, r);
  return r;
}

void juntarCandidatos(const fs::path& pasta, const std::string& atendimento, std::vector<Candidato>& r) {
  std::error_code ec;
  fs::directory_iterator it(pasta, ec), fim;
  for (; !ec && it != fim; it.increment(ec)) {
    try {
      const fs::path& p = it->path();
      std::string nome = textoDoCaminho(p.filename());
      if (!texto::comeca(nome, "dados ") || !texto::termina(nome, ".json")) continue;
      std::error_code e;
      if (!it->is_regular_file(e) || e) continue;
      auto tamanho = fs::file_size(p, e);
      if (e || tamanho >= tetoArquivoDados) continue;
      auto quando = fs::last_write_time(p, e);
      if (e) quando = fs::file_time_type::min();
      r.push_back({p, quando, atendimento});
    } catch (const std::exception&) {
      // A name the system cannot give as text: not one of ours.
    }
  }
}

}  // namespace

std::optional<DesempenhoAntes> procurarAnterior(const std::string& raiz, const std::string& pc,
                                                const Tempo& medido) {
  if (raiz.empty() || pc.empty()) return std::nullopt;
  std::vector<Candidato> candidatos;
  try {
    std::error_code ec;
    fs::directory_iterator it(caminho(raiz), ec), fim;
    for (; !ec && it != fim; it.increment(ec)) {
      std::error_code e;
      if (!it->is_directory(e) || e) continue;
      try {
        juntarCandidatos(it->path(), textoDoCaminho(it->path().filename()), candidatos);
      } catch (const std::exception&) {
      }
    }
  } catch (const std::exception&) {
  }
  std::stable_sort(candidatos.begin(), candidatos.end(),
                   [](const Candidato& a, const Candidato& b) { return a.quando > b.quando; });
  if (candidatos.size() > maximoArquivosDados) candidatos.resize(maximoArquivosDados);

  for (const auto& c : candidatos) {
    auto conteudo = lerArquivo(c.arquivo, tetoArquivoDados);
    if (!conteudo || conteudo->find(pc) == std::string::npos) continue;
    auto d = desempenhoDoArquivo(*conteudo);
    // Without its measuring time the record is damaged, not a visit from year 1.
    if (!d || d->PC != pc || d->Medido.ehZero() || !(d->Medido < medido)) continue;
    DesempenhoAntes a;
    static_cast<MedidasDesempenho&>(a) = *d;
    a.Quando = d->Medido;
    a.Atendimento = c.atendimento;
    return a;
  }
  return std::nullopt;
}

std::string corpoDaComparacao(const Desempenho& d) {
  // nlohmann::json keeps its keys sorted: the body goes out in alphabetical order.
  nlohmann::json j;
  j["pc"] = d.PC;
  j["cpu1"] = d.CPU1;
  j["cpun"] = d.CPUN;
  j["mem"] = d.MemGBs;
  j["disco"] = d.Notas.Disco < 0 ? 0.0 : d.Notas.Disco;
  j["gpu"] = d.GPUMpix;
  j["geral"] = d.Notas.Geral < 0 ? 0.0 : d.Notas.Geral;
  j["versao"] = produtoVersao;
  return j.dump();
}
