/*
 * Loads the processor, memory and video card in timed phases and turns the samples taken meanwhile
 * into figures and a verdict. fazerEstresse works out a reference cycle, primes the counters and
 * opens the video page, then hands each planned phase to rodarFase. That starts the workers,
 * samples on the calling thread until the deadline, joins the threads, reduces the series with
 * trecho and lets julgarFase decide. Workers use the deadline, the reference and the phase's
 * counters by reference, so they must be joined before those go away. Logged hardware errors are
 * counted once, after the last phase, and charged to it before the overall result is taken.
 */
#include "checks/estresse.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <system_error>
#include <thread>

#include "base/formato.h"
#include "base/texto.h"
#include "reading/eventos.h"
#include "knowledge/placa.h"
#include "dialogo/dialogo.h"
#include "checks/desempenho.h"
#include "checks/memoria.h"

using namespace std::chrono_literals;

// Integer division cuts each quarter down, so the last phase takes what is left and the sum stays
// exact: 10 ns gives 2, 2, 2 and 4. With 8 logical processors the last phase gets 4 processor and
// 4 memory workers; with 1 it still gets one of each.
std::vector<PlanoFase> planoEstresse(std::chrono::nanoseconds total, int logicos) {
  // A count of 0 would leave the first two phases without a single worker.
  if (logicos < 1) logicos = 1;
  const auto quarto = total / 4;
  const int metade = std::max(logicos / 2, 1);
  return {
      {"Processador", logicos, 0, false, quarto},
      {"Memória", 0, logicos, false, quarto},
      {"Placa de vídeo", 0, 0, true, quarto},
      {"Tudo junto", metade, metade, true, total - 3 * quarto},
  };
}

std::chrono::seconds perguntarEstresse(int64_t opcaoEstresse) {
  // A positive option wins over auto mode and over the question, so an automatic run can still
  // include the test. A value of 100000 is cut to 86400.
  if (opcaoEstresse > 0) return std::chrono::seconds(std::min(opcaoEstresse, maximoEstresseSegundos));
  if (modoAuto()) return 0s;
  std::string r = escolher(
      "Teste de estresse",
      "Puxa processador, memória, placa de vídeo e tudo junto no limite e confere se o computador erra, esquenta ou "
      "perde velocidade.",
      {
          {"4", "Rápido · 4 minutos", "para o dia a dia do balcão"},
          {"12", "Completo · 12 minutos", "quando o cliente reclama de travar ou desligar"},
          {"40", "Longo · 40 minutos", "para defeito que demora a aparecer"},
          {"0", "Pular o teste de estresse", ""},
      },
      "0");
  r = texto::aparar(r);
  int64_t minutos = 0;
  auto [fim, ec] = std::from_chars(r.data(), r.data() + r.size(), minutos);
  // The whole answer must be a number: "12x" leaves text over and an empty answer gives an error,
  // and both mean no test. The range is checked before the multiplication below, which therefore
  // cannot overflow; 1440 minutes is the largest answer accepted.
  if (ec != std::errc() || fim != r.data() + r.size() || minutos < 0 || minutos > maximoEstresseSegundos / 60)
    return 0s;
  return std::chrono::seconds(minutos * 60);
}

// With 8000 MB free this gives 7920; with 50 MB it gives 49, raised to 64. The result is only a
// request: rodarFase tries half of it when the block is refused.
int64_t memoriaParaEstresse(Sistema& sistema) {
  return std::clamp<int64_t>(memoriaLivreMB(sistema) * 99 / 100, 64, 65536);
}

std::string mmss(std::chrono::nanoseconds d) { return mmss(std::chrono::duration<double>(d).count()); }

// Zeros stand for missing readings and are left out of both the sum and the divisor: 3000, 0, 3200
// gives 3100, not 2067. Both bounds use the same conversion, so the end of one window is exactly
// the start of the next.
double trecho(const std::vector<double>& serie, double a, double b) {
  const std::size_t n = serie.size();
  if (n == 0) return 0;
  // The fraction in millionths, then ⌊millionths × n / 10^6⌋ in whole numbers:
  // 0.35 is not exact in binary, and 0.35 × 180 in doubles falls just below 63.
  constexpr int64_t milionesimos = 1000000;
  auto indice = [n](double x) -> std::size_t {
    // Written as a negation so that NaN also lands on 0 instead of reaching llround.
    if (!(x > 0)) return 0;
    if (x >= 1) return n;
    // The product is taken in 128 bits because n may fill 64 bits and is multiplied by up to a
    // million.
    const auto partes = static_cast<unsigned __int128>(std::llround(x * milionesimos));
    return static_cast<std::size_t>(partes * n / milionesimos);
  };
  const std::size_t i0 = indice(a);
  std::size_t i1 = indice(b);
  // In a short series both bounds can fall on one element: with 3 samples, 0.35 to 0.55 gives 1
  // and 1, widened to 1 and 2. When a is 1 or more, i0 is already n and the cut below leaves the
  // window empty, so the result is 0.
  if (i1 <= i0) i1 = i0 + 1;
  i1 = std::min(i1, n);
  double soma = 0;
  int quantos = 0;
  for (std::size_t i = i0; i < i1; ++i) {
    if (serie[i] > 0) {
      soma += serie[i];
      ++quantos;
    }
  }
  return quantos ? soma / quantos : 0;
}

namespace {

std::string contagemErros(int64_t n) {
  return n == 1 ? std::string("1 erro") : num(static_cast<double>(n), 0) + " erros";
}

}  // namespace

std::string linhaAndamento(const std::string& nome, std::chrono::nanoseconds decorrido,
                           std::chrono::nanoseconds duracao, bool comProcessador, bool comVideo,
                           bool esperandoNavegador, const amostra& a, int64_t erros) {
  // Figures that read 0 are left out, while the error count is shown even at 0. The carriage
  // return makes each line overwrite the one before, and the six blanks at the end cover leftovers
  // of a slightly longer one.
  std::vector<std::string> partes;
  partes.push_back(formatar("  %-14s %s / %s", nome, mmss(decorrido), mmss(duracao)));
  if (comProcessador && a.clockMHz > 0) partes.push_back(num(a.clockMHz / 1000, 1) + " GHz");
  if (a.uso > 0) partes.push_back(formatar("%.0f%% uso", a.uso));
  if (a.cpuC > 0) partes.push_back(formatar("CPU %.0f °C", a.cpuC));
  if (comVideo) {
    // At most one of the three notes appears. A hidden window outranks the frame rate, and the
    // wait for the browser shows only while there is no frame rate.
    if (a.escondida)
      partes.push_back("TRAGA A JANELA DO TESTE DE VÍDEO PARA A FRENTE");
    else if (a.fps > 0)
      partes.push_back(formatar("%.0f FPS", a.fps));
    else if (esperandoNavegador)
      partes.push_back("esperando o navegador");
    if (a.videoC > 0) partes.push_back(formatar("vídeo %.0f °C", a.videoC));
  }
  partes.push_back(contagemErros(erros));
  return "\r" + texto::juntar(partes, " · ") + std::string(6, ' ');
}

void mostrarFase(const FaseEstresse& f, int i, int n) {
  std::vector<std::string> d;
  if (f.ClockMedioMHz > 0) d.push_back(formatar("%s GHz médio", num(f.ClockMedioMHz / 1000, 1)));
  if (f.TempMaxCPU > 0) d.push_back(formatar("máx. %.0f °C", f.TempMaxCPU));
  if (f.MBTestados > 0) d.push_back(formatar("%s GB testados", num(static_cast<double>(f.MBTestados) / 1024, 1)));
  if (f.FPSMedio > 0) d.push_back(formatar("%.0f FPS", f.FPSMedio));
  if (f.TempMaxGPU > 0) d.push_back(formatar("vídeo máx. %.0f °C", f.TempMaxGPU));
  // Green approval is the starting point and only the three verdicts below change it, so a new
  // verdict string needs its own branch here.
  std::string rotulo = "aprovado";
  int cor = corVerde;
  if (f.Resultado == "atencao") {
    rotulo = "atenção";
    cor = corAmarelo;
  } else if (f.Resultado == "reprovado") {
    rotulo = "REPROVADO";
    cor = corVermelho;
  } else if (f.Resultado == "nao_testado") {
    rotulo = "não testado";
    cor = corCinza;
  }
  linhaCor(cor, "  %d/%d %-14s %-11s %s", i, n, f.Nome, rotulo, texto::juntar(d, " · "));
  for (const auto& m : f.Motivos) linhaCor(cor, "        %s", m);
}

namespace {

// The workers of a phase; joined however the phase ends, so that an
// unexpected failure in the sampling never leaves a thread running.
struct Trabalhadores {
  std::vector<std::thread> ts;
  template <typename F>
  void iniciar(F corpo) {
    // Two failures are absorbed separately. The inner try keeps a std::exception from leaving the
    // thread, which would end the whole program through std::terminate; the outer one covers a
    // thread the system refuses to create.
    try {
      ts.emplace_back([corpo = std::move(corpo)] {
        try {
          corpo();
        } catch (const std::exception&) {
          // A worker that cannot get its memory is one worker fewer.
        }
      });
    } catch (const std::system_error&) {
    }
  }
  // May be called twice: rodarFase calls it before reading the counters and the destructor calls
  // it again, when no thread is joinable any more.
  void esperar() {
    for (auto& t : ts)
      if (t.joinable()) t.join();
  }
  ~Trabalhadores() { esperar(); }
};

// The memory block of a phase, handed back when the phase ends.
struct BlocoEstresse {
  const RecursosEstresse& r;
  void* p = nullptr;
  std::size_t bytes = 0;
  ~BlocoEstresse() { soltar(); }
  // rodarFase calls this once the workers are joined, and the destructor repeats it. Clearing p
  // keeps the block from being returned twice; devolverLivre runs each time, even when no block
  // was obtained.
  void soltar() {
    if (p) r.devolver(p, bytes);
    p = nullptr;
    if (r.devolverLivre) r.devolverLivre();
  }
};

// Starting from 0 makes an empty series, or one without readings, give 0, which mostrarFase leaves
// out.
double maiorPositivo(const std::vector<double>& v) {
  double m = 0;
  for (double x : v) m = std::max(m, x);
  return m;
}

// Keeps one entry per match of igual, in order of first appearance, with its highest value: a fan
// read at 900, 1200 and 1100 stays at 1200. valor is also assigned through, so it must return a
// reference; that is why the callers' lambdas spell out auto&.
template <typename T, typename Igual, typename Valor>
void guardarMaior(std::vector<T>& lista, const T& novo, Igual igual, Valor valor) {
  for (auto& x : lista) {
    if (igual(x, novo)) {
      if (valor(novo) > valor(x)) valor(x) = valor(novo);
      return;
    }
  }
  lista.push_back(novo);
}

}  // namespace

// servidor may be null, and the phase then runs without video figures. The sampling does not
// depend on any worker having started, so a phase whose threads or memory were refused still lasts
// its time and is judged on what it has.
FaseEstresse rodarFase(const PlanoFase& plano, AmostradorEstresse& medidor, VideoEstresse* servidor,
                       const ResultadoCiclo& referencia, const RecursosEstresse& r) {
  using Relogio = RelogioEstresse;
  FaseEstresse f;
  f.Nome = plano.nome;
  f.Segundos = std::chrono::duration_cast<std::chrono::seconds>(plano.duracao).count();
  // The clock starts before the workers and the memory block are set up, so that setup is taken
  // out of the phase's time rather than added to it.
  const auto t0 = Relogio::now();
  const auto fim = t0 + std::chrono::duration_cast<Relogio::duration>(plano.duracao);
  const Prazo prazo(fim);
  // Declared ahead of trabalho, like prazo: locals are destroyed in reverse order, so the threads
  // are joined before the objects they refer to disappear.
  contadores cpu, mem;
  BlocoEstresse bloco{r};
  Trabalhadores trabalho;  // after the block: joined before the block goes back

  for (int i = 1; i <= plano.processadores; ++i) {
    CicloCPU ciclo = r.cicloDoTrabalhador ? r.cicloDoTrabalhador(i) : CicloCPU();
    // The cycle source is moved into the closure, so each worker owns its own, while the
    // reference, deadline and counters are shared. An empty source selects the overload that uses
    // the real load.
    trabalho.iniciar([&referencia, &prazo, &cpu, ciclo = std::move(ciclo)] {
      if (ciclo)
        trabalhadorCPU(referencia, prazo, cpu, ciclo);
      else
        trabalhadorCPU(referencia, prazo, cpu);
    });
  }

  if (plano.memorias > 0) {
    Sistema& sistema = *r.plataforma.sistema;
    // Done before measuring, so that memory already released can count as free in the figure that
    // follows.
    if (r.devolverLivre) r.devolverLivre();
    int64_t mb = memoriaParaEstresse(sistema);
    auto b = r.obter(static_cast<std::size_t>(mb) << 20);
    // There is one retry, at half the size: 8000 MB refused becomes 4000. If that fails too,
    // bloco.p stays null and no memory worker starts.
    if (!b) {
      mb /= 2;
      b = r.obter(static_cast<std::size_t>(mb) << 20);
    }
    if (b) {
      bloco.p = *b;
      bloco.bytes = static_cast<std::size_t>(mb) << 20;
      f.MBTestados = mb;
    }
    f.MBTotal = memoriaTotalMB(sistema);
    const std::size_t palavras = bloco.bytes / sizeof(uint64_t);
    // Rounded up so that no word is left out: 10 words for 4 workers give 3, 3, 3 and 1. The
    // slices do not overlap, so the workers do not write over each other.
    const std::size_t parte = (palavras + plano.memorias - 1) / static_cast<std::size_t>(plano.memorias);
    auto* base = static_cast<uint64_t*>(bloco.p);
    for (int w = 1; bloco.p && w <= plano.memorias; ++w) {
      const std::size_t inicio = static_cast<std::size_t>(w - 1) * parte;
      // Rounding up can use up the block early: 5 words for 4 workers give slices of 2, 2 and 1,
      // and the fourth would start at word 6, past the end.
      if (inicio >= palavras) break;
      const std::size_t n = std::min(parte, palavras - inicio);
      trabalho.iniciar([p = base + inicio, n, w, &prazo, &mem] { trabalhadorMemoria(p, n, w, prazo, mem); });
    }
  }

  const bool comVideo = plano.video && servidor;
  estadoGPU primeiro;
  // One server serves both video phases, so its counters are noted here and subtracted at the end
  // to leave only this phase's share.
  if (comVideo) primeiro = servidor->estado();

  auto placa = r.placa ? r.placa() : nullptr;
  const bool progresso = saidaEhConsole() || janelaAberta() != nullptr;
  std::vector<double> clocks, usos, cpuCs, videoCs, fpss, mpixs;
  double videoC = 0;
  auto proximo = t0 + std::chrono::duration_cast<Relogio::duration>(r.intervalo);
  for (int n = 0;; ++n) {
    // Waking no later than fim ends the loop at the deadline. A tick that falls on fim gives no
    // sample, so a 60 s phase sampled each second yields at most 59.
    std::this_thread::sleep_until(std::min(proximo, fim));
    const auto agora = Relogio::now();
    if (agora >= fim) break;
    // A slow reading skips ticks rather than sampling twice in a row.
    while (proximo <= agora) proximo += std::chrono::duration_cast<Relogio::duration>(r.intervalo);

    amostra a;
    const LeituraMedidor l = medidor.ler();
    a.clockMHz = l.mhz;
    a.uso = l.uso;
    a.cpuC = l.temperatura;
    a.decorrido = Relogio::now() - t0;

    if (placa) {
      for (const auto& t : placa->ler())
        guardarMaior(f.PlacaMax, t, [](const LeituraPlaca& x, const LeituraPlaca& y) { return x.Nome == y.Nome; },
                     [](auto& x) -> auto& { return x.C; });
      const auto ventoinhas = placa->lerVentoinhas();
      for (const auto& v : ventoinhas)
        if (v.RPM > 0)
          guardarMaior(f.VentMax, v, [](const Ventoinha& x, const Ventoinha& y) { return x.Nome == y.Nome; },
                       [](auto& x) -> auto& { return x.RPM; });
      // A fan at rest in the first 10 s is not held against the computer. After that, one sample
      // with a problem is enough, and nothing clears the flag within the phase.
      if (a.decorrido > 10s && !problemaCooler(ventoinhas).empty()) f.CoolerParado = true;
    }

    bool esperando = false;
    if (plano.video) {
      // Read on every third sample and repeated in between, so samples 0, 1 and 2 carry the same
      // temperature.
      if (n % 3 == 0) videoC = r.temperaturaVideo ? r.temperaturaVideo() : 0;
      a.videoC = videoC;
      if (servidor) {
        const estadoGPU e = servidor->estado();
        const bool conectou = servidor->conectou();
        a.fps = e.FPS;
        a.mpix = e.Mpix;
        if (e.Escondida && conectou) {
          // Counts samples, which amount to seconds at the default interval; julgarFase compares
          // the count with the phase's seconds.
          ++f.SegEscondida;
          a.escondida = true;
        }
        esperando = !conectou;
      }
    }

    // Every series gets one element per sample, zeros included, so the same fractions passed to
    // trecho cover the same moments in each.
    clocks.push_back(a.clockMHz);
    usos.push_back(a.uso);
    cpuCs.push_back(a.cpuC);
    videoCs.push_back(a.videoC);
    fpss.push_back(a.fps);
    mpixs.push_back(a.mpix);
    if (progresso)
      escrever(linhaAndamento(plano.nome, a.decorrido, plano.duracao, plano.processadores > 0, plano.video, esperando,
                              a, cpu.erros.load() + mem.erros.load()));
  }

  // Joined before the block is released, since the workers use it, and before the counters are
  // read, so that the totals no longer change.
  trabalho.esperar();
  if (progresso) escrever("\r" + std::string(100, ' ') + "\r");
  bloco.soltar();
  const double segundos = std::chrono::duration<double>(Relogio::now() - t0).count();

  // Assigned here and added to further down with the video errors, so this line has to come first.
  f.Erros = cpu.erros.load() + mem.erros.load();
  if (plano.processadores > 0) {
    // With 59 samples the start covers 0 to 10, the sustained figure 20 to 31 and the end 44 to
    // 58. julgarFase compares the last two to find a loss of speed.
    f.ClockInicioMHz = trecho(clocks, 0, 0.2);
    f.ClockFimMHz = trecho(clocks, 0.75, 1);
    f.ClockMedioMHz = trecho(clocks, 0, 1);
    f.ClockSustentado = trecho(clocks, 0.35, 0.55);
    // 0 in ClockMinMHz means nothing stored yet, and samples at 0 are skipped so that a missing
    // reading does not become the minimum.
    for (double c : clocks)
      if (c > 0 && (f.ClockMinMHz == 0 || c < f.ClockMinMHz)) f.ClockMinMHz = c;
    f.UsoMedio = trecho(usos, 0.1, 1);
  }
  f.TempMaxCPU = maiorPositivo(cpuCs);
  // Millions of bytes per second, unlike MBTestados, which counts units of 2^20: 6,000,000,000
  // bytes in 60 s give 100.
  if (plano.memorias > 0 && segundos > 0) f.MBps = static_cast<double>(mem.bytes.load()) / segundos / 1e6;

  if (comVideo) {
    const estadoGPU e = servidor->estado();
    f.GPUNome = e.Placa;
    f.FPSInicio = trecho(fpss, 0.05, 0.25);
    f.FPSFim = trecho(fpss, 0.75, 1);
    f.FPSMedio = trecho(fpss, 0.05, 1);
    f.FPSSustentado = trecho(fpss, 0.3, 0.5);
    // Rounded to one decimal: 12.34 becomes 123.4, then 123, then 12.3. The two figures below stay
    // unrounded for the slowdown check.
    f.MpixSustentado = std::round(10 * trecho(mpixs, 0.2, 0.6)) / 10;
    f.mpixAntes = trecho(mpixs, 0.3, 0.5);
    f.mpixFim = trecho(mpixs, 0.75, 1);
    // A page that reloaded starts its counters again: never a negative count.
    f.QuadrosGPU = std::max<int64_t>(0, e.Quadros - primeiro.Quadros);
    f.Erros += std::max<int64_t>(0, e.Erros - primeiro.Erros);
    f.PerdasDriver = std::max<int64_t>(0, e.Perdas - primeiro.Perdas);
    f.TempMaxGPU = maiorPositivo(videoCs);
  }

  // Must come before the time check below, because julgarFase resets the verdict and clears the
  // reasons.
  julgarFase(f, plano.nome, plano.processadores, plano.memorias, plano.video, plano.duracao, servidor);
  // A phase that did not load the computer for its time proves nothing.
  const auto decorrido = std::chrono::duration_cast<std::chrono::nanoseconds>(Relogio::now() - t0);
  // A duration of 0 needs its own test, as no elapsed time is shorter than it. Only an approval is
  // lowered; a worse verdict stays, and the reason is added either way.
  if (plano.duracao <= 0ns || decorrido < plano.duracao) {
    if (f.Resultado == "aprovado") f.Resultado = "nao_testado";
    f.Motivos.push_back(formatar("a fase não rodou o tempo previsto (%s de %s)", mmss(decorrido),
                                 mmss(std::max(plano.duracao, std::chrono::nanoseconds{0}))));
  }
  return f;
}

// The milliseconds are fixed at 000, so with the filters' >= an event logged within the starting
// second is counted too.
std::string inicioParaEventos(const Tempo& t) {
  const CamposData c = Tempo(t.utc(), 0).campos();
  return formatar("%04d-%02d-%02dT%02d:%02d:%02d.000Z", c.ano, c.mes, c.dia, c.hora, c.minuto, c.segundo);
}

// The ending closes the quote, the bracket opened after TimeCreated and two more, which the prefix
// constant has to leave open.
std::string filtroWHEAGraves(const Tempo& inicio) {
  return std::string(filtroHardwareGraves) + "TimeCreated[@SystemTime>='" + inicioParaEventos(inicio) + "']]]";
}
std::string filtroWHEACorrigidos(const Tempo& inicio) {
  return std::string(filtroHardwareCorrig) + "TimeCreated[@SystemTime>='" + inicioParaEventos(inicio) + "']]]";
}

// The counts cover the whole test and cannot be tied to one phase, so the last one carries them.
// Needs all phases in place and must run before resultadoGeral, which reads the verdict changed
// here.
void aplicarWHEA(ResultadoEstresse& r) {
  if (r.Fases.empty()) return;
  FaseEstresse& u = r.Fases.back();
  u.WHEA = r.WHEAGraves + r.WHEACorrig;
  // Serious errors override any verdict. With 1 serious and 5 corrected, WHEA is 6 but only the
  // serious reason is added.
  if (r.WHEAGraves > 0) {
    u.Resultado = "reprovado";
    u.Motivos.push_back(formatar(
        "o Windows registrou %s de hardware durante o teste (processador, memória, chipset ou barramento)",
        r.WHEAGraves == 1 ? std::string("1 erro grave") : num(static_cast<double>(r.WHEAGraves), 0) + " erros graves"));
  } else if (r.WHEACorrig > 0 && u.Resultado == "aprovado") {
    u.Resultado = "atencao";
    u.Motivos.push_back(formatar("o Windows corrigiu %s de hardware durante o teste", contagemErros(r.WHEACorrig)));
  }
}

// The order of the phases does not matter: "atencao" replaces "nao_testado", and not the other way
// round. An empty list gives "aprovado".
std::string resultadoGeral(const std::vector<FaseEstresse>& fases) {
  std::string r = "aprovado";
  for (const auto& f : fases) {
    if (f.Resultado == "reprovado") return "reprovado";
    if (f.Resultado == "atencao")
      r = "atencao";
    else if (f.Resultado == "nao_testado" && r == "aprovado")
      r = "nao_testado";
  }
  return r;
}

void mostrarResultado(const std::string& resultado) {
  if (resultado == "reprovado")
    linhaCor(corVermelho, "  RESULTADO: REPROVADO");
  else if (resultado == "nao_testado")
    linhaCor(corAmarelo, "  RESULTADO: INCOMPLETO (parte não pôde ser testada; veja acima)");
  else if (resultado == "atencao")
    linhaCor(corAmarelo, "  RESULTADO: aprovado com observações");
  else
    linhaCor(corVerde, "  RESULTADO: APROVADO");
}

namespace {

// Without performance counters clock and use read 0, which the phase treats
// as no reading; the processor sensor does not need the counters.
class SemMedidor : public AmostradorEstresse {
 public:
  LeituraMedidor ler() override {
    LeituraMedidor l;
    if (auto s = sensorDoProcessador()) l.temperatura = s->lerTemperatura().value_or(0);
    return l;
  }
};

}  // namespace

ResultadoEstresse fazerEstresse(Ficha& ficha, std::chrono::nanoseconds total, const RecursosEstresse& r) {
  (void)ficha;  // the result is stored by the caller
  Sistema& sistema = *r.plataforma.sistema;
  ResultadoEstresse res;
  // Rounded to the nearest minute: 89 s gives 1 and 100 s gives 2.
  res.Minutos = (total + 30s) / 1min;
  res.Inicio = Tempo::agora();

  // 1.
  linha("");
  linhaCor(corCiano, "TESTE DE ESTRESSE · %s", mmss(total));
  if (janelaAberta())
    linhaCor(corCinza, "  Não use o computador até terminar. O teste da placa de vídeo aparece nesta janela.");
  else
    linhaCor(corCinza,
             "  Não use o computador até terminar. A placa de vídeo é testada numa janela do navegador: não feche.");

  // 2.
  if (naBateria(sistema)) {
    linhaCor(corAmarelo,
             "  O notebook está na BATERIA: o processador fica mais lento e o teste não mostra o que ele aguenta.");
    std::string e = escolher("Notebook na bateria",
                             "Na bateria o processador fica mais lento e o teste não mostra o que o computador aguenta.",
                             {{"liguei", "Já liguei o carregador", ""}, {"seguir", "Seguir na bateria", "fica anotado no laudo"}},
                             "seguir");
    if (e == "liguei") std::this_thread::sleep_for(r.esperaCarregador);
    // Read again after the answer, so the record follows the power state found and not what was
    // said. The pause before it gives a charger just plugged in time to show.
    res.NaBateria = naBateria(sistema);
  }

  // 3. The result every cycle of every worker must give.
  ResultadoCiclo referencia;
  {
    // Computed before any worker starts, and kept in this function because the workers of all
    // phases refer to it.
    CargaCPU carga;
    referencia = carga.ciclo();
  }

  // 4.
  std::unique_ptr<AmostradorEstresse> medidor = r.novoAmostrador ? r.novoAmostrador() : nullptr;
  if (!medidor) medidor = std::make_unique<SemMedidor>();
  (void)medidor->ler();  // the counters give rates: the first reading only primes them

  // 5.
  std::shared_ptr<VideoEstresse> servidor;
  {
    // Starts as a failure to cover a missing iniciarVideo, and a success holding a null pointer is
    // turned into the same failure. From here on servidor is either usable or null.
    Resultado<std::shared_ptr<VideoEstresse>> s = falha("servidor do teste de vídeo ausente");
    if (r.iniciarVideo) s = r.iniciarVideo();
    if (s && !*s) s = falha("servidor do teste de vídeo ausente");
    if (s)
      servidor = *s;
    else
      linhaCor(corAmarelo, "  Não deu para preparar o teste do vídeo: %v", s.error());
  }
  if (servidor) {
    const std::string endereco = servidor->endereco();
    if (auto j = janelaAberta())
      j->mostrarVideo(endereco);
    else if (r.semNavegador)
      linha("  Página do teste de vídeo: %s", endereco);
    else if (r.abrirNavegador)
      (void)r.abrirNavegador(endereco);   // a page that never comes is judged per phase
  }

  // 6.
  const std::string maquina = sistema.nomeMaquina();
  const auto plano = planoEstresse(total, processadoresLogicos());
  for (std::size_t i = 0; i < plano.size(); ++i) {
    const auto& p = plano[i];
    if (p.video && servidor) {
      servidor->ligar();
      // The wait happens before rodarFase starts its clock, so a slow browser does not shorten the
      // load.
      if (!servidor->conectou()) servidor->esperarConexao(r.esperaConexao);
    }
    (void)gravarMarca(r.marcas, maquina, p.nome, res.Inicio);   // without a marker the test still runs
    // The marker is removed only after the last phase, so one left behind shows that the test did
    // not get that far.
    FaseEstresse f = rodarFase(p, *medidor, servidor.get(), referencia, r);
    mostrarFase(f, static_cast<int>(i + 1), static_cast<int>(plano.size()));
    res.Fases.push_back(std::move(f));
  }

  // 7.
  if (servidor) {
    // Stopped only now, since each video phase asks the server for its state up to the moment it
    // is judged.
    servidor->parar();
    if (auto j = janelaAberta()) j->mostrarVideo("");
  }

  // 8.
  apagarMarca(r.marcas);

  // 9. A failed query counts nothing.
  res.WHEAGraves = contarEventos(r.plataforma, filtroWHEAGraves(res.Inicio)).quantidade;
  res.WHEACorrig = contarEventos(r.plataforma, filtroWHEACorrigidos(res.Inicio)).quantidade;

  // 10, 11.
  aplicarWHEA(res);
  res.Resultado = resultadoGeral(res.Fases);
  mostrarResultado(res.Resultado);
  return res;
}
