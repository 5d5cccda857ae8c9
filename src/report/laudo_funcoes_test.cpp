#include "report/laudo_funcoes.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace laudo;

TEST(LaudoFuncoes, EscalaLogaritmicaDe20A4000) {
  struct Caso {
    double mbs, esperado;
  } casos[] = {
      {0, 0},     {20, 0},      {20.0001, 0},  {4000, 100}, {9000, 100},
      {110, 32.2}, {520, 61.5}, {2500, 91.1}, {-5, 0},
  };
  for (auto c : casos) EXPECT_DOUBLE_EQ(escala(c.mbs), c.esperado) << c.mbs;
  EXPECT_EQ(escala(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(LaudoFuncoes, PctLimitadoESemDivisaoPorZero) {
  EXPECT_DOUBLE_EQ(pct(7.5, 10), 75);
  EXPECT_DOUBLE_EQ(pct(3, 0), 0);
  EXPECT_DOUBLE_EQ(pct(3, -2), 0);
  EXPECT_DOUBLE_EQ(pct(30, 10), 100);
  EXPECT_DOUBLE_EQ(pct(-1, 10), 0);
  EXPECT_DOUBLE_EQ(pct(std::numeric_limits<double>::quiet_NaN(), 10), 0);
}

TEST(LaudoFuncoes, TamanhosDeArquivos) {
  struct Caso {
    int64_t bytes;
    const char* texto;
  } casos[] = {
      {0, "0"},           {-10, "0"},         {1, "0 KB"},           {999'999, "1.000 KB"},
      {1'000'000, "1 MB"}, {999'999'999, "1.000 MB"}, {1'000'000'000, "1 GB"}, {2'345'000'000, "2,3 GB"},
  };
  for (auto c : casos) EXPECT_EQ(arquivos(c.bytes), c.texto) << c.bytes;
}

TEST(LaudoFuncoes, RotulosEStatus) {
  EXPECT_EQ(rotulo("ok"), "OK");
  EXPECT_EQ(rotulo("atencao"), "Atenção");
  EXPECT_EQ(rotulo("ruim"), "Defeito");
  EXPECT_EQ(rotulo("info"), "Info");
  EXPECT_EQ(rotulo("OK"), "Info");
  EXPECT_EQ(prioridade(1), "Urgente");
  EXPECT_EQ(prioridade(2), "Recomendado");
  EXPECT_EQ(prioridade(3), "Opcional");
  EXPECT_EQ(prioridade(0), "Opcional");
  EXPECT_EQ(seloEstresse("aprovado"), "ok");
  EXPECT_EQ(seloEstresse("reprovado"), "ruim");
  EXPECT_EQ(seloEstresse("atencao"), "atencao");
  EXPECT_EQ(seloEstresse("nao_testado"), "info");
  EXPECT_TRUE(marcado(1));
  EXPECT_TRUE(marcado(2));
  EXPECT_FALSE(marcado(3));
}

TEST(LaudoFuncoes, CelulasDoMapa) {
  std::vector<std::string> esperado = {"o", "l", "e", "n", "n", "é"};
  EXPECT_EQ(celulas("ole--é"), esperado);
  EXPECT_TRUE(celulas("").empty());
}

TEST(LaudoFuncoes, TemposEUnidades) {
  EXPECT_EQ(ghz(3450), "3,5");
  EXPECT_EQ(ghz(3000), "3");
  EXPECT_DOUBLE_EQ(gb(1536), 1.5);
  EXPECT_EQ(rpm(1234), "1.234");
  EXPECT_EQ(tamanho(512.1), "512 GB");
}
