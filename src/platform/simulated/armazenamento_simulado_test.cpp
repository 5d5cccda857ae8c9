// The simulated drives answer the property queries as a Windows driver
// would, from the bytes of the query, and refuse what a driver refuses.
#include "platform/simulated/armazenamento_simulado.h"

#include <gtest/gtest.h>

namespace az = armazenamento;

namespace {

std::shared_ptr<Armazenamento> discos() {
  auto c = ComputadorSimulado::carregar(R"({"discos": [
      {"numero": 0, "barramento": 17, "penalidadeBusca": false, "tamanhoBytes": 512110190592,
       "nvmeLog": "0036016400030000"},
      {"numero": 2, "barramento": 11, "penalidadeBusca": true},
      {"numero": 3}]})",
                                        {});
  EXPECT_TRUE(c.has_value()) << (c ? "" : c.error().mensagem);
  return armazenamentoSimulado(c ? *c : nullptr);
}

std::unique_ptr<DiscoAberto> abrir(Armazenamento& a, int n) {
  auto d = a.abrirDisco(n);
  EXPECT_TRUE(d.has_value()) << (d ? "" : d.error().mensagem);
  return d ? std::move(*d) : nullptr;
}

TEST(ArmazenamentoSimulado, DescritoresDeBarramentoEPenalidade) {
  auto a = discos();
  auto d0 = abrir(*a, 0), d2 = abrir(*a, 2), d3 = abrir(*a, 3);
  ASSERT_TRUE(d0 && d2 && d3);

  auto r = d0->consultaPropriedade(az::consultaPadraoDe(az::propriedadeDispositivo), 1024);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->size(), 40u);
  EXPECT_EQ(az::le32(*r, 28), 17u);
  // A smaller buffer gets what fits, as drivers fill it.
  r = d2->consultaPropriedade(az::consultaPadraoDe(az::propriedadeDispositivo), 30);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->size(), 30u);
  EXPECT_FALSE(d2->consultaPropriedade(az::consultaPadraoDe(az::propriedadeDispositivo), 4).has_value());

  r = d2->consultaPropriedade(az::consultaPadraoDe(az::propriedadePenalidadeBusca), 64);
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->size(), 12u);
  EXPECT_EQ((*r)[8], 1);

  // A drive that lacks an answer refuses the query.
  auto recusa = d3->consultaPropriedade(az::consultaPadraoDe(az::propriedadeDispositivo), 1024);
  ASSERT_FALSE(recusa.has_value());
  EXPECT_EQ(recusa.error().mensagem, "o disco 3 recusou a consulta: Não há suporte para a solicitação.");
  EXPECT_FALSE(d3->tamanho().has_value());
  EXPECT_EQ(d0->tamanho().value_or(0), 512110190592u);

  auto ausente = a->abrirDisco(1);
  ASSERT_FALSE(ausente.has_value());
  EXPECT_EQ(ausente.error().codigoSistema, 2);
  EXPECT_EQ(ausente.error().mensagem,
            "não consegui abrir o disco 1: O sistema não pode encontrar o arquivo especificado.");
}

TEST(ArmazenamentoSimulado, LogDoNVMeSoParaAConsultaCerta) {
  auto a = discos();
  auto d0 = abrir(*a, 0), d2 = abrir(*a, 2);
  ASSERT_TRUE(d0 && d2);
  auto q = az::consultaLogNVMe(az::logSaudeNVMe, az::tamanhoLogNVMe);
  auto r = d0->consultaPropriedade(q, q.size());
  ASSERT_TRUE(r.has_value()) << r.error().mensagem;
  // Descriptor, the protocol data with the length the drive has, the page.
  ASSERT_EQ(r->size(), 48u + 8u);
  EXPECT_EQ(az::le32(*r, 8), az::protocoloNVMe);
  EXPECT_EQ(az::le32(*r, 24), 40u);
  EXPECT_EQ(az::le32(*r, 28), 8u);
  EXPECT_EQ((*r)[49], 0x36);

  EXPECT_EQ(d2->consultaPropriedade(q, q.size()).error().codigoSistema, 50);  // not an NVMe drive
  EXPECT_EQ(d0->consultaPropriedade(q, 100).error().codigoSistema, 122);      // no room for the page

  auto outra = q;
  az::gravarLE32(outra, 8, 2);  // ATA, not NVMe
  EXPECT_EQ(d0->consultaPropriedade(outra, q.size()).error().codigoSistema, 87);
  outra = q;
  az::gravarLE32(outra, 16, 3);  // another log page
  EXPECT_EQ(d0->consultaPropriedade(outra, q.size()).error().codigoSistema, 50);
  outra = q;
  az::gravarLE32(outra, 4, 1);  // "exists" query
  EXPECT_EQ(d0->consultaPropriedade(outra, q.size()).error().codigoSistema, 87);
  EXPECT_EQ(d0->consultaPropriedade(std::span(q).first(20), q.size()).error().codigoSistema, 87);
  EXPECT_EQ(d0->consultaPropriedade(std::span(q).first(3), q.size()).error().codigoSistema, 87);
}

}  // namespace
