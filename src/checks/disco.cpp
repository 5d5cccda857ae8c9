/*
 * Measures how fast a volume writes, reads back and serves random reads, and runs that over the
 * internal disks of a record. testarDiscos asks particaoParaTeste for a partition of the disk,
 * hands its letter to testarVolume and prints the result it gets back. The phases of testarVolume
 * share one file, one aligned buffer and the count n of blocks written; the later phases stay
 * within those n blocks, so writing has to come first. Time is read through recursos.agora, so a
 * replaced clock governs both the budgets and the figures.
 */
#include "checks/disco.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "base/formato.h"
#include "base/texto.h"
#include "dialogo/dialogo.h"

namespace {

constexpr int64_t folgaMB = 1024;        // free space left beside the test file
constexpr int falhasDeGravacaoAceitas = 3;

// Unbuffered I/O needs a buffer on a sector boundary: the 1 MB that starts at
// the first boundary (4096 bytes, or the volume's larger sector) inside a
// slightly larger block.
struct MemoriaAlinhada {
  // Owns the memory that dados points into; a copy's dados would still point into the original's
  // bloco.
  std::vector<unsigned char> bloco;
  unsigned char* dados = nullptr;

  MemoriaAlinhada(std::size_t n, std::size_t alinhamento) : bloco(n + alinhamento) {
    auto p = reinterpret_cast<std::uintptr_t>(bloco.data());
    // With an alignment of 4096 and p % 4096 == 16 the offset is 4080; the outer remainder turns
    // 4096 into 0 when the block already starts on a boundary.
    dados = bloco.data() + (alinhamento - p % alinhamento) % alinhamento;
  }
};

bool mesmaLetra(std::string_view a, std::string_view b) { return texto::minusculas(a) == texto::minusculas(b); }

}  // namespace

LimitesDisco limitesDisco(bool rapido) {
  if (rapido) return {128, std::chrono::duration<double>(8.0)};
  return {512, std::chrono::duration<double>(25.0)};
}

int64_t espacoLivreMB(Armazenamento& armazenamento, const std::string& letra) {
  auto b = armazenamento.bytesLivres(letra + "\\");
  return b ? static_cast<int64_t>(*b / 1048576) : 0;
}

std::string curto(std::string_view modelo) {
  if (texto::caracteres(modelo) <= 28) return std::string(modelo);
  return texto::primeiros(modelo, 27) + "…";
}

TesteDisco testarVolume(Armazenamento& armazenamento, const std::string& letra, int blocos,
                        std::chrono::duration<double> orcamento,
                        const std::function<void(const std::string&)>& progresso, const RecursosDisco& recursos) {
  TesteDisco r;
  r.Volume = letra;
  auto avisar = [&](const std::string& t) {
    // An empty progresso is allowed; calling an empty std::function would throw.
    if (progresso) progresso(t);
  };
  const auto& agora = recursos.agora;
  auto segundosDesde = [&](std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(agora() - t0).count();
  };

  // The volume's root first; the temporary folder when it lies on the same
  // volume, for a root where this user may not create files.
  std::vector<std::string> lugares{letra + "\\"};
  std::string temp = armazenamento.pastaTemporaria();
  if (temp.size() >= 2 && mesmaLetra(std::string_view(temp).substr(0, 2), letra)) lugares.push_back(temp);
  std::unique_ptr<ArquivoTeste> arquivo;
  std::string ultimoErro;
  for (const auto& lugar : lugares) {
    auto a = armazenamento.criarArquivoTeste(lugar);
    if (a) {
      arquivo = std::move(*a);
      break;
    }
    ultimoErro = a.error().mensagem;
  }
  if (!arquivo) {
    r.Erro = "não deu para criar o arquivo de teste: " + ultimoErro;
    return r;
  }

  // From here on every return closes the file, and the system removes it.
  const std::size_t alinhamento = std::min(arquivo->alinhamento(), bytesBlocoDisco);
  MemoriaAlinhada memoria(bytesBlocoDisco, alinhamento);
  unsigned char* buf = memoria.dados;
  if (auto f = preencherAleatorio(buf, bytesBlocoDisco); !f) {
    r.Erro = f.error().mensagem;
    return r;
  }

  // Write phase.
  int n = 0;
  auto t0 = agora();
  while (n < blocos) {
    auto g = arquivo->gravar(buf, bytesBlocoDisco);
    if (!g) {
      // Failures add up over the whole phase, in a row or not: three are retried, the fourth ends
      // the test before any figure is set.
      if (++r.Erros > falhasDeGravacaoAceitas) {
        r.Erro = "erro gravando no disco: " + g.error().mensagem;
        return r;
      }
      continue;  // the same block again
    }
    ++n;
    if (n % blocosPorAviso == 0) avisar(formatar("gravando %d%%", n * 100 / blocos));
    // Checked after a written block, so even a very slow disk gets one block through, and the last
    // write may overrun the budget.
    if (segundosDesde(t0) > orcamento.count()) break;
  }
  // A block is 1 MB, so blocks over seconds is MB/s: 26 blocks in 26 s give 1.0.
  if (double s = segundosDesde(t0); s > 0) r.EscritaMBs = n / s;

  // Read phase: only the blocks written.
  int k = 0;
  auto t1 = agora();
  if (auto p = arquivo->posicionar(0); !p) {
    ++r.Erros;
  } else {
    while (k < n) {
      auto l = arquivo->ler(buf, bytesBlocoDisco);
      if (!l) {
        // A read error ends this phase only: the k blocks already read still give a figure, and
        // the random phase follows.
        ++r.Erros;
        break;
      }
      if (*l == 0) break;
      ++k;
      if (k % blocosPorAviso == 0) avisar(formatar("lendo %d%%", k * 100 / n));
      if (segundosDesde(t1) > orcamento.count()) break;
    }
  }
  if (double s = segundosDesde(t1); s > 0) r.LeituraMBs = k / s;

  avisar("acesso aleatório");

  // Random phase: 4 KiB reads at aligned places inside what was written.
  if (n > 0) {
    uint64_t semente;
    std::memcpy(&semente, buf, sizeof semente);
    std::mt19937_64 gerador(semente);
    // A sector larger than 4 KiB is the smallest read the volume takes.
    const std::size_t leitura = std::max(bytesLeituraAleatoria, alinhamento);
    const uint64_t lugaresPorBloco = bytesBlocoDisco / leitura;
    // With n = 26 and 4 KiB reads there are 26 * 256 = 6656 places, 0 to 6655, and a read at the
    // last one ends exactly where the written data ends. alinhamento is at most one block, so
    // lugaresPorBloco is at least 1 and the upper bound cannot wrap below zero.
    std::uniform_int_distribution<uint64_t> sorteio(0, static_cast<uint64_t>(n) * lugaresPorBloco - 1);
    int64_t c = 0;
    auto t2 = agora();
    while (segundosDesde(t2) < duracaoAleatoria.count()) {
      uint64_t em = sorteio(gerador) * leitura;
      if (!arquivo->posicionar(em) || !arquivo->ler(buf, leitura)) {
        ++r.Erros;
        break;
      }
      ++c;
    }
    double s = segundosDesde(t2);
    if (c > 0 && s > 0) {
      r.AleatorioIOPS = static_cast<double>(c) / s;
      r.LatenciaMs = s * 1000 / static_cast<double>(c);
    }
  }
  return r;
}

std::optional<Volume> particaoParaTeste(const Ficha& ficha, const Disco& disco, Armazenamento& armazenamento,
                                        int blocos) {
  std::optional<Volume> escolha;
  for (const auto& v : ficha.Volumes) {
    if (v.Disco != disco.Indice || v.Removivel) continue;
    if (espacoLivreMB(armazenamento, v.Letra) < blocos + folgaMB) continue;
    // Once a Windows volume is held, only another Windows volume can displace it; between the
    // others the strict comparison keeps the earlier on a tie.
    if (!escolha || v.EhWindows || (!escolha->EhWindows && v.LivreGB > escolha->LivreGB)) escolha = v;
  }
  return escolha;
}

void testarDiscos(Ficha& ficha, Armazenamento& armazenamento, bool rapido, const RecursosDisco& recursos) {
  const auto limites = limitesDisco(rapido);
  for (auto& d : ficha.Discos) {
    if (!d || d->Externo) continue;
    std::string rotulo = formatar("  Disco %d (%s)", d->Indice + 1, curto(d->Modelo));
    auto v = particaoParaTeste(ficha, *d, armazenamento, limites.blocos);
    if (!v) {
      linhaCor(corCinza, "%s: sem partição com espaço livre para testar", rotulo);
      continue;
    }
    const std::string linhaDisco = formatar("%s, partição %s", rotulo, v->Letra);
    escrever(linhaDisco);
    // The tail rewrites the line in place, which only a console shows as meant.
    const bool console = saidaEhConsole();
    std::string ultimo;
    auto progresso = [&](const std::string& t) {
      if (!console || t == ultimo) return;
      ultimo = t;
      // The spaces wipe what a longer text left behind: "lendo 25%" is four characters shorter
      // than the "gravando 100%" it overwrites.
      escrever("\r" + linhaDisco + " · " + t + std::string(8, ' '));
    };
    d->Teste = std::make_shared<TesteDisco>(
        testarVolume(armazenamento, v->Letra, limites.blocos, limites.orcamento, progresso, recursos));
    // Thirty spaces cover the longest tail, " · acesso aleatório" with 19 characters, before the
    // line is ended.
    escrever("\r" + linhaDisco + std::string(30, ' ') + "\r\n");
    const auto& t = *d->Teste;
    if (!t.Erro.empty())
      linhaCor(corAmarelo, "    %s", t.Erro);
    else
      linhaCor(corVerde, "    gravação %.0f MB/s · leitura %.0f MB/s · %0.f acessos/s", t.EscritaMBs, t.LeituraMBs,
               t.AleatorioIOPS);
  }
}
