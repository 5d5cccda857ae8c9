// Phase verdicts from tables of phase records.
#include "checks/estresse_julgar.h"

#include <gtest/gtest.h>

#include <chrono>

#include "base/texto.h"

using namespace std::chrono_literals;

namespace {

// A video page that answers what the test sets: conectou and esperarConexao both return `ok`
// without waiting, and estado hands back `e`. Tests change the two between calls.
class VideoFalso : public VideoEstresse {
 public:
  bool ok = true;
  estadoGPU e;
  // An empty card name is itself a reason (the browser could not use 3D), so the default has one
  // to keep it out of tests about other things.
  VideoFalso() { e.Placa = "Intel UHD Graphics 620"; }
  std::string endereco() override { return "http://127.0.0.1:1/x/"; }
  void ligar() override {}
  bool conectou() override { return ok; }
  bool esperarConexao(std::chrono::milliseconds) override { return ok; }
  estadoGPU estado() override { return e; }
  void parar() override {}
};

struct Plano {
  int p, m;
  bool v;
};
constexpr Plano processador{8, 0, false}, memoria{0, 8, false}, video{0, 0, true}, tudo{4, 4, true};

// Judges a copy, so a test can change one field of its record and judge it again.
FaseEstresse julgado(FaseEstresse f, Plano pl, std::chrono::nanoseconds d = 180s, VideoEstresse* s = nullptr) {
  // A record without a run time counts as having run for the whole planned time; a time set by the
  // test is kept.
  if (f.Segundos == 0) f.Segundos = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  julgarFase(f, f.Nome, pl.p, pl.m, pl.v, d, s);
  return f;
}

TEST(JulgarFase, SemProblemaAprova) {
  FaseEstresse f;
  f.Resultado = "reprovado";          // left over: the verdict starts again
  f.Motivos = {"antigo"};
  f.ClockSustentado = 3000;
  f.ClockFimMHz = 2900;
  f.TempMaxCPU = 80;
  auto r = julgado(f, processador);
  EXPECT_EQ(r.Resultado, "aprovado");
  EXPECT_TRUE(r.Motivos.empty());
}

TEST(JulgarFase, TodosOsMotivosNaOrdemDasConferencias) {
  // Two "atencao" checks and one "nao_testado" check: "atencao", three reasons.
  FaseEstresse f;
  f.TempMaxCPU = 96;
  f.MBTestados = 700;
  f.MBTotal = 8192;  // 8 %
  f.CoolerParado = true;
  auto r = julgado(f, memoria);
  // The coverage alone would be "nao_testado" (1), but it is judged after the temperature has
  // given "atencao" (2) and must not lower it.
  EXPECT_EQ(r.Resultado, "atencao");
  EXPECT_EQ(r.Motivos,
            (std::vector<std::string>{
                "chegou a 96 °C (muito quente)",
                "só deu para testar 0,7 GB de 8 GB: a memória estava ocupada por outros programas (feche-os e teste "
                "de novo)",
                "a ventoinha do processador ficou parada com o processador no máximo (confira o cooler e o conector "
                "CPU_FAN)"}));
}

// Coverage has three bands, tried at their edges: under 10 % is not a test, from 10 % to under 40
// % is a warning, and 40 % passes. The third row is 40,936 of 102,400 MB, or 39.98 %: it prints as
// 40 GB yet still warns, so the limit is held against the exact figure. With errors at 9 %, the
// errors are the only reason given.
TEST(JulgarFase, CoberturaDaMemoria) {
  struct Caso {
    int64_t testados, erros;
    std::string resultado, motivo;
  } casos[] = {
      {9 * 1024, 0, "nao_testado",
       "só deu para testar 9 GB de 100 GB: a memória estava ocupada por outros programas (feche-os e teste de novo)"},
      {10 * 1024, 0, "atencao", "testou 10 GB de 100 GB (o resto estava ocupado por outros programas)"},
      {39 * 1024 + 1000, 0, "atencao", "testou 40 GB de 100 GB (o resto estava ocupado por outros programas)"},
      {40 * 1024, 0, "aprovado", ""},
      {9 * 1024, 1, "reprovado", "a memória errou 1 posição: pente com defeito ou mal encaixado"},
      {9 * 1024, 1500, "reprovado", "a memória errou 1.500 posições: pente com defeito ou mal encaixado"},
  };
  for (const auto& c : casos) {
    FaseEstresse f;
    f.MBTestados = c.testados;
    f.MBTotal = 100 * 1024;
    f.Erros = c.erros;
    auto r = julgado(f, memoria);
    EXPECT_EQ(r.Resultado, c.resultado) << c.testados;
    if (c.motivo.empty())
      EXPECT_TRUE(r.Motivos.empty());
    else
      EXPECT_EQ(r.Motivos, std::vector<std::string>{c.motivo}) << c.testados;
  }
  // Without the total the coverage is not judged.
  FaseEstresse semTotal;
  semTotal.MBTestados = 64;
  EXPECT_EQ(julgado(semTotal, memoria).Resultado, "aprovado");
}

// The end clock is compared with the sustained one, 4000 MHz here: 3000 is 75 % and gives the
// reason, 3004 passes. The 2000 MHz rows are down to 50 %, so only the 59 seconds in one and the
// mixed plan in the other keep them quiet. An end clock of 0 means no reading, not a total stop.
TEST(JulgarFase, ProcessadorPerdendoVelocidade) {
  struct Caso {
    double fim;
    std::chrono::nanoseconds d;
    Plano pl;
    std::string motivo;
  } casos[] = {
      // exactly 75 %: a drop of 25
      {3000, 180s, processador, "o processador foi perdendo velocidade com o calor (4 → 3 GHz): limpeza e pasta térmica"},
      {3004, 180s, processador, ""},   // 75.1 %
      {2000, 59s, processador, ""},    // too short to judge
      {2160, 60s, processador,
       "o processador foi perdendo velocidade com o calor (4 → 2,2 GHz): limpeza e pasta térmica"},
      {2000, 180s, tudo, ""},          // only the processor alone
      {0, 180s, processador, ""},      // no end clock
  };
  for (const auto& c : casos) {
    FaseEstresse f;
    f.ClockSustentado = 4000;
    f.ClockFimMHz = c.fim;
    auto r = julgado(f, c.pl, c.d);
    if (!c.motivo.empty()) {
      EXPECT_EQ(r.Resultado, "atencao") << c.fim;
      EXPECT_EQ(r.Motivos, std::vector<std::string>{c.motivo}) << c.fim;
    } else {
      EXPECT_TRUE(r.Motivos.empty()) << c.fim << " " << c.d.count();
    }
  }
}

TEST(JulgarFase, ErrosDeCalculoNoSingularENoPlural) {
  struct Caso {
    int64_t erros;
    Plano pl;
    std::string motivo;
  } casos[] = {
      {1, processador, "1 erro de cálculo sob carga: instabilidade (temperatura, fonte, placa-mãe ou overclock)"},
      {2, processador, "2 erros de cálculo sob carga: instabilidade (temperatura, fonte, placa-mãe ou overclock)"},
      {2, tudo, "2 erros de cálculo sob carga: instabilidade (temperatura, fonte, placa-mãe ou overclock)"},
      {1, video, "a placa de vídeo calculou errado 1 vez: superaquecimento, memória de vídeo ou driver"},
      {3, video, "a placa de vídeo calculou errado 3 vezes: superaquecimento, memória de vídeo ou driver"},
  };
  for (const auto& c : casos) {
    FaseEstresse f;
    f.Erros = c.erros;
    auto r = julgado(f, c.pl);
    EXPECT_EQ(r.Resultado, "reprovado");
    EXPECT_EQ(r.Motivos, std::vector<std::string>{c.motivo});
  }
}

// Only the first cause is given: the last row has no connection, no card name and no frames, but
// its one reason is the page that did not open. In this 60 second phase 30 hidden seconds pass and
// 31 do not. A connected page with no frames counts as hidden even when no hidden time was noted.
TEST(JulgarFase, PaginaDoVideo) {
  VideoFalso s;
  FaseEstresse f;
  f.QuadrosGPU = 1800;
  f.FPSMedio = 30;
  struct Caso {
    bool conectou;
    std::string placa;
    int64_t quadros, escondida;
    std::string motivo;
  } casos[] = {
      {true, "Intel UHD Graphics 620", 1800, 30, ""},
      {true, "Intel UHD Graphics 620", 1800, 31,
       "a janela do teste de vídeo ficou minimizada ou atrás de outra: o vídeo não foi testado direito"},
      {true, "Intel UHD Graphics 620", 0, 0,
       "a janela do teste de vídeo ficou minimizada ou atrás de outra: o vídeo não foi testado direito"},
      {true, "", 1800, 0, "o navegador não conseguiu usar o 3D da placa de vídeo (driver de vídeo faltando ou antigo)"},
      {false, "", 0, 0, "a página de teste do vídeo não abriu (navegador fechado ou sem suporte a 3D)"},
  };
  for (const auto& c : casos) {
    s.ok = c.conectou;
    s.e.Placa = c.placa;
    FaseEstresse g = f;
    g.QuadrosGPU = c.quadros;
    g.SegEscondida = c.escondida;
    auto r = julgado(g, video, 60s, &s);
    if (c.motivo.empty()) {
      EXPECT_EQ(r.Resultado, "aprovado") << c.escondida;
      EXPECT_TRUE(r.Motivos.empty());
    } else {
      EXPECT_EQ(r.Resultado, "nao_testado") << c.motivo;
      EXPECT_EQ(r.Motivos, std::vector<std::string>{c.motivo});
    }
  }
  // Without a server the page checks are skipped.
  FaseEstresse semServidor;
  // This record has no frames either, which with a connected page would be "nao_testado".
  EXPECT_EQ(julgado(semServidor, video, 60s, nullptr).Resultado, "aprovado");
}

TEST(JulgarFase, VideoLentoPoucosQuadrosEQuente) {
  VideoFalso s;
  FaseEstresse f;
  f.QuadrosGPU = 5000;
  f.FPSMedio = 28;
  f.mpixAntes = 200;
  f.mpixFim = 150;
  auto r = julgado(f, video, 180s, &s);
  EXPECT_EQ(r.Motivos, std::vector<std::string>{"o vídeo foi perdendo desempenho esquentando (caiu 25%)"});

  // Hidden moments make the drawing rate meaningless.
  f.SegEscondida = 1;
  EXPECT_TRUE(julgado(f, video, 180s, &s).Motivos.empty());

  // Without the drawing rate, the frames per second.
  FaseEstresse g;
  g.QuadrosGPU = 5000;
  g.FPSMedio = 28;
  g.FPSSustentado = 32;
  g.FPSFim = 20;
  g.TempMaxGPU = 91;
  g.PerdasDriver = 2;
  r = julgado(g, video, 180s, &s);
  // No computing error is counted, yet the phase fails, and the driver restarts lead the list.
  EXPECT_EQ(r.Resultado, "reprovado");
  EXPECT_EQ(r.Motivos, (std::vector<std::string>{"o driver de vídeo travou e reiniciou 2 vezes",
                                                 "o vídeo foi perdendo desempenho esquentando (32 → 20 FPS)",
                                                 "a placa de vídeo chegou a 91 °C"}));

  FaseEstresse lento;
  // Some frames were drawn, about 3.3 per second over 60 seconds, so this is not taken for a
  // hidden window and the slow drawing gets its own reason.
  lento.QuadrosGPU = 200;
  lento.FPSMedio = 3.4;
  r = julgado(lento, video, 60s, &s);
  EXPECT_EQ(r.Resultado, "nao_testado");
  EXPECT_EQ(r.Motivos, std::vector<std::string>{
                           "o navegador desenhou só 3 quadro(s) por segundo: a janela do teste ficou atrás de outra "
                           "ou sem foco"});
  // Already not tested for the page: no second reason about the frames.
  s.e.Placa = "";
  EXPECT_EQ(julgado(lento, video, 60s, &s).Motivos.size(), 1u);
}

TEST(JulgarFase, SensoresDaPlacaNoLimiteDoEstresse) {
  FaseEstresse f;
  f.PlacaMax = {{"VRM (MOS)", 105}};
  auto r = julgado(f, tudo);
  EXPECT_EQ(r.Resultado, "atencao");
  ASSERT_EQ(r.Motivos.size(), 1u);
  // The sensor's name comes out in lower case. Only the text up to the bracket is compared, so the
  // wording inside it is not fixed here.
  EXPECT_TRUE(texto::comeca(r.Motivos[0], "placa-mãe: vrm (mos) chegou a 105 °C (")) << r.Motivos[0];
  f.PlacaMax = {{"VRM (MOS)", 104}};
  EXPECT_EQ(julgado(f, tudo).Resultado, "aprovado");
}

// Which check gave a reason, by its wording.
int conferencia(const std::string& m) {
  // Each number is the place of a check in the order in which the reasons come out. A wording that
  // is not listed gives 0, which no expected list holds, so a reworded reason fails the test until
  // its new start is added here.
  const std::pair<const char*, int> inicios[] = {
      {"a janela do teste", 1}, {"o navegador não", 1}, {"a página de teste", 1}, {"a memória errou", 2},
      {"a placa de vídeo calculou", 2}, {"o driver de vídeo", 3}, {"o processador foi", 4}, {"chegou a", 5},
      {"só deu para testar", 6}, {"testou", 6}, {"o navegador desenhou", 7}, {"o vídeo foi", 8},
      {"a placa de vídeo chegou", 9}, {"a ventoinha", 10}, {"placa-mãe:", 11}};
  // The match has to be at the start: the video card and motherboard reasons also contain "chegou
  // a", and a search anywhere in the text would count them as check 5 instead of 9 and 11.
  for (auto [inicio, n] : inicios)
    if (texto::comeca(m, inicio)) return n;
  // The calculation reason starts with its count ("2 erros de cálculo"), so no fixed start can
  // find it.
  if (texto::contem(m, "sob carga")) return 2;
  return 0;
}

TEST(JulgarFase, CadaFaseTemSuasConferencias) {
  // Everything bad that can be bad without computing errors.
  VideoFalso s;
  // One record goes through all four plans, so the plan alone decides which faults are reported.
  // Clock loss counts only for the processor alone, coverage only for the memory alone, slow or
  // falling drawing only for the video alone. Driver restarts and the card's temperature count
  // wherever video runs; the processor's heat, the stopped cooler and the board sensors count in
  // each phase.
  FaseEstresse f;
  f.PerdasDriver = 1;
  f.ClockSustentado = 4000;
  f.ClockFimMHz = 2000;
  f.TempMaxCPU = 99;
  f.MBTestados = 100;
  f.MBTotal = 8192;
  // Few frames but not zero: zero would give the hidden window reason in place of the slow drawing
  // one.
  f.QuadrosGPU = 300;
  f.FPSMedio = 3;
  f.mpixAntes = 100;
  f.mpixFim = 10;
  f.TempMaxGPU = 95;
  f.CoolerParado = true;
  f.PlacaMax = {{"VRM", 110}};
  struct Caso {
    const char* nome;
    Plano pl;
    std::vector<int> conferencias;
  } casos[] = {
      {"Processador", processador, {4, 5, 10, 11}},
      {"Memória", memoria, {5, 6, 10, 11}},
      {"Placa de vídeo", video, {3, 5, 7, 8, 9, 10, 11}},
      {"Tudo junto", tudo, {3, 5, 9, 10, 11}},
  };
  for (const auto& c : casos) {
    auto r = julgado(f, c.pl, 180s, &s);
    std::vector<int> vistas;
    for (const auto& m : r.Motivos) vistas.push_back(conferencia(m));
    EXPECT_EQ(vistas, c.conferencias) << c.nome;
  }
  // And with a computing error each phase words it its own way.
  f.Erros = 1;
  for (const auto& c : casos) {
    auto r = julgado(f, c.pl, 180s, &s);
    EXPECT_EQ(r.Resultado, "reprovado");
    ASSERT_FALSE(r.Motivos.empty());
    // The page is connected and drawing, so check 1 stays quiet and the error must come first,
    // ahead of the driver restart and the rest.
    EXPECT_EQ(conferencia(r.Motivos[0]), 2) << c.nome;
  }
}

}  // namespace
