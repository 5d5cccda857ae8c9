// The gaming-desktop sample's emulated Ryzen and NCT6798D, read the way the run does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "base/arquivos.h"
#include "platform/simulated/computador.h"
#include "platform/simulated/hardware_simulado.h"
#include "platform/simulated/pawnio_simulado.h"
#include "platform/simulated/registro_simulado.h"
#include "sensors/pawnio.h"
#include "sensors/pawnio_abertura.h"
#include "sensors/pawnio_temperatura.h"

namespace {

fs::path amostra(const std::string& nome) {
  if (const char* f = std::getenv("ZR_FONTE")) return caminho(f) / "testdata" / "computadores" / nome;
  return caminho(__FILE__).parent_path() / ".." / ".." / "testdata" / "computadores" / nome;
}

TEST(AmostraGamer, SensoresAbertosComOHardwareDoArquivo) {
  const auto arquivo = amostra("gamer-superio.json");
  auto c = ComputadorSimulado::carregarArquivo(textoDoCaminho(arquivo), {});
  ASSERT_TRUE(c) << c.error().mensagem;
  auto texto = lerArquivo(arquivo);
  ASSERT_TRUE(texto);
  auto raiz = nlohmann::ordered_json::parse(*texto);
  auto hw = simulado::hardwareSimulado(raiz["hardware"]);
  ASSERT_TRUE(hw) << hw.error().mensagem;

  Plataforma p;
  p.wmi = *c;
  p.acessoHardware = (*hw)->acesso();
  CarregadorModulo carregar = [h = *hw](TipoModulo t) -> Resultado<std::unique_ptr<Modulo>> { return h->modulo(t); };
  auto a = aberturaDosSensores(p.wmi, p.acessoHardware);

  auto cpu = a.processador(carregar);
  ASSERT_TRUE(cpu) << cpu.error().mensagem;
  EXPECT_EQ(cpu->sensor->lerTemperatura(), std::optional<double>(46));

  auto placa = a.placa(carregar, "ASUSTeK COMPUTER INC.");
  ASSERT_TRUE(placa) << placa.error().mensagem;
  EXPECT_EQ(placa->sensores->nomesDosChips(), std::vector<std::string>{"Nuvoton NCT6798D"});
  auto t = placa->sensores->ler();
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0].Nome, "Placa-mãe (SYSTIN)");
  EXPECT_EQ(t[0].C, 31);
  auto v = placa->sensores->lerVentoinhas();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[1].RPM, 1150);
  EXPECT_TRUE(v[1].CPU);

  cpu->fechar();
  placa->fechar();
  EXPECT_EQ(cpu->sensor->lerTemperatura(), std::nullopt);
  EXPECT_TRUE(placa->sensores->ler().empty());
}

// The whole preparation on the elevated gaming desktop: PawnIO installed for
// the run, both sensors opened through the simulated device.
TEST(AmostraGamer, PreparacaoCompleta) {
  const auto arquivo = textoDoCaminho(amostra("gamer-superio.json"));
  OpcoesComputador op;
  op.relancadoElevado = true;
  auto c = ComputadorSimulado::carregarArquivo(arquivo, op);
  ASSERT_TRUE(c) << c.error().mensagem;
  Plataforma p;
  p.wmi = *c;
  p.sistema = *c;
  p.programas = *c;
  p.registro = registroSimulado(*c);
  auto pw = pawnioDoComputador(*c, p.registro);
  ASSERT_TRUE(pw) << pw.error().mensagem;
  p.pawnio = *pw;
  ASSERT_TRUE((*pw)->hardware());
  p.acessoHardware = (*pw)->hardware()->acesso();

  FacilidadesPawnIO f = facilidadesPawnIO(p);
  f.dados = DadosPawnIO{"MZ instalador", "intel", "amd17", "amd10", "lpc"};
  Temperatura t;
  t.pausa = [](std::chrono::milliseconds) {};
  EXPECT_EQ(t.preparar(f, p.wmi, aberturaDosSensores(p.wmi, p.acessoHardware)),
            "processador 46 °C · placa-mãe pelo Nuvoton NCT6798D (5 sensores)");
  t.limpar();
}

}  // namespace
