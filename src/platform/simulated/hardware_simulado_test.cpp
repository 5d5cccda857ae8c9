#include "platform/simulated/hardware_simulado.h"

#include <gtest/gtest.h>

#include <future>

namespace {

using json = nlohmann::ordered_json;
using namespace std::chrono_literals;
using namespace simulado;

TEST(HardwareSimulado, SecaoDanificadaDizOnde) {
  struct Caso {
    const char* secao;
    const char* erro;
  } casos[] = {
      {R"([])", "hardware: esperava um objeto"},
      {R"({"processadores": 0})", "hardware → processadores: precisa ser pelo menos 1"},
      {R"({"processador": {"msr": {"1B1": "xyz"}}})", "hardware → processador → msr → 1B1: \"xyz\" não é um número hexadecimal"},
      {R"({"superio": [{"porta": "2E"}]})",
       "hardware → superio → 1 → familia: esperava \"nuvoton-bancos\", \"nuvoton-paginas\" ou \"ite\""},
      {R"({"superio": [{"familia": "ite", "porta": "2F"}]})", "hardware → superio → 1 → porta: esperava \"2E\" ou \"4E\""},
      {R"({"superio": [{"familia": "ite", "registros": {"100": 1}}]})",
       "hardware → superio → 1 → registros: registro 100 fora da faixa"},
      {R"({"superio": [{"familia": "ite", "registros": {"29": -129}}]})",
       "hardware → superio → 1 → registros → 29: -129 não cabe num byte"},
      {R"({"superio": [{"familia": "ite", "registros": {"29": 256}}]})",
       "hardware → superio → 1 → registros → 29: 256 passa de 255"},
      {R"({"funcoesComFalha": [1]})", "hardware → funcoesComFalha: esperava textos"},
  };
  for (const auto& c : casos) {
    auto h = hardwareSimulado(json::parse(c.secao));
    ASSERT_FALSE(h) << c.secao;
    EXPECT_EQ(h.error().mensagem, c.erro);
  }
}

TEST(HardwareSimulado, ModuloSoConheceAsSuasFuncoesEFalhaComoODriver) {
  auto h = hardwareSimulado(json::parse(R"({"processador": {"smn": {"59800": "2E800000"}}})"));
  ASSERT_TRUE(h);
  auto amd = (*h)->modulo(TipoModulo::amd17);
  std::vector<uint64_t> e{0x59800};
  auto r = amd->executar("ioctl_read_smn", e, 1);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, std::vector<uint64_t>{0x2E800000});
  EXPECT_EQ(amd->executar("ioctl_read_smn", e, 2).error().mensagem, "resposta curta");
  EXPECT_FALSE(amd->executar("ioctl_read_msr", e, 1));
  EXPECT_FALSE((*h)->modulo(TipoModulo::intel)->executar("ioctl_read_smn", e, 1));
  std::vector<uint64_t> outro{0x59804};
  EXPECT_FALSE(amd->executar("ioctl_read_smn", outro, 1));
  amd->fechar();
  EXPECT_FALSE(amd->executar("ioctl_read_smn", e, 1));
}

TEST(HardwareSimulado, AfinidadeRecusadaForaDosProcessadoresETravaOcupada) {
  auto h = hardwareSimulado(json::parse(R"({"processadores": 4})"));
  ASSERT_TRUE(h);
  auto a = (*h)->acesso();
  EXPECT_EQ(a->processadoresLogicos(), 4);
  EXPECT_EQ(a->fixarNoProcessador(4), std::nullopt);
  EXPECT_EQ(a->fixarNoProcessador(64), std::nullopt);
  auto antes = a->fixarNoProcessador(2);
  ASSERT_TRUE(antes);
  EXPECT_EQ(processadorDaThread(), 2);
  a->restaurarAfinidade(*antes);

  // The mutex keeps another thread out until released; its owner may take it again.
  ASSERT_TRUE(a->pegarTravaISA(0ms));
  EXPECT_TRUE(a->pegarTravaISA(0ms));
  EXPECT_FALSE(std::async(std::launch::async, [&] { return a->pegarTravaISA(1ms); }).get());
  a->soltarTravaISA();
  a->soltarTravaISA();
  EXPECT_TRUE(std::async(std::launch::async, [&] {
                bool ok = a->pegarTravaISA(0ms);
                if (ok) a->soltarTravaISA();
                return ok;
              }).get());

  auto ocupada = hardwareSimulado(json::parse(R"({"travaOcupada": true})"));
  ASSERT_TRUE(ocupada);
  EXPECT_FALSE((*ocupada)->acesso()->pegarTravaISA(10ms));
}

}  // namespace
