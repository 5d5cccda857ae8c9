/*
 * Runs testarVolume against a fake storage that counts calls, fails chosen ones and sets how long
 * each takes. Each test arranges the fake's state through a.e, runs the volume and then compares
 * the returned figures with what the fake recorded. Because the clock comes from the same fake,
 * budgets of many seconds can run out without waiting. Where a test needs a fresh state it builds
 * a second storage, b, and calls testarVolume directly.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "checks/disco.h"
#include "checks/teste/disco.h"

namespace {

using namespace disco_teste;
using namespace std::chrono_literals;

// Inside this namespace the name Volume means the fixture, not the record's type.
struct Volume : ::testing::Test {
  ArmazenamentoFalso a;
  std::vector<std::string> avisos;

  TesteDisco rodar(int blocos, std::chrono::duration<double> orcamento = 25s) {
    return testarVolume(a, "C:", blocos, orcamento, [this](const std::string& t) { avisos.push_back(t); },
                        a.recursos());
  }
};

TEST_F(Volume, CompleteRunGivesEveryFigureAndReportsProgress) {
  auto r = rodar(64);
  EXPECT_EQ(r.Volume, "C:");
  EXPECT_EQ(r.Erro, "");
  EXPECT_EQ(r.Erros, 0);
  EXPECT_EQ(a.e->bytesGravados, 64u * bytesBlocoDisco);
  EXPECT_GT(r.EscritaMBs, 0);
  EXPECT_GT(r.LeituraMBs, 0);
  EXPECT_GT(r.AleatorioIOPS, 0);
  EXPECT_NEAR(r.LatenciaMs, 1000 / r.AleatorioIOPS, 1e-9);
  // A text comes every 32 blocks, so 64 blocks give two per phase: 32 * 100 / 64 = 50, then 100.
  EXPECT_EQ(avisos, (std::vector<std::string>{"gravando 50%", "gravando 100%", "lendo 50%", "lendo 100%",
                                              "acesso aleatório"}));
  EXPECT_EQ(a.e->lugaresTentados, std::vector<std::string>{"C:\\"});
  EXPECT_EQ(a.e->fechados, 1);
}

// One second per block: the budget lets 26 blocks through (the 26th passes
// 25 s), the read phase reads those back, and every random read lies inside
// them, on a 4 KiB boundary.
TEST_F(Volume, SlowDiskWritesFewerBlocksAndReadsOnlyThose) {
  a.e->porGravacao = 1s;
  a.e->porLeitura = 1ms;
  auto r = rodar(512);
  EXPECT_EQ(r.Erro, "");
  // The budget test is a strict comparison: after 25 blocks exactly 25 s have passed, which is not
  // yet over, so one more is written.
  EXPECT_EQ(a.e->bytesGravados, 26u * bytesBlocoDisco);
  EXPECT_DOUBLE_EQ(r.EscritaMBs, 1.0);
  EXPECT_NEAR(r.LeituraMBs, 1000.0, 1e-6);
  ASSERT_FALSE(a.e->posicoesAleatorias.empty());
  // leituras counts sequential and random reads together; taking away the random ones leaves the
  // 26 blocks read back.
  EXPECT_EQ(a.e->leituras - static_cast<int>(a.e->posicoesAleatorias.size()), 26);
  for (uint64_t p : a.e->posicoesAleatorias) {
    EXPECT_EQ(p % 4096, 0u);
    EXPECT_LE(p + 4096, 26u * bytesBlocoDisco);
  }
  EXPECT_EQ(avisos, std::vector<std::string>{"acesso aleatório"});  // 26 blocks: no 32nd
}

TEST_F(Volume, ThreeWriteFailuresAreRetriedAndTheResultIsComplete) {
  // The numbers are calls to gravar, not blocks: call 1 fails, 2 to 4 write three blocks, 5 and 6
  // fail, and call 35 writes the 32nd block.
  a.e->gravacoesQueFalham = {1, 5, 6};
  auto r = rodar(32);
  EXPECT_EQ(r.Erro, "");
  EXPECT_EQ(r.Erros, 3);
  EXPECT_EQ(a.e->gravacoes, 35);
  EXPECT_EQ(a.e->bytesGravados, 32u * bytesBlocoDisco);
  EXPECT_GT(r.EscritaMBs, 0);
  EXPECT_GT(r.LeituraMBs, 0);
  EXPECT_GT(r.AleatorioIOPS, 0);
}

TEST_F(Volume, FourthWriteFailureStopsWithTheSystemText) {
  // One block is written before the four failures, yet EscritaMBs stays 0 because the return comes
  // before the speed is worked out.
  a.e->gravacoesQueFalham = {2, 3, 4, 5};
  auto r = rodar(32);
  EXPECT_EQ(r.Erro, "erro gravando no disco: O dispositivo não está pronto.");
  EXPECT_EQ(r.Erros, 4);
  EXPECT_EQ(r.EscritaMBs, 0);
  EXPECT_EQ(r.LeituraMBs, 0);
  EXPECT_EQ(r.AleatorioIOPS, 0);
  EXPECT_EQ(a.e->leituras, 0);
  EXPECT_EQ(a.e->fechados, 1);
}

TEST_F(Volume, ReadFailureEndsOnlyItsPhase) {
  a.e->leiturasQueFalham = {11};  // the 11th sequential read
  auto r = rodar(32);
  EXPECT_EQ(r.Erro, "");
  EXPECT_EQ(r.Erros, 1);
  EXPECT_GT(r.LeituraMBs, 0);
  // With 32 blocks the only read text is due at the 32nd, which a phase ended after 10 blocks
  // never reaches.
  EXPECT_EQ(std::count(avisos.begin(), avisos.end(), "lendo 100%"), 0);
  EXPECT_GT(r.AleatorioIOPS, 0);

  // A failed random read ends the random phase: one read counted, one error.
  ArmazenamentoFalso b;
  // Reads 1 to 32 are the sequential ones, so 34 is the second random read; the one completed
  // before it is enough for a figure.
  b.e->leiturasQueFalham = {34};
  auto s = testarVolume(b, "C:", 32, 25s, {}, b.recursos());
  EXPECT_EQ(s.Erros, 1);
  EXPECT_EQ(b.e->leituras, 34);
  EXPECT_GT(s.AleatorioIOPS, 0);
  EXPECT_EQ(b.e->fechados, 1);
}

TEST_F(Volume, TheTemporaryFolderOnTheSameVolumeIsTheSecondPlace) {
  a.e->lugaresRecusados["C:\\"] = "Acesso negado.";
  // The lower-case drive letter checks that the volumes are compared without regard to case.
  a.e->pastaTemp = "c:\\Users\\tecnico\\AppData\\Local\\Temp";
  auto r = rodar(32);
  EXPECT_EQ(r.Erro, "");
  EXPECT_EQ(a.e->lugaresTentados, (std::vector<std::string>{"C:\\", "c:\\Users\\tecnico\\AppData\\Local\\Temp"}));

  // Now both places refuse, and the message expected is that of the last one tried.
  a.e->lugaresRecusados[a.e->pastaTemp] = "Não há espaço suficiente no disco.";
  r = rodar(32);
  EXPECT_EQ(r.Erro, "não deu para criar o arquivo de teste: Não há espaço suficiente no disco.");
  EXPECT_EQ(r.EscritaMBs, 0);

  // A temporary folder on another volume is not a place for this one.
  ArmazenamentoFalso b;
  b.e->lugaresRecusados["D:\\"] = "Acesso negado.";
  auto s = testarVolume(b, "D:", 32, 25s, {}, b.recursos());
  EXPECT_EQ(s.Erro, "não deu para criar o arquivo de teste: Acesso negado.");
  EXPECT_EQ(b.e->lugaresTentados, std::vector<std::string>{"D:\\"});
}

}  // namespace
