/*
 * Checks the chipset step at two levels. The first group builds a record by hand, as the earlier
 * steps would have left it, runs lerChipset on a fake machine and looks at the record and at the
 * queries that machine received. The second runs the whole collection on sample computers and
 * reads the fake console, which shows where the step stands among the others. Both rely on the
 * portable flag, the models and the memory modules being filled in before the step runs.
 */
#include "reading/ler_chipset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "knowledge/chipset.h"
#include "reading/coletar.h"
#include "reading/teste/discos.h"
#include "reading/teste/ler.h"
#include "dialogo/dialogo.h"
#include "dialogo/teste/console.h"

using ler_teste::json;
using ler_teste::Maquina;
using ler_teste::plataformaDe;

namespace {

// The step on a record whose earlier steps already ran.
class LerChipset : public ::testing::Test {
 protected:
  // Each pair is a module's size in GB and whether it is soldered. The fixed computer model holds
  // no chipset code, so a match can come only from the board text or the device list.
  static Ficha ficha(bool notebook, std::string placa, std::vector<std::pair<double, bool>> pentes) {
    Ficha f;
    f.Computador.Notebook = notebook;
    f.Computador.Modelo = "Modelo 1000";
    f.Placa.Modelo = std::move(placa);
    for (auto [gb, soldada] : pentes) {
      Pente p;
      p.GB = gb;
      p.Soldada = soldada;
      f.Memoria.Pentes.push_back(p);
    }
    return f;
  }
  // The condition comes from the same constant the step uses, so this reply follows any change to
  // it; the literal text of the query is checked in the first test.
  static Maquina comDispositivos(json entrada) {
    Maquina m;
    m.cim(std::string("Win32_PnPEntity ") + condicaoDispositivosChipset, std::move(entrada));
    return m;
  }
};

TEST_F(LerChipset, DesktopPelaListaDeDispositivos) {
  // The row with a null name lies before the useful one, so the search has to get past it to reach
  // H310.
  auto c = comDispositivos(json::array({{{"Name", "PCI Express Root Port"}},
                                        {{"Name", nullptr}},
                                        {{"Name", "Intel(R) H310 Chipset LPC Controller - A303"}}}))
               .computador();
  // "PRIME" names no chipset, which forces the search on to the devices. The soldered 8 GB module
  // must not be counted on a desktop.
  Ficha f = ficha(false, "PRIME", {{8, true}, {8, false}});
  lerChipset(f, plataformaDe(c));
  ASSERT_TRUE(f.Chipset);
  EXPECT_EQ(f.Chipset->Nome, "H310");
  EXPECT_EQ(f.Chipset->Soquete, "LGA1151 v2");
  EXPECT_EQ(f.Memoria.SoldadaGB, 0);  // counted on portables only
  EXPECT_TRUE(f.Avisos.empty());
  ASSERT_EQ(c->consultasWMI().size(), 1u);
  EXPECT_EQ(c->consultasWMI()[0].ns, "root\\cimv2");
  EXPECT_EQ(c->consultasWMI()[0].wql,
            "SELECT Name FROM Win32_PnPEntity WHERE Name LIKE '%LPC%' OR Name LIKE '%eSPI%' OR Name LIKE '%Chipset%'");
}

TEST_F(LerChipset, ConsultaQueFalhaDeixaOsModelos) {
  Ficha f = ficha(false, "B450M DS3H", {});
  lerChipset(f, plataformaDe(comDispositivos({{"erro", "0x80041010"}}).computador()));
  ASSERT_TRUE(f.Chipset);
  EXPECT_EQ(f.Chipset->Nome, "B450");
  EXPECT_TRUE(f.Avisos.empty());  // the step stays silent about the device list
}

TEST_F(LerChipset, DesktopSemCodigoFicaSemChipset) {
  Ficha f = ficha(false, "POS-MIH61CF", {});
  lerChipset(f, plataformaDe(comDispositivos(json::array({{{"Name", "Standard LPC bridge"}}})).computador()));
  EXPECT_FALSE(f.Chipset);
}

// The board and the device would each give a chipset, so only the portable flag keeps it empty.
// The sum takes 4 + 2 and leaves out the 8 GB module, and the device query is not even sent.
TEST_F(LerChipset, PortatilSomaAsSoldadasESemChipset) {
  auto c = comDispositivos(json::array({{{"Name", "Intel(R) H310 Chipset LPC Controller"}}})).computador();
  Ficha f = ficha(true, "B450M", {{4, true}, {8, false}, {2, true}});
  lerChipset(f, plataformaDe(c));
  EXPECT_FALSE(f.Chipset);
  EXPECT_EQ(f.Memoria.SoldadaGB, 6);
  EXPECT_TRUE(c->consultasWMI().empty());
}

// The whole collection on the sample computers, with the step at its place.
class ColetarChipset : public ::testing::Test {
 protected:
  void SetUp() override {
    console_ = std::make_shared<ConsoleFalso>();
    usarConsole(console_);
    iniciarConsole();
  }
  // The console is state outside the fixture, so it is given back after the test and does not
  // reach the next one.
  void TearDown() override { usarConsole(nullptr); }
  std::shared_ptr<ConsoleFalso> console_;
};

TEST_F(ColetarChipset, Amostras) {
  struct Caso {
    std::string arquivo, chipset;
    double soldadaGB;
  };
  const std::vector<Caso> casos{
      {"gamer-superio.json", "B550", 0},        // from "TUF GAMING B550M-PLUS (WI-FI)"
      {"desktop-hd-win7.json", "H61", 0},       // board "POS-MIH61CF" names none; the LPC device does
      {"notebook-nvme-win11.json", "", 4},      // the "Onboard" 4 GB module
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.arquivo);
    auto m = discos_teste::amostra(c.arquivo);
    Ficha f = coletar(m.plataforma);
    EXPECT_EQ(f.Chipset ? f.Chipset->Nome : "", c.chipset);
    EXPECT_EQ(f.Memoria.SoldadaGB, c.soldadaGB);
    for (const auto& a : f.Avisos) EXPECT_EQ(a.find("Chipset"), std::string::npos) << a;
  }
  // The step's line stands between the board's and the video's.
  std::string s = console_->saida();
  // The output holds the runs of all the samples; find() stops at the first match of each label.
  auto placa = s.find("  Placa-mãe e BIOS"), chipset = s.find("  Chipset "), video = s.find("  Vídeo");
  ASSERT_NE(chipset, std::string::npos) << s;
  EXPECT_LT(placa, chipset);
  EXPECT_LT(chipset, video);
}

}  // namespace
