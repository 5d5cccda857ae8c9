// The two disk steps of the collection, as the step table has them, on the
// sample computers, checked in the record's data-file form; and on the
// computer this build runs on.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "reading/coletar.h"
#include "reading/discos.h"
#include "reading/teste/discos.h"
#include "record/ficha_json.h"
#include "reading/smart.h"
#include "dialogo/dialogo.h"
#include "dialogo/teste/console.h"

using nlohmann::json;

namespace {

class DiscosAmostras : public ::testing::Test {
 protected:
  void SetUp() override {
    console_ = std::make_shared<ConsoleFalso>();
    usarConsole(console_);
    iniciarConsole();
  }
  void TearDown() override { usarConsole(nullptr); }

  // The disk steps of the real table, in its order, and the record as the
  // data file holds it.
  static json coletarDiscos(const Plataforma& p) {
    std::vector<PassoLeitura> passos;
    for (const auto& passo : passosDeLeitura())
      if (passo.rotulo == "Discos e partições" || passo.rotulo == "Saúde dos discos (SMART)") passos.push_back(passo);
    EXPECT_EQ(passos.size(), 2u);
    EXPECT_EQ(passos[0].rotulo, "Discos e partições");
    return json::parse(fichaParaJSON(coletar(p, passos)));
  }

  std::shared_ptr<ConsoleFalso> console_;
};

TEST_F(DiscosAmostras, NotebookNVMe) {
  auto m = discos_teste::amostra("notebook-nvme-win11.json");
  json f = coletarDiscos(m.plataforma);
  EXPECT_TRUE(f["Avisos"].is_null()) << f["Avisos"];
  ASSERT_EQ(f["Discos"].size(), 2u);
  const json& d = f["Discos"][0];
  EXPECT_EQ(d["Modelo"], "WDC PC SN530 SDBPNPZ-512G-1014");
  EXPECT_EQ(d["Barramento"], "NVMe");
  EXPECT_EQ(d["SSD"], true);
  EXPECT_EQ(d["Windows"], true);
  const json& s = d["Saude"];
  EXPECT_EQ(s["Fontes"], json({"SMART", "NVMe", "Windows"}));
  EXPECT_EQ(s["Temperatura"], 37);  // 310 K in the log
  EXPECT_EQ(s["Desgaste"], 3);
  EXPECT_EQ(s["ReservaDisp"], 100);
  EXPECT_EQ(s["HorasLigado"], 3120);
  EXPECT_NEAR(s["TBGravados"].get<double>(), 11.008, 1e-9);
  EXPECT_EQ(s["AvisoCritico"], 0);
  EXPECT_EQ(f["Discos"][1]["Barramento"], "USB");
  EXPECT_EQ(f["Discos"][1]["Externo"], true);
  EXPECT_TRUE(f["Discos"][1]["Saude"]["Fontes"].is_null());
  ASSERT_EQ(f["Volumes"].size(), 2u);
  EXPECT_EQ(f["Volumes"][0]["Letra"], "C:");
  EXPECT_EQ(f["Volumes"][0]["EhWindows"], true);
  EXPECT_EQ(f["Volumes"][1]["Disco"], 1);
  EXPECT_EQ(f["Volumes"][1]["Removivel"], true);
}

TEST_F(DiscosAmostras, DesktopHDWindows7) {
  auto m = discos_teste::amostra("desktop-hd-win7.json");
  json f = coletarDiscos(m.plataforma);
  EXPECT_TRUE(f["Avisos"].is_null()) << f["Avisos"];
  ASSERT_EQ(f["Discos"].size(), 3u);
  const json& hd = f["Discos"][0];
  EXPECT_EQ(hd["Barramento"], "SATA");
  EXPECT_EQ(hd["SSD"], false);
  EXPECT_EQ(hd["TipoSabido"], true);
  EXPECT_EQ(hd["Windows"], true);
  // No storage namespace on Windows 7: SMART only.
  EXPECT_EQ(hd["Saude"]["Fontes"], json({"SMART", "SMART"}));
  EXPECT_EQ(hd["Saude"]["Realocados"], 8);
  EXPECT_EQ(hd["Saude"]["Pendentes"], 2);
  EXPECT_EQ(hd["Saude"]["Incorrigiveis"], 3);
  EXPECT_EQ(hd["Saude"]["HorasLigado"], 28406);
  EXPECT_EQ(hd["Saude"]["Temperatura"], 41);
  EXPECT_EQ(hd["Saude"]["TBGravados"], -1.0);  // 241 of a hard disk is not read
  // The card reader with no card is a disk of size 0 and no volume.
  EXPECT_EQ(f["Discos"][1]["TamanhoGB"], 0.0);
  EXPECT_EQ(f["Discos"][1]["Barramento"], "USB");
  ASSERT_EQ(f["Volumes"].size(), 3u);
  EXPECT_EQ(f["Volumes"][1]["Letra"], "D:");
  EXPECT_EQ(f["Volumes"][1]["Disco"], 0);
  EXPECT_EQ(f["Volumes"][2]["Letra"], "E:");
  EXPECT_EQ(f["Volumes"][2]["Disco"], 2);
}

TEST_F(DiscosAmostras, GamerTresDiscos) {
  auto m = discos_teste::amostra("gamer-superio.json");
  json f = coletarDiscos(m.plataforma);
  ASSERT_EQ(f["Discos"].size(), 4u);
  const json& nvme = f["Discos"][0]["Saude"];
  EXPECT_EQ(nvme["Temperatura"], 45);
  EXPECT_NEAR(nvme["TBGravados"].get<double>(), 17.92, 1e-9);
  const json& sa400 = f["Discos"][1];
  EXPECT_EQ(sa400["SSD"], true);
  EXPECT_EQ(sa400["Saude"]["Desgaste"], 8);
  EXPECT_NEAR(sa400["Saude"]["TBGravados"].get<double>(), 18650 * 1073741824.0 / 1e12, 1e-9);  // Kingston: 2^30 units
  EXPECT_EQ(sa400["Saude"]["Fontes"], json({"SMART", "SMART", "Windows"}));
  const json& hd = f["Discos"][2];
  EXPECT_EQ(hd["SSD"], false);
  EXPECT_EQ(hd["Saude"]["Desgaste"], -1);
  EXPECT_EQ(hd["Saude"]["HorasLigado"], 14502);
  EXPECT_EQ(f["Discos"][3]["Externo"], true);
  ASSERT_EQ(f["Volumes"].size(), 4u);
  EXPECT_EQ(f["Volumes"][2]["Disco"], 2);
}

// The Kingston A400: wear from the life left in 231's raw value, writes
// from 241 in GiB, never from its erase count in 246.
TEST_F(DiscosAmostras, DesktopKingstonA400) {
  auto m = discos_teste::amostra("desktop-ssd-a400.json");
  json f = coletarDiscos(m.plataforma);
  EXPECT_TRUE(f["Avisos"].is_null()) << f["Avisos"];
  const json& d = f["Discos"][0];
  EXPECT_EQ(d["Modelo"], "KINGSTON SA400S37120G");
  EXPECT_EQ(d["SSD"], true);
  EXPECT_EQ(d["Windows"], true);
  EXPECT_EQ(d["Saude"]["Desgaste"], 14);
  EXPECT_NEAR(d["Saude"]["TBGravados"].get<double>(), 6.01, 0.005);
  EXPECT_EQ(d["Saude"]["HorasLigado"], 3120);
  EXPECT_EQ(d["Saude"]["Temperatura"], 33);
}

TEST_F(DiscosAmostras, WMIQuebrado) {
  auto m = discos_teste::amostra("wmi-falhando.json");
  // The file's queries that never answer would hold the test for their
  // limits; released, they fail at once, as after the limit.
  m.computador->liberarEsperas();
  json f = coletarDiscos(m.plataforma);
  ASSERT_EQ(f["Avisos"].size(), 2u) << f["Avisos"];
  EXPECT_TRUE(f["Avisos"][0].get<std::string>().starts_with("Não li os discos: ")) << f["Avisos"];
  EXPECT_TRUE(f["Avisos"][1].get<std::string>().starts_with("Não li as partições: ")) << f["Avisos"];
  EXPECT_TRUE(f["Discos"].is_null());
  ASSERT_EQ(f["Volumes"].size(), 1u);  // the row delivered before the error
  EXPECT_EQ(f["Volumes"][0]["EhWindows"], true);
  EXPECT_EQ(f["Volumes"][0]["Disco"], -1);
}

// The real computer of the Windows build (under Wine, its emulated drives):
// the steps list its disks and volumes and nothing crashes.
TEST_F(DiscosAmostras, ComputadorDestaMaquina) {
  if (aceitaMaquinaSimulada()) GTEST_SKIP() << "só no Windows: aqui o computador é simulado";
  auto p = plataformaDoComputador("", false);
  ASSERT_TRUE(p.has_value()) << p.error().mensagem;
  json f = coletarDiscos(*p);
  EXPECT_FALSE(f["Discos"].is_null()) << f.dump(1);
  EXPECT_FALSE(f["Volumes"].is_null()) << f.dump(1);
  for (const auto& v : f["Volumes"]) {
    EXPECT_EQ(v["Letra"].get<std::string>().size(), 2u) << v;
    EXPECT_GT(v["TotalGB"].get<double>(), 0) << v;
  }
  bool algumWindows = false;
  for (const auto& v : f["Volumes"]) algumWindows = algumWindows || v["EhWindows"].get<bool>();
  EXPECT_TRUE(algumWindows) << f["Volumes"];
}

}  // namespace
