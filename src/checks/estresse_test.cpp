// The stress test's plan, helpers, lines and overall result.
#include "checks/estresse.h"

#include <gtest/gtest.h>

#include <chrono>

#include "dialogo/dialogo.h"
#include "dialogo/teste/console.h"
#include "checks/teste/desempenho.h"

using namespace std::chrono_literals;

namespace {

TEST(PlanoEstresse, QuatroFasesIguaisEOUltimoFicaComOResto) {
  for (auto [total, fase] : {std::pair{4min, 60s}, std::pair{12min, 180s}}) {
    auto p = planoEstresse(total, 8);
    ASSERT_EQ(p.size(), 4u);
    for (const auto& f : p) EXPECT_EQ(f.duracao, fase) << f.nome;
  }
  // 1,000,000,003 ns divided by 4 gives 250,000,000 with 3 left over. The last phase takes those 3
  // ns, so the phases still add up to the requested total.
  auto p = planoEstresse(std::chrono::nanoseconds(1000000003), 8);
  EXPECT_EQ(p[0].duracao.count(), 250000000);
  EXPECT_EQ(p[3].duracao.count(), 250000003);

  EXPECT_EQ(p[0].nome, "Processador");
  EXPECT_EQ(p[0].processadores, 8);
  EXPECT_EQ(p[0].memorias, 0);
  EXPECT_FALSE(p[0].video);
  EXPECT_EQ(p[1].nome, "Memória");
  EXPECT_EQ(p[1].processadores, 0);
  EXPECT_EQ(p[1].memorias, 8);
  EXPECT_EQ(p[2].nome, "Placa de vídeo");
  // Checks two counts at once: with neither of them negative, a sum of 0 means both are 0.
  EXPECT_EQ(p[2].processadores + p[2].memorias, 0);
  EXPECT_TRUE(p[2].video);
  EXPECT_EQ(p[3].nome, "Tudo junto");
  // The final phase splits the 8 logical processors, 4 workers of each kind, so it starts no more
  // workers than the phases before it.
  EXPECT_EQ(p[3].processadores, 4);
  EXPECT_EQ(p[3].memorias, 4);
  EXPECT_TRUE(p[3].video);
}

// Half of one processor would round down to 0 and leave the final phase without load. Each kind is
// therefore held at 1 or more, even though two workers then share the single processor.
TEST(PlanoEstresse, UmProcessadorLogicoAindaTemUmDeCadaNoFim) {
  auto p = planoEstresse(40s, 1);
  EXPECT_EQ(p[0].processadores, 1);
  EXPECT_EQ(p[3].processadores, 1);
  EXPECT_EQ(p[3].memorias, 1);
  for (const auto& f : p) EXPECT_EQ(f.duracao, 10s);
}

// A slice runs from ⌊a × n⌋ up to, but not including, ⌊b × n⌋. With n = 10, 0.35 and 0.55 give 3
// and 5, hence elements 3 and 4.
TEST(Trecho, FatiasDaSerie) {
  const std::vector<double> dez = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(trecho(dez, 0.75, 1), (8 + 9 + 10) / 3.0);  // elements 7, 8, 9
  // Both bounds come out as 0 here (0.05 × 10 = 0.5), so the empty slice is widened to one
  // element.
  EXPECT_EQ(trecho(dez, 0, 0.05), 1);                   // element 0 alone
  EXPECT_EQ(trecho(dez, 0, 1), 5.5);
  EXPECT_EQ(trecho(dez, 0.35, 0.55), (4 + 5) / 2.0);    // elements 3 and 4
  // With no elements, or with nothing but zeros as below, there is no reading to average, and the
  // result is 0 rather than a division by zero.
  EXPECT_EQ(trecho({}, 0, 1), 0);
  EXPECT_EQ(trecho({0, 0, 0}, 0, 1), 0);
  // Zeros (no reading) are left out of the mean.
  EXPECT_EQ(trecho({0, 3000, 0, 3200}, 0, 1), 3100);
  // A short series still gives the element at the slice's start.
  EXPECT_EQ(trecho({5}, 0.75, 1), 5);
  // ⌊0.75 × 2⌋ = 1, so the slice is element 1 alone.
  EXPECT_EQ(trecho({5, 7}, 0.75, 1), 7);
}

// Long series, where ⌊fraction × n⌋ in floating point falls one short: the
// bounds are exact. Element i holds i + 1, so the mean of [i0, i1) is
// (i0 + i1 + 1) / 2 and a bound one off moves it by a half.
TEST(Trecho, LimitesExatosEmSeriesLongas) {
  // i0 and i1 are the exact bounds worked out by hand. For n = 180, 0.35 and 0.55 give 63 and 99,
  // so the mean must be 163 / 2 = 81.5; a start of 62 would give 81.
  struct Caso {
    std::size_t n;
    double a, b;
    std::size_t i0, i1;
  } casos[] = {
      {180, 0.35, 0.55, 63, 99},   {340, 0.35, 0.55, 119, 187}, {360, 0.35, 0.55, 126, 198},
      {660, 0.35, 0.55, 231, 363}, {180, 0.2, 0.6, 36, 108},    {720, 0.05, 0.25, 36, 180},
      {2400, 0.75, 1, 1800, 2400}, {86400, 0.3, 0.5, 25920, 43200},
  };
  for (const auto& c : casos) {
    std::vector<double> s(c.n);
    // Values start at 1 because a 0 would count as a missing reading and drop out of the mean.
    for (std::size_t i = 0; i < c.n; ++i) s[i] = static_cast<double>(i + 1);
    EXPECT_EQ(trecho(s, c.a, c.b), static_cast<double>(c.i0 + c.i1 + 1) / 2) << c.n << " " << c.a << "–" << c.b;
  }
}

// Every fraction the stress test uses, on every length up to an hour of samples,
// against the bounds counted in hundredths.
TEST(Trecho, TodasAsFracoesDoTesteAteUmaHora) {
  // Whole hundredths let the expected bounds come from integer division, independent of the
  // floating-point rounding being tested.
  const int centesimos[] = {0, 5, 10, 20, 25, 30, 35, 50, 55, 60, 75, 100};
  std::vector<double> s;
  for (std::size_t n = 1; n <= 3600; ++n) {
    // The series grows by one element per round instead of being rebuilt for each length.
    s.push_back(static_cast<double>(n));
    for (int a : centesimos) {
      for (int b : centesimos) {
        if (b <= a) continue;
        std::size_t i0 = static_cast<std::size_t>(a) * n / 100, i1 = static_cast<std::size_t>(b) * n / 100;
        // Same widening as in the code under test: for n = 5, the slice 5–10 has both bounds at 0
        // and becomes element 0 alone.
        if (i1 <= i0) i1 = i0 + 1;
        i1 = std::min(i1, n);
        const double esperado = i0 < i1 ? static_cast<double>(i0 + i1 + 1) / 2 : 0;
        // ASSERT ends the test at the first mismatch; 3,600 lengths times 66 pairs could otherwise
        // print 237,600 failures.
        ASSERT_EQ(trecho(s, a / 100.0, b / 100.0), esperado) << n << " " << a << "–" << b;
      }
    }
  }
}

TEST(Mmss, ArredondaParaOSegundoMaisPerto) {
  EXPECT_EQ(mmss(0s), "0:00");
  EXPECT_EQ(mmss(59499ms), "0:59");
  // Rounding comes before the split into minutes and seconds, so 59.5 s carries over to 1:00
  // instead of showing 0:60.
  EXPECT_EQ(mmss(59500ms), "1:00");
  EXPECT_EQ(mmss(61s), "1:01");
  EXPECT_EQ(mmss(12min), "12:00");
  EXPECT_EQ(mmss(40min + 5s), "40:05");
}

// The result is in MB, rounded down and held between 64 and 65,536. 8191 × 0.99 = 8109.09 gives
// 8109, 30 MB would give 29 and is raised to 64, and 100,000 MB would give 99,000 and is cut to
// 65,536.
TEST(MemoriaParaEstresse, NoventaENovePorCentoDoLivreEntreOsLimites) {
  SistemaDeDesempenho s;
  struct Caso {
    uint64_t livreMB;
    int64_t esperado;
  } casos[] = {{1000, 990}, {8191, 8109}, {30, 64}, {0, 64}, {100000, 65536}};
  for (auto c : casos) {
    s.mem.livreBytes = c.livreMB << 20;
    EXPECT_EQ(memoriaParaEstresse(s), c.esperado) << c.livreMB;
  }
}

FaseEstresse comResultado(std::string r) {
  FaseEstresse f;
  f.Resultado = std::move(r);
  return f;
}

// From worst to best the order is reprovado, atencao, nao_testado, aprovado. An empty list has
// nothing to lower the result and stays aprovado.
TEST(ResultadoGeral, OPiorComNaoTestadoSoSobreAprovado) {
  struct Caso {
    std::vector<std::string> fases;
    std::string esperado;
  } casos[] = {
      {{"aprovado", "aprovado", "aprovado", "aprovado"}, "aprovado"},
      {{"aprovado", "nao_testado", "atencao", "aprovado"}, "atencao"},
      {{"atencao", "nao_testado"}, "atencao"},
      {{"nao_testado", "aprovado"}, "nao_testado"},
      {{"aprovado", "atencao", "reprovado", "nao_testado"}, "reprovado"},
      {{"reprovado", "atencao"}, "reprovado"},
      {{}, "aprovado"},
  };
  for (const auto& c : casos) {
    std::vector<FaseEstresse> fs;
    for (const auto& r : c.fases) fs.push_back(comResultado(r));
    EXPECT_EQ(resultadoGeral(fs), c.esperado) << testing::PrintToString(c.fases);
  }
}

TEST(WHEA, FiltrosDesdeOInicioEmUTC) {
  // 09:05:07 at UTC−3 is 12:05:07 UTC.
  Tempo t(std::chrono::sys_days{std::chrono::year{2026} / 3 / 7} + 12h + 5min + 7s + 450ms, -180);
  // The 450 ms are cut off, not rounded. The bound thus falls slightly before the start, and an
  // event logged in that first second still matches.
  EXPECT_EQ(inicioParaEventos(t), "2026-03-07T12:05:07.000Z");
  EXPECT_EQ(filtroWHEAGraves(t),
            "*[System[Provider[@Name='Microsoft-Windows-WHEA-Logger'] and (Level=1 or Level=2) and "
            "TimeCreated[@SystemTime>='2026-03-07T12:05:07.000Z']]]");
  // The two filters share no level, so one event cannot be counted both as grave and as corrected.
  EXPECT_EQ(filtroWHEACorrigidos(t),
            "*[System[Provider[@Name='Microsoft-Windows-WHEA-Logger'] and Level=3 and "
            "TimeCreated[@SystemTime>='2026-03-07T12:05:07.000Z']]]");
}

TEST(WHEA, OsErrosDoWindowsPesamNaUltimaFase) {
  // Grave errors fail the phase whatever it had before, and only they are named in the reason,
  // even with corrected ones present. Corrected errors alone lower an approved phase to atencao,
  // but leave reprovado and nao_testado as they were, with no reason added.
  struct Caso {
    std::string antes;
    int64_t graves, corrigidos;
    std::string depois, motivo;
  } casos[] = {
      {"aprovado", 0, 1, "atencao", "o Windows corrigiu 1 erro de hardware durante o teste"},
      {"aprovado", 0, 3, "atencao", "o Windows corrigiu 3 erros de hardware durante o teste"},
      {"reprovado", 0, 1, "reprovado", ""},
      {"nao_testado", 0, 1, "nao_testado", ""},
      {"aprovado", 0, 0, "aprovado", ""},
      {"nao_testado", 1, 4, "reprovado",
       "o Windows registrou 1 erro grave de hardware durante o teste (processador, memória, chipset ou barramento)"},
      {"atencao", 2, 0, "reprovado",
       "o Windows registrou 2 erros graves de hardware durante o teste (processador, memória, chipset ou barramento)"},
  };
  for (const auto& c : casos) {
    ResultadoEstresse r;
    // Two phases, so the checks below can show that the first stays untouched and only the last is
    // marked.
    r.Fases = {comResultado("aprovado"), comResultado(c.antes)};
    r.WHEAGraves = c.graves;
    r.WHEACorrig = c.corrigidos;
    aplicarWHEA(r);
    EXPECT_EQ(r.Fases[0].Resultado, "aprovado");
    EXPECT_EQ(r.Fases[0].WHEA, 0);
    // The phase's count adds both kinds, so 1 grave and 4 corrected give 5 although the reason
    // mentions just the 1.
    EXPECT_EQ(r.Fases[1].WHEA, c.graves + c.corrigidos);
    EXPECT_EQ(r.Fases[1].Resultado, c.depois) << c.antes << " " << c.graves << " " << c.corrigidos;
    if (c.motivo.empty())
      EXPECT_TRUE(r.Fases[1].Motivos.empty());
    else
      EXPECT_EQ(r.Fases[1].Motivos, std::vector<std::string>{c.motivo});
  }
  ResultadoEstresse vazio;
  vazio.WHEAGraves = 1;
  aplicarWHEA(vazio);  // no phase: nothing to mark
  EXPECT_TRUE(vazio.Fases.empty());
}

TEST(LinhaAndamento, PartesNaOrdemEUmErroNoSingular) {
  amostra a;
  a.clockMHz = 3450;
  a.uso = 99.6;
  a.cpuC = 81.4;
  // The line starts with a carriage return and no newline, so each update overwrites the previous
  // one; the trailing spaces blank out what a slightly longer line left behind. 3450 MHz rounds to
  // 3,5 GHz and 99.6 to 100%.
  EXPECT_EQ(linhaAndamento("Processador", 65s, 180s, true, false, false, a, 0),
            "\r  Processador    1:05 / 3:00 · 3,5 GHz · 100% uso · CPU 81 °C · 0 erros      ");
  // The clock only with processor workers.
  EXPECT_EQ(linhaAndamento("Memória", 1s, 60s, false, false, false, a, 1),
            "\r  Memória        0:01 / 1:00 · 100% uso · CPU 81 °C · 1 erro      ");

  amostra v;
  v.fps = 29.6;
  v.videoC = 71;
  EXPECT_EQ(linhaAndamento("Placa de vídeo", 3s, 60s, false, true, false, v, 1234),
            "\r  Placa de vídeo 0:03 / 1:00 · 30 FPS · vídeo 71 °C · 1.234 erros      ");
  // With the window hidden, the warning takes the place of the frame rate, while the temperature
  // stays.
  v.escondida = true;
  EXPECT_EQ(linhaAndamento("Placa de vídeo", 3s, 60s, false, true, false, v, 0),
            "\r  Placa de vídeo 0:03 / 1:00 · TRAGA A JANELA DO TESTE DE VÍDEO PARA A FRENTE · vídeo 71 °C · 0 erros      ");
  amostra nada;
  // Readings at their defaults are left out: no clock appears although the processor flag is set.
  EXPECT_EQ(linhaAndamento("Tudo junto", 0s, 60s, true, true, true, nada, 0),
            "\r  Tudo junto     0:00 / 1:00 · esperando o navegador · 0 erros      ");
}

// Automatic mode, window and console are global, so every test here starts by resetting them and
// installing a fake console of its own.
class Saida : public ::testing::Test {
 protected:
  void SetUp() override {
    definirAuto(false);
    definirJanela(nullptr);
    con->saidaEhConsole = true;  // colours are only written to a console
    usarConsole(con);
    iniciarConsole();
  }
  void TearDown() override { usarConsole(nullptr); }
  std::shared_ptr<ConsoleFalso> con = std::make_shared<ConsoleFalso>();
};

TEST_F(Saida, LinhaDaFaseNaCorDoVeredito) {
  FaseEstresse f;
  f.Nome = "Processador";
  f.Resultado = "atencao";
  f.ClockMedioMHz = 3150;
  f.TempMaxCPU = 96.2;
  f.Motivos = {"chegou a 96 °C (muito quente)"};
  mostrarFase(f, 1, 4);
  // 3150 MHz prints as 3,1: the double nearest to 3.15 lies just below it, whereas the one nearest
  // to 3.45 lies just above.
  EXPECT_EQ(con->saidaNaCor(corAmarelo),
            "  1/4 Processador    atenção     3,1 GHz médio · máx. 96 °C\r\n"
            "        chegou a 96 °C (muito quente)\r\n");

  FaseEstresse m;
  m.Nome = "Memória";
  m.Resultado = "nao_testado";
  m.MBTestados = 1536;
  mostrarFase(m, 2, 4);
  // Output from the earlier phase is still in the fake console; picking the text by colour
  // separates the three lines. 1536 MB / 1024 = 1.5 GB.
  EXPECT_EQ(con->saidaNaCor(corCinza), "  2/4 Memória        não testado 1,5 GB testados\r\n");

  FaseEstresse v;
  v.Nome = "Placa de vídeo";
  v.Resultado = "reprovado";
  v.FPSMedio = 31;
  v.TempMaxGPU = 77;
  mostrarFase(v, 3, 4);
  EXPECT_EQ(con->saidaNaCor(corVermelho), "  3/4 Placa de vídeo REPROVADO   31 FPS · vídeo máx. 77 °C\r\n");
}

TEST_F(Saida, ResultadoGeralImpresso) {
  struct Caso {
    std::string r;
    int cor;
    std::string texto;
  } casos[] = {
      {"reprovado", corVermelho, "  RESULTADO: REPROVADO\r\n"},
      {"nao_testado", corAmarelo, "  RESULTADO: INCOMPLETO (parte não pôde ser testada; veja acima)\r\n"},
      {"atencao", corAmarelo, "  RESULTADO: aprovado com observações\r\n"},
      {"aprovado", corVerde, "  RESULTADO: APROVADO\r\n"},
  };
  for (const auto& c : casos) {
    // Two of the verdicts are yellow, so without clearing, the second would be compared together
    // with the first one's text.
    con->escritas.clear();
    mostrarResultado(c.r);
    EXPECT_EQ(con->saidaNaCor(c.cor), c.texto) << c.r;
  }
}

TEST_F(Saida, PerguntaDaDuracao) {
  EXPECT_EQ(perguntarEstresse(90), 90s);  // the option wins, no question
  EXPECT_TRUE(con->saida().empty());

  struct Caso {
    std::string resposta;
    std::chrono::seconds esperado;
  } casos[] = {{"2\n", 12min}, {"\n", 0s}, {"3\n", 40min}, {"1\n", 4min}};
  for (const auto& c : casos) {
    con->entradaTexto(c.resposta);
    // An argument of 0 means no duration was given, which is what brings up the question. An empty
    // reply skips the test.
    EXPECT_EQ(perguntarEstresse(0), c.esperado) << c.resposta;
  }
  EXPECT_NE(con->saida().find("Completo · 12 minutos (quando o cliente reclama de travar ou desligar)"),
            std::string::npos);

  definirAuto(true);
  EXPECT_EQ(perguntarEstresse(0), 0s);
  EXPECT_EQ(perguntarEstresse(40), 40s);
  // Never more than a day, whoever calls.
  EXPECT_EQ(perguntarEstresse(10000000000), 86400s);
  // This many seconds does not fit in 64 bits once expressed in nanoseconds, so the cap has to
  // come before any such conversion.
  EXPECT_EQ(perguntarEstresse(INT64_MAX), 86400s);
  // TearDown does not reset automatic mode, so the test does it here.
  definirAuto(false);
}

TEST(PerguntaDaDuracao, NaJanelaAResposta) {
  auto j = std::make_shared<JanelaFalsa>();
  definirAuto(false);
  definirJanela(j);
  // One reply is used per call, read as minutes. Text, negatives and anything above 1440 give 0,
  // unlike the option, which is cut to a day. The last number times 60 still just fits in 64 bits,
  // but not in nanoseconds.
  j->respostas = {"12", "quarenta", "-4", "1440", "1441", "153722867280912930"};
  EXPECT_EQ(perguntarEstresse(0), 12min);
  EXPECT_EQ(perguntarEstresse(0), 0s);
  EXPECT_EQ(perguntarEstresse(0), 0s);
  EXPECT_EQ(perguntarEstresse(0), 1440min);
  EXPECT_EQ(perguntarEstresse(0), 0s);  // beyond a day: no test rather than an overflow
  EXPECT_EQ(perguntarEstresse(0), 0s);
  // Removed before the ASSERTs below, which would leave the test early and keep the fake window
  // installed for later tests.
  definirJanela(nullptr);
  ASSERT_EQ(j->perguntas.size(), 6u);
  const auto& p = j->perguntas[0];
  EXPECT_EQ(p.titulo, "Teste de estresse");
  // Accepting the default skips the test.
  EXPECT_EQ(p.padrao, "0");
  ASSERT_EQ(p.opcoes.size(), 4u);
  EXPECT_EQ(p.opcoes[0].Valor, "4");
  EXPECT_EQ(p.opcoes[3].Rotulo, "Pular o teste de estresse");
}

}  // namespace
