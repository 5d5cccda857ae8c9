#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "base/arquivos.h"
#include "base/linha_comando.h"
#include "platform/plataforma.h"
#include "platform/simulated/computador.h"

TEST(PlataformaHost, ComputadorEmbutidoOuArquivo) {
  EXPECT_TRUE(aceitaMaquinaSimulada());
  auto p = plataformaDoComputador("", false);
  ASSERT_TRUE(p.has_value()) << p.error().mensagem;
  ASSERT_TRUE(p->console && p->sistema && p->programas && p->wmi && p->falhas);
  // The embedded sample: the notebook, run as administrator (as after the
  // elevated relaunch), so a demo goes straight through.
  auto r = p->wmi->consultar("root\\cimv2", "SELECT Manufacturer, Model FROM Win32_ComputerSystem ");
  ASSERT_EQ(r.linhas.size(), 1u);
  EXPECT_EQ(std::get<std::string>(*r.linhas[0].achar("Manufacturer")), "LENOVO");
  EXPECT_TRUE(p->sistema->elevado());
  EXPECT_EQ(p->sistema->nomeMaquina(), "NOTE-ANA");
  // The program runs from the host's folder for real.
  char buf[4096];
  auto n = readlink("/proc/self/exe", buf, sizeof buf);
  ASSERT_GT(n, 0);
  EXPECT_EQ(p->sistema->caminhoDoPrograma(), std::string(buf, static_cast<std::size_t>(n)));

  auto elevado = plataformaDoComputador("", true);
  ASSERT_TRUE(elevado.has_value());
  EXPECT_TRUE(elevado->sistema->elevado());

  auto ruim = plataformaDoComputador("/nao/existe/computador.json", false);
  ASSERT_FALSE(ruim.has_value());
  EXPECT_NE(ruim.error().mensagem.find("/nao/existe/computador.json"), std::string::npos);
}

TEST(PlataformaHost, ElevacaoAceitaIniciaOutroProcessoNoMesmoComputador) {
  auto c = ComputadorSimulado::carregar(R"({"elevacao": "aceita", "nomeMaquina": "NOTE-ANA"})", {});
  ASSERT_TRUE(c.has_value());
  auto saida = fs::path((*c)->sandbox()) / "argumentos.txt";
  // The "program" started elevated writes down the arguments it was given.
  std::string script = "printf '%s\\n' \"$@\" > '" + textoDoCaminho(saida) + ".tmp' && mv '" + textoDoCaminho(saida) +
                       ".tmp' '" + textoDoCaminho(saida) + "'";
  ASSERT_TRUE((*c)->iniciarElevado("/bin/sh", juntarArgumentos({"-c", script, "zelk", "-auto", "-maquina", "velho.json"}), "."));
  std::string texto;
  for (int i = 0; i < 500 && !fs::exists(saida); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  auto lido = lerArquivo(saida);
  ASSERT_TRUE(lido) << "o processo elevado não rodou";
  EXPECT_EQ(*lido, "-auto\n-maquina\n" + textoDoCaminho(fs::path((*c)->sandbox()) / "computador-elevado.json") + "\n");

  // The second process finds the same computer and sandbox, now elevated.
  OpcoesComputador op;
  op.relancadoElevado = true;
  auto filho = ComputadorSimulado::carregarArquivo(textoDoCaminho(fs::path((*c)->sandbox()) / "computador-elevado.json"), op);
  ASSERT_TRUE(filho.has_value()) << filho.error().mensagem;
  EXPECT_TRUE((*filho)->elevado());
  EXPECT_EQ((*filho)->sandbox(), (*c)->sandbox());
  EXPECT_EQ((*filho)->nomeMaquina(), "NOTE-ANA");
}
