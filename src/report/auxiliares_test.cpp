// The small shared functions: clamp, capital letter, scan texts, stress
// labels and summaries, keyboard and screen sections, board and fan judgement.
#include <gtest/gtest.h>

#include "report/auxiliares.h"
#include "report/avaliacao.h"
#include "report/estresse.h"
#include "report/pecas.h"
#include "knowledge/placa.h"
#include "knowledge/varredura.h"

namespace {

TEST(Limitar, PrendeNosDoisLados) {
  EXPECT_EQ(limitar(-3, 0, 10), 0);
  EXPECT_EQ(limitar(10.8, 1, 10), 10);
  EXPECT_EQ(limitar(5.5, 1, 10), 5.5);
  EXPECT_EQ(limitar(1, 1, 10), 1);
}

TEST(PrimeiraMaiuscula, CaractereInteiro) {
  const std::pair<const char*, const char*> casos[] = {
      {"", ""},
      {"a", "A"},
      {"o disco", "O disco"},
      {"ótimo estado", "Ótimo estado"},       // two-byte letter
      {"é", "É"},
      {"Já está", "Já está"},
      {"8 setores; outro", "8 setores; outro"},
      {"€ custo", "€ custo"},                 // three bytes, no case
      {"\xff" "abc", "\xff" "abc"},            // a stray byte stays as it was
  };
  for (const auto& [de, para] : casos) EXPECT_EQ(primeiraMaiuscula(de), para) << de;
}

TEST(Varredura, TextoLido) {
  VarreduraDisco v;
  v.Completa = true;
  v.PctLido = 100;
  EXPECT_EQ(textoLido(v), "disco inteiro lido");
  v.Completa = false;
  v.PctLido = 37.6;
  EXPECT_EQ(textoLido(v), "amostra de 38% do disco lida");
}

TEST(Varredura, MotivosSoDeUmaLeituraQueRodou) {
  EXPECT_TRUE(motivosVarredura(nullptr).Problemas.empty());

  VarreduraDisco v;
  v.Erros = 4;
  v.Lentos = 9;
  v.Erro = "acesso negado ao disco";
  auto m = motivosVarredura(&v);
  EXPECT_TRUE(m.Problemas.empty());
  EXPECT_TRUE(m.Avisos.empty());

  v.Erro.clear();
  v.Parou = "parou depois de 20 erros";
  m = motivosVarredura(&v);
  EXPECT_EQ(m.Problemas, std::vector<std::string>{"4 trechos que não deu pra ler na leitura completa (parou depois de 20 erros)"});
  EXPECT_EQ(m.Avisos, std::vector<std::string>{"9 trechos lentos na leitura completa (começo de desgaste ou superaquecimento)"});

  v.Erros = 1;
  v.Parou.clear();
  v.Lentos = 4;
  m = motivosVarredura(&v);
  EXPECT_EQ(m.Problemas, std::vector<std::string>{"1 trecho que não deu pra ler na leitura completa"});
  EXPECT_TRUE(m.Avisos.empty());
}

TEST(Estresse, RotuloDeCadaVeredito) {
  EXPECT_EQ(rotuloEstresse("aprovado"), "aprovado");
  EXPECT_EQ(rotuloEstresse("atencao"), "atenção");
  EXPECT_EQ(rotuloEstresse("reprovado"), "REPROVADO");
  EXPECT_EQ(rotuloEstresse("nao_testado"), "não testado");
  EXPECT_EQ(rotuloEstresse(""), "não testado");
}

TEST(Estresse, ResumoDaFaseSoComOQueFoiMedido) {
  FaseEstresse f;
  EXPECT_EQ(resumoFase(f), "");
  f.ClockMedioMHz = 3120;
  f.TempMaxCPU = 87.6;
  f.MBTestados = 2048;
  f.FPSMedio = 59.7;
  f.TempMaxGPU = 71.2;
  EXPECT_EQ(resumoFase(f), " (3,1 GHz médio, até 88 °C, 2 GB testados, 60 FPS, vídeo até 71 °C)");
  FaseEstresse m;
  m.MBTestados = 5000;
  EXPECT_EQ(resumoFase(m), " (4,9 GB testados)");
}

TEST(PartesPecas, TecladoDepoisTelaCadaUmSoQuandoTestado) {
  Ficha f;
  EXPECT_TRUE(partesPecas(f).empty());
  f.Pecas = std::make_shared<TestePecas>();
  EXPECT_TRUE(partesPecas(f).empty());

  TesteTeclado t;
  t.Funcionaram = 80;
  t.Defeito = {"Ç", "Enter"};
  t.Presas = {"F5"};
  t.Obs = "teclas duras";
  f.Pecas->Teclado = t;
  TesteTela tela;
  tela.Obs = "ponto branco no canto";
  f.Pecas->Tela = tela;
  auto r = partesPecas(f);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].Nome, "Teclado");
  EXPECT_EQ(r[0].Status, "ruim");
  EXPECT_EQ(r[0].Titulo, "Teclado com defeito");
  EXPECT_EQ(r[0].Detalhe, "testado tecla por tecla");
  EXPECT_EQ(r[0].Itens, (std::vector<std::string>{"80 teclas funcionando", "sem funcionar: Ç, Enter",
                                                  "presa (repete sozinha): F5", "teclas duras"}));
  EXPECT_EQ(r[1].Nome, "Tela");
  EXPECT_EQ(r[1].Status, "ok");
  EXPECT_EQ(r[1].Titulo, "Sem pixel morto, mancha ou linha");
  EXPECT_EQ(r[1].Detalhe, "testada em cores de tela cheia");
  EXPECT_EQ(r[1].Itens, std::vector<std::string>{"ponto branco no canto"});

  f.Pecas->Teclado = TesteTeclado{1, {}, {}, ""};
  EXPECT_EQ(partesPecas(f)[0].Itens, std::vector<std::string>{"1 tecla funcionando"});

  // Stuck keys alone are a defect; the console counts no keys.
  f.Pecas->Teclado = TesteTeclado{0, {}, {"A"}, ""};
  f.Pecas->Tela = TesteTela{{"Linhas na tela", "Mancha ou parte escura"}, ""};
  r = partesPecas(f);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].Status, "ruim");
  EXPECT_EQ(r[0].Itens, std::vector<std::string>{"presa (repete sozinha): A"});
  EXPECT_EQ(r[1].Status, "ruim");
  EXPECT_EQ(r[1].Titulo, "Tela com defeito");
  EXPECT_EQ(r[1].Itens, (std::vector<std::string>{"Linhas na tela", "Mancha ou parte escura"}));

  f.Pecas->Teclado = TesteTeclado{};
  f.Pecas->Tela.reset();
  r = partesPecas(f);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].Status, "ok");
  EXPECT_EQ(r[0].Titulo, "Todas as teclas testadas funcionam");
  EXPECT_TRUE(r[0].Itens.empty());
}

TEST(Placa, LimitesEmRepousoESobCarga) {
  struct Caso {
    const char* nome;
    double repouso, carga;
  };
  const Caso casos[] = {
      {"Processador (PECI)", 0, 0}, {"Sensor 3", 0, 0},   {"Auxiliar", 0, 0},    {"Memória", 0, 0},
      {"VRM (MOS)", 85, 105},       {"CPU VSOC", 85, 105}, {"Chipset (PCH)", 80, 90}, {"Soquete", 70, 95},
      {"Placa-mãe", 55, 70},        {"Sistema", 55, 70},   {"PCIe x16", 55, 70},  {"Disco", 0, 0},
      {"SOQUETE (2º chip)", 70, 95},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(limitePlaca(c.nome, false), c.repouso) << c.nome;
    EXPECT_EQ(limitePlaca(c.nome, true), c.carga) << c.nome;
  }
  EXPECT_EQ(dicaPlaca("VRM (MOS)"), "VRM esquentando: falta ventilação em volta do processador ou a placa é fraca para ele");
  EXPECT_EQ(dicaPlaca("Chipset"), "dissipador do chipset sujo ou sem ventilação");
  EXPECT_EQ(dicaPlaca("Soquete"), "cooler do processador mal assentado ou pasta térmica seca");
  EXPECT_EQ(dicaPlaca("Placa"), "gabinete abafado: faltam ventoinhas ou estão paradas");
}

TEST(Placa, VentoinhaDoProcessadorParada) {
  auto v = [](const char* nome, int64_t rpm, bool cpu = false, bool bomba = false) {
    return Ventoinha{nome, rpm, cpu, bomba};
  };
  const std::string parada = "a ventoinha do processador (CPU_FAN) está parada ou ligada em outro conector";
  EXPECT_EQ(problemaCooler({v("CPU_FAN", 150, true), v("Gabinete", 900)}), parada);
  EXPECT_EQ(problemaCooler({v("CPU_FAN", 0, true), v("Gabinete", 900)}), parada);
  EXPECT_EQ(problemaCooler({v("CPU_FAN", 150, true), v("Bomba", 350, false, true)}), "");
  EXPECT_EQ(problemaCooler({v("CPU_FAN", 150, true), v("Bomba", 300, false, true)}), parada);
  EXPECT_EQ(problemaCooler({v("CPU_FAN", 0, true), v("Gabinete", 0)}), "");  // nothing turns: no fan readings
  EXPECT_EQ(problemaCooler({v("CPU_FAN", 200, true), v("Gabinete", 900)}), "");
  EXPECT_EQ(problemaCooler({v("Gabinete", 900)}), "");
  // The last fan marked as the processor's is the one judged.
  EXPECT_EQ(problemaCooler({v("CPU_OPT", 1200, true), v("CPU_FAN", 0, true)}), parada);
  EXPECT_EQ(problemaCooler({v("CPU_FAN", 0, true), v("CPU_OPT", 1200, true)}), "");
}

}  // namespace
