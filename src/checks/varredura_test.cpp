#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "knowledge/varredura.h"
#include "checks/varredura.h"
#include "checks/teste/varredura.h"

namespace {

using namespace varredura_teste;
using std::chrono::seconds;

constexpr uint64_t GB = 1000000000;

// Where cell i starts on a disk of `s` bytes, as the scan lays the cells out.
uint64_t inicio(uint64_t s, int i) { return s / 4096 * 4096 * static_cast<uint64_t>(i) / 819200 * 4096; }

VarreduraDisco rodar(Roteiro& r, uint64_t tamanho, bool ssd = true, nanoseconds orcamento = orcamentoVarredura,
                     const ProgressoVarredura& progresso = {}) {
  return varrer(r.funcao(), tamanho, ssd, orcamento, buffer(), progresso);
}

// Every byte up to `fim` asked once, in order, in chunks of at most 4 MB
// that never cross a cell boundary.
void confereLeituraSeguida(const Roteiro& r, uint64_t s) {
  uint64_t pos = 0;
  int celula = 0;
  for (const auto& c : r.chamadas) {
    ASSERT_EQ(c.posicao, pos);
    ASSERT_GT(c.bytes, 0u);
    ASSERT_LE(c.bytes, MB4);
    ASSERT_EQ(c.bytes % 4096, 0u);
    while (celula + 1 < 200 && inicio(s, celula + 1) <= pos) ++celula;
    uint64_t fimCelula = celula + 1 == 200 ? s : inicio(s, celula + 1);
    ASSERT_LE(pos + c.bytes, fimCelula) << "cell " << celula;
    pos += c.bytes;
  }
  EXPECT_EQ(pos, s);
}

TEST(Varrer, TenGigabytesOnAFastSSDAreReadWhole) {
  Roteiro r;
  const uint64_t s = 10 * GB;  // not a multiple of 4096 either
  auto v = rodar(r, s);
  const uint64_t inteiro = s / 4096 * 4096;
  confereLeituraSeguida(r, inteiro);
  EXPECT_TRUE(v.Completa);
  EXPECT_EQ(v.PctLido, 100);
  EXPECT_EQ(v.Mapa, std::string(200, 'o'));
  EXPECT_EQ(v.Erros, 0);
  EXPECT_EQ(v.Lentos, 0);
  EXPECT_TRUE(v.Parou.empty());
  EXPECT_TRUE(v.Erro.empty());
  EXPECT_DOUBLE_EQ(v.GBLidos, static_cast<double>(inteiro) / 1e9);
  EXPECT_DOUBLE_EQ(v.Segundos, static_cast<double>(r.chamadas.size()) * 0.002);
  EXPECT_DOUBLE_EQ(v.MBs, static_cast<double>(inteiro) / 1048576 / v.Segundos);
}

// A device whose sector is 8 KiB: every position and length on that
// boundary, up to the last whole sector.
TEST(Varrer, ASectorLargerThan4KiBIsKeptToEverywhere) {
  Roteiro r;
  constexpr uint64_t setor = 8192;
  const uint64_t s = 3 * GB + 4096;  // a multiple of 4096, not of 8192
  auto v = varrer(r.funcao(), s, true, orcamentoVarredura, buffer(), {}, setor);
  ASSERT_FALSE(r.chamadas.empty());
  for (const auto& c : r.chamadas) {
    ASSERT_EQ(c.posicao % setor, 0u) << c.posicao;
    ASSERT_EQ(c.bytes % setor, 0u) << c.bytes;
  }
  EXPECT_EQ(r.chamadas.back().posicao + r.chamadas.back().bytes, s / setor * setor);
  EXPECT_TRUE(v.Completa);
  EXPECT_EQ(v.Erros, 0);
}

TEST(Varrer, OneUnreadableAreaIsOneErrorCellAndTheRestIsRead) {
  Roteiro r;
  const uint64_t s = 1 * GB;
  const uint64_t ruim = inicio(s, 73);  // a 4 MB area at the start of cell 73
  r.ruins = {ruim};
  auto v = rodar(r, s, false);
  EXPECT_EQ(v.Erros, 1);
  EXPECT_EQ(v.Mapa, std::string(73, 'o') + "e" + std::string(126, 'o'));
  EXPECT_EQ(std::count_if(r.chamadas.begin(), r.chamadas.end(), [&](const Chamada& c) { return c.posicao == ruim; }),
            2);  // tried twice
  EXPECT_EQ(r.chamadas.back().posicao + r.chamadas.back().bytes, s / 4096 * 4096);
  EXPECT_TRUE(v.Completa);  // nothing was skipped, only unreadable
  const uint64_t bons = s / 4096 * 4096 - MB4;
  EXPECT_DOUBLE_EQ(v.GBLidos, static_cast<double>(bons) / 1e9);
  EXPECT_DOUBLE_EQ(v.PctLido, static_cast<double>(bons) / static_cast<double>(s / 4096 * 4096) * 100);
  // Both tries count as read time.
  EXPECT_DOUBLE_EQ(v.Segundos, static_cast<double>(r.chamadas.size()) * 0.002);
}

TEST(Varrer, AReadThatWorksOnTheSecondTryIsNoError) {
  Roteiro r;
  const uint64_t s = 1 * GB;
  r.falhasAntes[inicio(s, 10)] = 1;
  // The two tries add up: 2 × 100 ms is slow for an SSD against a 2 ms mean.
  r.demoras[inicio(s, 10)] = milliseconds(100);
  auto v = rodar(r, s);
  EXPECT_EQ(v.Erros, 0);
  EXPECT_EQ(v.Lentos, 1);
  EXPECT_EQ(v.Mapa[10], 'l');
  EXPECT_EQ(v.PctLido, 100);
}

TEST(Varrer, TheFirstReadIsNeverSlow) {
  Roteiro r;
  r.demoras[0] = seconds(30);
  auto v = rodar(r, 1 * GB, false);
  EXPECT_EQ(v.Lentos, 0);
  EXPECT_EQ(v.Mapa, std::string(200, 'o'));

  // Nor is the first one that works after failing reads.
  Roteiro r2;
  r2.ruins = {0};
  r2.demoras[MB4] = seconds(30);
  v = rodar(r2, 1 * GB, false);
  EXPECT_EQ(v.Erros, 1);
  EXPECT_EQ(v.Lentos, 0);
}

// A slow read must pass the disk kind's limit and 8 × the running mean.
TEST(Varrer, SlowReadRule) {
  struct Caso {
    const char* nome;
    bool ssd;
    nanoseconds normal, lenta;
    bool lento;
  };
  const std::vector<Caso> casos = {
      {"SSD over 120 ms and 8 × mean", true, milliseconds(2), milliseconds(121), true},
      {"SSD exactly 120 ms", true, milliseconds(2), milliseconds(120), false},
      {"HD 300 ms is below its limit", false, milliseconds(2), milliseconds(300), false},
      {"HD over 400 ms", false, milliseconds(2), milliseconds(401), true},
      {"HD over 400 ms but not 8 × a 60 ms mean", false, milliseconds(60), milliseconds(470), false},
      {"HD over 8 × a 60 ms mean", false, milliseconds(60), milliseconds(481), true},
  };
  const uint64_t s = 1 * GB;
  for (const auto& c : casos) {
    Roteiro r;
    r.porLeitura = c.normal;
    r.demoras[inicio(s, 50)] = c.lenta;
    auto v = rodar(r, s, c.ssd);
    EXPECT_EQ(v.Lentos, c.lento ? 1 : 0) << c.nome;
    EXPECT_EQ(v.Mapa[50], c.lento ? 'l' : 'o') << c.nome;
    EXPECT_EQ(v.PctLido, 100) << c.nome;  // a slow read still counts as read
  }
}

TEST(Varrer, SlowReadsDoNotRaiseTheMean) {
  // Ten slow reads in a row: had they entered the mean, the later ones would
  // no longer be 8 × above it.
  Roteiro r;
  const uint64_t s = 10 * GB;  // cells of 50 MB
  for (int k = 0; k < 10; ++k) r.demoras[inicio(s, 100) + k * MB4] = milliseconds(500);
  auto v = rodar(r, s);
  EXPECT_EQ(v.Lentos, 10);
  EXPECT_EQ(v.Mapa[100], 'l');
  EXPECT_EQ(std::count(v.Mapa.begin(), v.Mapa.end(), 'l'), 1);
}

TEST(Varrer, SizeIsCutToWholeBlocks) {
  Roteiro r;
  const uint64_t s = 1 * GB + 4096 * 7 + 1000;
  auto v = rodar(r, s);
  confereLeituraSeguida(r, s / 4096 * 4096);
  EXPECT_TRUE(v.Completa);
  EXPECT_EQ(v.PctLido, 100);

  for (uint64_t pequeno : {uint64_t{0}, uint64_t{4095}}) {
    Roteiro nada;
    v = rodar(nada, pequeno);
    EXPECT_EQ(v.Erro, "não deu para saber o tamanho do disco") << pequeno;
    EXPECT_TRUE(nada.chamadas.empty());
    EXPECT_FALSE(v.Completa);
  }
}

TEST(Varrer, ATinyBudgetReadsASampleSpreadOverEveryCell) {
  Roteiro r;
  r.porLeitura = milliseconds(20);  // 4 MB in 20 ms: 2 TB would take 10,000 s
  const uint64_t s = 2000 * GB;
  auto v = rodar(r, s, true, seconds(60));
  EXPECT_FALSE(v.Completa);
  EXPECT_EQ(v.Mapa, std::string(200, 'o'));
  EXPECT_LT(v.PctLido, 1);
  EXPECT_GT(v.PctLido, 0);
  // Each cell is read from its beginning on.
  std::set<uint64_t> posicoes;
  for (const auto& c : r.chamadas) posicoes.insert(c.posicao);
  for (int i = 0; i < 200; ++i) EXPECT_TRUE(posicoes.count(inicio(s, i))) << i;
  // The budget holds: 60 s / 200 cells of 20 ms reads is 15 reads a cell.
  EXPECT_EQ(r.chamadas.size(), 200u * 15u);
  EXPECT_DOUBLE_EQ(v.Segundos, 60);
}

TEST(Varrer, ASpentBudgetStillReadsOneChunkPerCell) {
  Roteiro r;
  const uint64_t s = 100 * GB;
  r.demoras[0] = seconds(100);  // the first read eats the whole budget
  auto v = rodar(r, s, true, seconds(10));
  EXPECT_FALSE(v.Completa);
  EXPECT_EQ(v.Mapa, std::string(200, 'o'));
  EXPECT_EQ(r.chamadas.size(), 200u);
}

TEST(Varrer, StopsAtTheTwentiethError) {
  Roteiro r;
  const uint64_t s = 1 * GB;
  for (int k = 0; k < 30; ++k) r.ruins.insert(inicio(s, 5 * k));
  auto v = rodar(r, s);
  EXPECT_EQ(v.Erros, 20);
  EXPECT_EQ(v.Parou, "parou depois de 20 erros de leitura");
  EXPECT_FALSE(v.Completa);
  EXPECT_EQ(r.chamadas.back().posicao, inicio(s, 95));  // nothing after the 20th
  EXPECT_EQ(v.Mapa.substr(96), std::string(104, '-'));
  EXPECT_EQ(std::count(v.Mapa.begin(), v.Mapa.end(), 'e'), 20);
  EXPECT_LT(v.PctLido, 50);

  // A stopped scan is never rounded up to 100 %: here the last 20 blocks
  // fail, read one by one through a 4096-byte buffer, so 99.99 % was read.
  Roteiro quase;
  const uint64_t s4 = s / 4096 * 4096;
  for (uint64_t k = 1; k <= 20; ++k) quase.ruins.insert(s4 - k * 4096);
  std::vector<unsigned char> pequeno(4096);
  v = varrer(quase.funcao(), s, true, orcamentoVarredura, pequeno, {});
  EXPECT_EQ(v.Erros, 20);
  EXPECT_FALSE(v.Parou.empty());
  EXPECT_DOUBLE_EQ(v.PctLido, static_cast<double>(s4 - 20 * 4096) / static_cast<double>(s4) * 100);
  EXPECT_GT(v.PctLido, 99.9);
}

TEST(Varrer, ReportsProgressEverySecondOfReadTime) {
  Roteiro r;
  r.porLeitura = milliseconds(250);
  const uint64_t s = 1 * GB;  // 200 cells of 5,000,000 bytes: 2 reads each
  struct Aviso {
    int64_t erros;
    double pct, mbs;
  };
  std::vector<Aviso> avisos;
  r.ruins = {inicio(s, 1)};
  auto v = rodar(r, s, false, orcamentoVarredura,
                 [&](int64_t e, double p, double m) { avisos.push_back({e, p, m}); });
  // Cell 0 takes 2 reads, then the bad chunk of cell 1 is tried twice: the
  // first second ends there. One report for every 4 reads of 250 ms.
  ASSERT_EQ(r.chamadas.size(), 401u);
  ASSERT_EQ(avisos.size(), 100u);
  EXPECT_EQ(avisos[0].erros, 1);
  EXPECT_DOUBLE_EQ(avisos[0].pct, 0.5);  // in cell 1 of 200
  EXPECT_DOUBLE_EQ(avisos[0].mbs, static_cast<double>(inicio(s, 1)) / 1048576 / 1.0);
  EXPECT_DOUBLE_EQ(avisos[99].pct, 99.5);
  EXPECT_EQ(v.Erros, 1);
}

TEST(Varrer, FourSlowReadsGiveNoReasonsAndFiveAWarning) {
  const uint64_t s = 1 * GB;
  for (int lentas : {4, 5}) {
    Roteiro r;
    for (int k = 0; k < lentas; ++k) r.demoras[inicio(s, 20 * (k + 1))] = seconds(2);
    auto v = rodar(r, s, false);
    EXPECT_EQ(v.Lentos, lentas);
    auto m = motivosVarredura(&v);
    EXPECT_TRUE(m.Problemas.empty());
    if (lentas == 4)
      EXPECT_TRUE(m.Avisos.empty());
    else
      EXPECT_EQ(m.Avisos, std::vector<std::string>{
                              "5 trechos lentos na leitura completa (começo de desgaste ou superaquecimento)"});
  }
}

}  // namespace
