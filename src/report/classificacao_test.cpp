#include "report/classificacao.h"

#include <gtest/gtest.h>

#include "report/teste/fichas.h"

namespace {

struct CasoCPU {
  const char* nome;
  int64_t threads;
  const char* marca;
  const char* familia;
  int64_t geracao;
  const char* sufixo;
  int64_t win11;
  double nota;
};

TEST(AvaliarCPU, CadaRegraComSeusDetalhes) {
  const CasoCPU casos[] = {
      // Core i: generation from the model digits and its offset, then the suffix.
      {"Intel Core i5-8250U", 8, "intel", "i5", 8, "U", 1, 5.8},
      {"12th Gen Intel Core i7-12700K", 20, "intel", "i7", 12, "K", 1, 9.3},
      {"Intel Core i7-1065G7", 8, "intel", "i7", 10, "G", 1, 8.0},
      {"11th Gen Intel Core i5-1135G7", 8, "intel", "i5", 11, "G", 1, 7.0},
      {"Intel Core i5-10400", 12, "intel", "i5", 10, "", 1, 7.0},
      {"Intel Core i7-8700", 12, "intel", "i7", 8, "", 1, 7.5},
      {"Intel Core i5-7300HQ", 4, "intel", "i5", 7, "HQ", 0, 5.5},
      {"Intel Core i7-4700MQ", 8, "intel", "i7", 4, "MQ", 0, 5.5},  // "MQ" is not exactly "M"
      {"Intel Core i5-3470", 4, "intel", "i5", 3, "", 0, 3.5},
      {"Intel Core i3-2120", 4, "intel", "i3", 2, "", 0, 1.5},
      {"Intel Core i5-520M", 4, "intel", "i5", 1, "M", 0, 1.8},    // 3 digits: first generation
      {"Intel Core i5-8200Y", 4, "intel", "i5", 8, "Y", 1, 5.8},
      {"Intel Core i9-13900HX", 32, "intel", "i9", 13, "HX", 1, 10},
      {"intel core i7 8700", 12, "intel", "i7", 8, "", 1, 7.5},   // any case, blank instead of dash
      // Core Ultra and the new Core.
      {"Intel Core Ultra 9 285K", 24, "intel", "ultra9", 15, "K", 1, 10},  // 10.8 clamped
      {"Intel Core Ultra 7 155H", 22, "intel", "ultra7", 15, "H", 1, 9.5},
      {"Intel Core Ultra 5 125U", 14, "intel", "ultra5", 15, "U", 1, 7.8},
      {"Intel Core 5 120U", 12, "intel", "core5", 14, "U", 1, 7.3},
      {"Intel Core 7 150U", 12, "intel", "core7", 14, "U", 1, 8.3},
      // Ryzen: 4-digit models give the generation, others count as 9.
      {"AMD Ryzen 5 3500U with Radeon Vega Mobile Gfx", 8, "amd", "ryzen5", 3, "U", 1, 5.8},
      {"AMD Ryzen 5 5600X 6-Core Processor", 12, "amd", "ryzen5", 5, "X", 1, 7.5},
      {"AMD Ryzen 7 PRO 4750U with Radeon Graphics", 16, "amd", "ryzen7", 4, "U", 1, 7.3},
      {"AMD Ryzen 9 7945HX", 32, "amd", "ryzen9", 7, "HX", 1, 10},
      {"AMD Ryzen AI 5 340", 12, "amd", "ryzen5", 9, "", 1, 8.0},
      {"AMD Ryzen 3 2200G with Radeon Vega Graphics", 4, "amd", "ryzen3", 2, "G", 1, 3.7},
      {"AMD Ryzen 5 1600 Six-Core Processor", 12, "amd", "ryzen5", 1, "", 0, 5.3},
      {"AMD Ryzen 7 1700U", 8, "amd", "ryzen7", 1, "U", 0, 5.6},
      // N series, tested before the Core i rule can misread "i3-N305".
      {"Intel N100", 4, "intel", "n", 0, "", 1, 3.8},
      {"Intel Core i3-N305", 8, "intel", "n", 0, "", 1, 3.8},
      // Old names, tested before the entry-level rule.
      {"Intel Pentium 4 3.00GHz", 2, "intel", "antigo", 0, "", 0, 1},
      {"Intel Core 2 Duo E8400", 2, "intel", "antigo", 0, "", 0, 1},
      {"AMD Athlon II X2 250 Processor", 2, "amd", "antigo", 0, "", 0, 1},
      {"AMD Phenom II X4 965", 4, "amd", "antigo", 0, "", 0, 1},
      {"Intel Atom x5-Z8350", 4, "intel", "antigo", 0, "", 0, 1},
      // The names real Windows gives once the marks are gone.
      {"Intel Core2 Duo CPU E8400 @ 3.00GHz", 2, "intel", "antigo", 0, "", 0, 1},
      {"Intel Core2 Quad CPU Q6600 @ 2.40GHz", 4, "intel", "antigo", 0, "", 0, 1},
      {"Intel(R) Core(TM)2 Duo CPU T6600 @ 2.20GHz", 2, "intel", "antigo", 0, "", 0, 1},
      {"Intel Core2 CPU 6600 @ 2.40GHz", 2, "intel", "antigo", 0, "", 0, 1},
      {"Intel Pentium D CPU 3.00GHz", 2, "intel", "antigo", 0, "", 0, 1},
      {"Intel(R) Pentium(R) D CPU 2.80GHz", 2, "intel", "antigo", 0, "", 0, 1},
      {"Intel Pentium 4 CPU 3.00GHz", 2, "intel", "antigo", 0, "", 0, 1},
      {"Intel Pentium Dual CPU E2180 @ 2.00GHz", 2, "intel", "basico", 0, "", -1, 2.2},
      {"Pentium Dual-Core CPU E5400 @ 2.70GHz", 2, "intel", "basico", 0, "", -1, 2.2},
      // First-generation Core i: "CPU" and the letters stand before the model number.
      {"Intel Core i7 CPU 860 @ 2.80GHz", 8, "intel", "i7", 1, "", 0, 3.5},
      {"Intel Core i5 CPU 650 @ 3.20GHz", 4, "intel", "i5", 1, "", 0, 2.5},
      {"Intel Core i3 CPU 540 @ 3.07GHz", 4, "intel", "i3", 1, "", 0, 1},
      {"Intel Core i5 CPU M 520 @ 2.40GHz", 4, "intel", "i5", 1, "M", 0, 1.8},
      {"Intel Core i7 CPU Q 720 @ 1.60GHz", 8, "intel", "i7", 1, "Q", 0, 3.5},
      {"Intel Core i5 CPU U 470 @ 1.33GHz", 4, "intel", "i5", 1, "U", 0, 1.8},
      // Current names keep their scores.
      {"Intel Core i5-4210M CPU @ 2.60GHz", 4, "intel", "i5", 4, "M", 0, 3.8},
      {"Intel Core i3-10100 CPU @ 3.60GHz", 8, "intel", "i3", 10, "", 1, 5},
      {"Intel Pentium Gold G5400 CPU @ 3.70GHz", 4, "intel", "basico", 0, "", 1, 3.2},
      {"Intel Pentium CPU G4400 @ 3.30GHz", 2, "intel", "basico", 0, "", -1, 2.2},
      {"Intel Celeron CPU G1610 @ 2.60GHz", 2, "intel", "basico", 0, "", -1, 2.2},
      {"AMD FX-8350 Eight-Core Processor", 8, "amd", "fx", 0, "", 0, 3},
      // Entry level.
      {"Intel Pentium Gold G6400", 4, "intel", "basico", 0, "", 1, 3.2},
      {"AMD Athlon Silver 3050U with Radeon Graphics", 2, "amd", "basico", 0, "", 1, 3.2},
      {"AMD Athlon 3000G with Radeon Vega Graphics", 4, "amd", "basico", 0, "", 1, 3.2},
      {"Intel Celeron N4020", 2, "intel", "basico", 0, "", -1, 2.2},
      {"AMD A10-9600P RADEON R5, 10 COMPUTE CORES 4C+6G", 4, "amd", "basico", 0, "", -1, 2.8},
      {"AMD A8-7410 APU with AMD Radeon R5 Graphics", 4, "amd", "basico", 0, "", -1, 2.8},
      {"AMD E1-6010 APU with AMD Radeon R2 Graphics", 2, "amd", "basico", 0, "", -1, 2.2},
      // The thread count decides where the name says nothing.
      {"Intel Xeon E5-2680 v4", 28, "intel", "xeon", 0, "", -1, 6.5},
      {"Intel Xeon E3-1220 v2", 4, "intel", "xeon", 0, "", -1, 3.5},
      {"Intel Xeon X5450", 2, "intel", "xeon", 0, "", -1, 1.5},
      {"Snapdragon X Elite - X1E78100 - Qualcomm Oryon", 12, "arm", "arm", 0, "", 1, 7},
      {"Processador Desconhecido X", 12, "", "", 0, "", -1, 6},
      {"Processador Desconhecido X", 16, "", "", 0, "", -1, 7},
      {"Processador Desconhecido X", 7, "", "", 0, "", -1, 4},
      {"", 0, "", "", 0, "", -1, 2},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto r = avaliarCPU(c.nome, c.threads);
    EXPECT_EQ(r.Marca, c.marca);
    EXPECT_EQ(r.Familia, c.familia);
    EXPECT_EQ(r.Geracao, c.geracao);
    EXPECT_EQ(r.Sufixo, c.sufixo);
    EXPECT_EQ(r.Win11, c.win11);
    EXPECT_NEAR(r.Nota, c.nota, 1e-9);
  }
}

TEST(AvaliarCPU, NotaCaiExatamenteNosDegrausDaSecao) {
  // The section's thresholds (7, 5, 3.5) must see these sums as the decimals they are.
  EXPECT_EQ(avaliarCPU("Intel Core i5-3470", 4).Nota, 3.5);
  EXPECT_EQ(avaliarCPU("AMD Ryzen 5 2500U", 8).Nota, 5.0);
  EXPECT_EQ(avaliarCPU("AMD Ryzen 5 4600H", 12).Nota, 7.0);
}

TEST(AvaliarCPU, NomeAbsurdoNaoDerrubaAAvaliacao) {
  std::string nome;
  for (int i = 0; i < 20000; ++i) nome += "athlon ";
  ClassificacaoCPU r;
  ASSERT_NO_THROW(r = avaliarCPU(nome, 4));
  EXPECT_EQ(r.Familia, "basico");
  EXPECT_EQ(r.Marca, "amd");
}

TEST(MarcaDe, NomesDaAMDEOResto) {
  EXPECT_EQ(marcaDe("amd ryzen"), "amd");
  EXPECT_EQ(marcaDe("mobile athlon"), "amd");
  EXPECT_EQ(marcaDe("phenom"), "amd");
  EXPECT_EQ(marcaDe("sempron 145"), "amd");
  EXPECT_EQ(marcaDe("intel pentium"), "intel");
  EXPECT_EQ(marcaDe(""), "intel");
}

TEST(TipoENotaDisco, PorTipoEVelocidadeMedida) {
  struct Caso {
    const char* desc;
    std::shared_ptr<Disco> d;
    std::shared_ptr<TesteDisco> t;
    const char* tipo;
    double nota;
  };
  auto semTipo = teste::hd();
  semTipo->TipoSabido = false;
  auto nvmeSemFlag = teste::disco("NVMe", false);
  const Caso casos[] = {
      {"NVMe", teste::nvme(), nullptr, "SSD NVMe", 10},
      {"NVMe lento", teste::nvme(), teste::testeDisco(650), "SSD NVMe", 8.5},
      {"NVMe no limite", teste::nvme(), teste::testeDisco(700), "SSD NVMe", 10},
      {"NVMe muito lento", teste::nvme(), teste::testeDisco(120), "SSD NVMe", 6},
      {"barramento NVMe basta", nvmeSemFlag, nullptr, "SSD NVMe", 10},
      {"SSD SATA", teste::ssdSata(), teste::testeDisco(520), "SSD", 8},
      {"SSD SATA lento", teste::ssdSata(), teste::testeDisco(149), "SSD", 6},
      {"HD", teste::hd(), teste::testeDisco(120), "HD", 2.5},
      {"HD lento", teste::hd(), teste::testeDisco(59), "HD", 1.5},
      {"HD no limite", teste::hd(), teste::testeDisco(60), "HD", 2.5},
      {"teste com erro não conta", teste::hd(), teste::testeDisco(30, 0, 0, "sem espaço"), "HD", 2.5},
      {"leitura zero não conta", teste::nvme(), teste::testeDisco(0), "SSD NVMe", 10},
      {"tipo não sabido", semTipo, teste::testeDisco(30), "Disco", 5},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.desc);
    c.d->Teste = c.t;
    EXPECT_EQ(tipoDisco(c.d.get()), c.tipo);
    EXPECT_EQ(notaDisco(c.d.get()), c.nota);
  }
  EXPECT_EQ(tipoDisco(nullptr), "?");
  EXPECT_EQ(notaDisco(nullptr), 5);
}

// Applies a change to a disk that some health source answered for.
struct CasoSaude {
  const char* desc;
  std::shared_ptr<Disco> (*base)(double);
  void (*mudar)(Disco&);
  const char* status;
  std::vector<std::string> motivos;
};

TEST(SaudeDisco, CadaLinhaComSeuLimite) {
  const CasoSaude casos[] = {
      {"nada a dizer", teste::hd, [](Disco&) {}, "ok", {}},
      {"prevê falha", teste::hd, [](Disco& d) { d.Saude.PrevFalha = true; }, "ruim",
       {"o próprio disco avisa que vai falhar (SMART)"}},
      {"pendentes", teste::hd, [](Disco& d) { d.Saude.Pendentes = 1; }, "ruim",
       {"1 setores instáveis esperando troca"}},
      {"incorrigíveis", teste::hd, [](Disco& d) { d.Saude.Incorrigiveis = 1200; }, "ruim",
       {"1.200 erros de leitura que não deu para corrigir"}},
      {"50 realocados só olhar", teste::hd, [](Disco& d) { d.Saude.Realocados = 50; }, "atencao",
       {"50 setores defeituosos já trocados"}},
      {"51 realocados é grave", teste::hd, [](Disco& d) { d.Saude.Realocados = 51; }, "ruim",
       {"51 setores defeituosos já trocados"}},
      {"zero realocados", teste::hd, [](Disco& d) { d.Saude.Realocados = 0; }, "ok", {}},
      {"erros de mídia", teste::nvme, [](Disco& d) { d.Saude.ErrosMidia = 3; }, "ruim",
       {"3 erros de gravação/leitura registrados pelo SSD"}},
      {"alerta só de temperatura", teste::nvme, [](Disco& d) { d.Saude.AvisoCritico = 2; }, "ok", {}},
      {"alerta de reserva", teste::nvme, [](Disco& d) { d.Saude.AvisoCritico = 1; }, "ruim",
       {"o SSD está em alerta crítico"}},
      {"alerta com temperatura junto", teste::nvme, [](Disco& d) { d.Saude.AvisoCritico = 6; }, "ruim",
       {"o SSD está em alerta crítico"}},
      {"desgaste 69", teste::nvme, [](Disco& d) { d.Saude.Desgaste = 69; }, "ok", {}},
      {"desgaste 70", teste::nvme, [](Disco& d) { d.Saude.Desgaste = 70; }, "atencao",
       {"70% da vida útil já gasta"}},
      {"desgaste 89", teste::nvme, [](Disco& d) { d.Saude.Desgaste = 89; }, "atencao",
       {"89% da vida útil já gasta"}},
      {"desgaste 90", teste::nvme, [](Disco& d) { d.Saude.Desgaste = 90; }, "ruim", {"90% da vida útil já gasta"}},
      {"reserva 9", teste::nvme,
       [](Disco& d) {
         d.Saude.ReservaDisp = 9;
         d.Saude.Desgaste = 20;
       },
       "ruim", {"reserva do SSD em 9%"}},
      {"reserva 0", teste::nvme,
       [](Disco& d) {
         d.Saude.ReservaDisp = 0;
         d.Saude.Desgaste = 0;
       },
       "ruim", {"reserva do SSD em 0%"}},
      {"reserva 10", teste::nvme,
       [](Disco& d) {
         d.Saude.ReservaDisp = 10;
         d.Saude.Desgaste = 20;
       },
       "ok", {}},
      {"reserva baixa sem desgaste sabido", teste::nvme, [](Disco& d) { d.Saude.ReservaDisp = 5; }, "ok", {}},
      {"SSD a 69 °C", teste::nvme, [](Disco& d) { d.Saude.Temperatura = 69; }, "ok", {}},
      {"SSD a 70 °C", teste::nvme, [](Disco& d) { d.Saude.Temperatura = 70; }, "atencao", {"esquentando (70 °C)"}},
      {"HD a 54 °C", teste::hd, [](Disco& d) { d.Saude.Temperatura = 54; }, "ok", {}},
      {"HD a 55 °C", teste::hd, [](Disco& d) { d.Saude.Temperatura = 55; }, "atencao", {"esquentando (55 °C)"}},
      {"HD com 35000 horas", teste::hd, [](Disco& d) { d.Saude.HorasLigado = 35000; }, "ok", {}},
      {"HD com 35001 horas", teste::hd, [](Disco& d) { d.Saude.HorasLigado = 35001; }, "atencao",
       {"muito tempo de uso (35.001 horas ligado)"}},
      {"SSD com muitas horas", teste::ssdSata, [](Disco& d) { d.Saude.HorasLigado = 50000; }, "ok", {}},
      {"9 erros no registro", teste::hd, [](Disco& d) { d.ErrosRegistro = 9; }, "ok", {}},
      {"10 erros no registro", teste::hd, [](Disco& d) { d.ErrosRegistro = 10; }, "atencao",
       {"10 erros deste disco no registro do Windows no último mês"}},
      {"Windows diz Pred Fail", teste::hd, [](Disco& d) { d.Saude.StatusWindows = "pred fail"; }, "ruim",
       {"o Windows marca o disco como defeituoso"}},
      {"Windows diz Error", teste::hd, [](Disco& d) { d.Saude.StatusWindows = "ERROR"; }, "ruim",
       {"o Windows marca o disco como defeituoso"}},
      {"Windows diz Degraded", teste::hd, [](Disco& d) { d.Saude.StatusWindows = "Degraded"; }, "ok", {}},
      {"erro no teste de velocidade", teste::hd, [](Disco& d) { d.Teste = teste::testeDisco(0, 0, 2, "falhou"); },
       "ruim", {"deu erro durante o teste de gravação e leitura"}},
      {"HD lendo 39", teste::hd, [](Disco& d) { d.Teste = teste::testeDisco(39.4); }, "atencao",
       {"leitura muito lenta para um HD (39 MB/s)"}},
      {"HD lendo 40", teste::hd, [](Disco& d) { d.Teste = teste::testeDisco(40); }, "ok", {}},
      {"teste que não rodou não julga", teste::hd,
       [](Disco& d) { d.Teste = teste::testeDisco(10, 0, 0, "sem espaço"); }, "ok", {}},
      {"NVMe lendo 699", teste::nvme, [](Disco& d) { d.Teste = teste::testeDisco(699); }, "atencao",
       {"lendo abaixo do esperado para um NVMe (699 MB/s; o normal passa de 1.500): encaixe M.2 mais lento, SSD "
        "de entrada ou esquentando"}},
      {"NVMe lendo 200 não é SATA", teste::nvme, [](Disco& d) { d.Teste = teste::testeDisco(200); }, "atencao",
       {"lendo abaixo do esperado para um NVMe (200 MB/s; o normal passa de 1.500): encaixe M.2 mais lento, SSD "
        "de entrada ou esquentando"}},
      {"SATA lendo 299", teste::ssdSata, [](Disco& d) { d.Teste = teste::testeDisco(299); }, "atencao",
       {"lendo abaixo do esperado para um SSD SATA (299 MB/s; o normal é de 450 a 550): porta SATA antiga, cabo "
        "ruim ou SSD de entrada"}},
      {"SATA lendo 300", teste::ssdSata, [](Disco& d) { d.Teste = teste::testeDisco(300); }, "ok", {}},
      {"varredura com erro de leitura", teste::hd,
       [](Disco& d) {
         d.Varredura = std::make_shared<VarreduraDisco>();
         d.Varredura->Erros = 20;
         d.Varredura->Parou = "parou depois de 20 erros";
       },
       "ruim", {"20 trechos que não deu pra ler na leitura completa (parou depois de 20 erros)"}},
      {"varredura com trechos lentos", teste::hd,
       [](Disco& d) {
         d.Varredura = std::make_shared<VarreduraDisco>();
         d.Varredura->Lentos = 5;
       },
       "atencao", {"5 trechos lentos na leitura completa (começo de desgaste ou superaquecimento)"}},
      {"graves primeiro, na ordem da tabela, depois os de olhar", teste::hd,
       [](Disco& d) {
         d.Saude.Realocados = 10;
         d.Saude.Temperatura = 58;
         d.Saude.Pendentes = 2;
         d.Saude.PrevFalha = true;
         d.Varredura = std::make_shared<VarreduraDisco>();
         d.Varredura->Erros = 1;
         d.Varredura->Lentos = 6;
       },
       "ruim",
       {"o próprio disco avisa que vai falhar (SMART)", "2 setores instáveis esperando troca",
        "1 trecho que não deu pra ler na leitura completa", "10 setores defeituosos já trocados",
        "esquentando (58 °C)", "6 trechos lentos na leitura completa (começo de desgaste ou superaquecimento)"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.desc);
    auto d = c.base(500);
    d->Saude.Fontes = {"SMART"};
    c.mudar(*d);
    const auto r = saudeDisco(*d);
    EXPECT_EQ(r.Status, c.status);
    EXPECT_EQ(r.Motivos, c.motivos);
  }
}

TEST(SaudeDisco, SemFonteEInfoMasUmTesteLentoAindaConta) {
  auto d = teste::hd();
  EXPECT_EQ(saudeDisco(*d).Status, "info");
  d->Teste = teste::testeDisco(25);
  const auto r = saudeDisco(*d);
  EXPECT_EQ(r.Status, "atencao");
  EXPECT_EQ(r.Motivos, std::vector<std::string>{"leitura muito lenta para um HD (25 MB/s)"});
}

TEST(TamanhoGB, GigaAbaixoDe950ETeraComUmaCasa) {
  const std::pair<double, const char*> casos[] = {
      {0, "0 GB"},          {256.06, "256 GB"},   {931, "931 GB"},      {949.4, "949 GB"},
      {950, "1 TB"},        {960, "1 TB"},        {1000.2, "1 TB"},     {1863, "1,9 TB"},
      {1850, "1,9 TB"},     {1250, "1,3 TB"},     {4000.8, "4 TB"},     {18000, "18 TB"},
  };
  for (const auto& [gb, texto] : casos) EXPECT_EQ(tamanhoGB(gb), texto) << gb;
}

TEST(Arredondar, MetadesParaLongeDoZero) {
  EXPECT_EQ(arredondar(69.6), 70);
  EXPECT_EQ(arredondar(72.5), 73);
  EXPECT_EQ(arredondar(72.49999999999999), 73);  // 7.25 as the sum of the weights gives it
  EXPECT_EQ(arredondar(72.4), 72);
  EXPECT_EQ(arredondar(-2.5), -3);
  EXPECT_EQ(arredondar(0), 0);
}

}  // namespace
