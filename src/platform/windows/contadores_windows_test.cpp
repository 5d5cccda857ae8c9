// The real counter library and graphics kernel, as far as the machine the
// tests run on has them (under Wine: a pdh with a few counters).
#include "platform/windows/contadores_windows.h"

#include <gtest/gtest.h>

TEST(ContadoresWindows, ConsultaDeVerdade) {
  auto c = win::novosContadores();
  auto q = c->abrirConsulta();
  ASSERT_TRUE(q) << q.error().mensagem;
  auto& consulta = **q;
  EXPECT_FALSE(consulta.adicionarIngles("\\Nenhum Objeto(_Total)\\Nenhum Contador"));
  EXPECT_FALSE(consulta.adicionarLocalizado("\\Nenhum Objeto(_Total)\\Nenhum Contador"));
  auto uso = consulta.adicionarIngles("\\Processor(_Total)\\% Processor Time");
  ASSERT_TRUE(uso);
  EXPECT_TRUE(consulta.coletar());
  EXPECT_TRUE(consulta.coletar());
  if (auto v = consulta.valor(*uso, false)) {
    EXPECT_GE(*v, 0);
    EXPECT_LE(*v, 100);
  }
  EXPECT_FALSE(consulta.valor(0, false));
  consulta.fechar();
  consulta.fechar();
  EXPECT_FALSE(consulta.coletar());
  EXPECT_FALSE(consulta.valor(*uso, false));
}

TEST(ContadoresWindows, AdaptadoresGraficos) {
  auto c = win::novosContadores();
  if (!c->temNucleoGrafico()) GTEST_SKIP() << "sem D3DKMTEnumAdapters2 neste sistema";
  auto n = c->contarAdaptadores();
  if (!n || *n == 0) GTEST_SKIP() << "nenhum adaptador enumerado";
  auto lista = c->listarAdaptadores(*n);
  ASSERT_TRUE(lista);
  EXPECT_LE(lista->size(), *n);
  for (uint32_t a : *lista) {
    if (auto b = c->consultarAdaptador(a, tipoDesempenhoAdaptador, tamanhoDesempenhoAdaptador))
      EXPECT_EQ(b->size(), tamanhoDesempenhoAdaptador);
    c->fecharAdaptador(a);
  }
}
