// Temperatures: ACPI zones, and the run's sensors through their slots.
#include <gtest/gtest.h>

#include <deque>
#include <optional>

#include "reading/ler_sensores.h"
#include "reading/teste/ler.h"

namespace {

using namespace ler_teste;

class SensorFalso : public SensorDoProcessador {
 public:
  explicit SensorFalso(std::deque<std::optional<double>> r) : respostas(std::move(r)) {}
  std::optional<double> lerTemperatura() override {
    ++leituras;
    if (respostas.empty()) return std::nullopt;
    auto r = respostas.front();
    respostas.pop_front();
    return r;
  }
  std::deque<std::optional<double>> respostas;
  int leituras = 0;
};

class PlacaFalsa : public SensoresDaPlaca {
 public:
  std::vector<std::string> nomesDosChips() override { return {"Nuvoton NCT6798D", "ITE IT8792E"}; }
  std::vector<LeituraPlaca> ler() override { return {{"CPU", 48.5}, {"Sistema", 36}}; }
  std::vector<Ventoinha> lerVentoinhas() override { return {{"CPU", 1250, true, false}, {"Bomba", 2800, false, true}}; }
};

class LerTemperaturas : public ::testing::Test {
 protected:
  void TearDown() override {
    definirSensorDoProcessador(nullptr);
    definirSensoresDaPlaca(nullptr);
  }
};

TEST_F(LerTemperaturas, ZonasACPIForaDaFaixaSaem) {
  Ficha f = ler(Maquina().wmi(wmiRaiz, "MSAcpi_ThermalZoneTemperature",
                              json::array({{{"CurrentTemperature", 2732}},    // 0 °C
                                           {{"CurrentTemperature", 3232}},    // 50.05 °C
                                           {{"CurrentTemperature", 3031}},    // 29.95 °C
                                           {{"CurrentTemperature", 3035}},    // 30.35 °C
                                           {{"CurrentTemperature", 3872}},    // 114.05 °C
                                           {{"CurrentTemperature", 3882}},    // 115.05 °C
                                           {{"CurrentTemperature", -1}},      // does not fit
                                           {{"CurrentTemperature", nullptr}},
                                           {{"CurrentTemperature", 4294967295LL}}})),
                {lerTemperaturas});
  ASSERT_EQ(f.TempACPI.size(), 3u);
  EXPECT_NEAR(f.TempACPI[0], 50.05, 1e-9);
  EXPECT_NEAR(f.TempACPI[1], 30.35, 1e-9);
  EXPECT_NEAR(f.TempACPI[2], 114.05, 1e-9);
  // No sensors were opened: those fields keep their "not read" values.
  EXPECT_EQ(f.TempCPU, 0);
  EXPECT_EQ(f.ChipPlaca, "");
  EXPECT_TRUE(f.TempPlaca.empty());
  EXPECT_TRUE(f.Avisos.empty());

  Ficha falha = ler(Maquina().wmi(wmiRaiz, "MSAcpi_ThermalZoneTemperature", {{"erro", "0x8004100C"}}), {lerTemperaturas});
  EXPECT_TRUE(falha.TempACPI.empty());
  EXPECT_TRUE(falha.Avisos.empty());
}

TEST_F(LerTemperaturas, SensoresDoProcessadorEDaPlaca) {
  auto sensor = std::make_shared<SensorFalso>(std::deque<std::optional<double>>{41, std::nullopt, 52});
  definirSensorDoProcessador(sensor);
  definirSensoresDaPlaca(std::make_shared<PlacaFalsa>());
  Ficha f = ler(Maquina(), {lerTemperaturas});
  EXPECT_EQ(sensor->leituras, 3);
  EXPECT_DOUBLE_EQ(f.TempCPU, 46.5);  // the failed reading does not count
  EXPECT_EQ(f.ChipPlaca, "Nuvoton NCT6798D + ITE IT8792E");
  ASSERT_EQ(f.TempPlaca.size(), 2u);
  EXPECT_EQ(f.TempPlaca[0].Nome, "CPU");
  EXPECT_DOUBLE_EQ(f.TempPlaca[0].C, 48.5);
  ASSERT_EQ(f.Ventoinhas.size(), 2u);
  EXPECT_EQ(f.Ventoinhas[1].RPM, 2800);
  EXPECT_TRUE(f.Ventoinhas[1].Bomba);
  EXPECT_TRUE(f.TempACPI.empty());
}

TEST_F(LerTemperaturas, SensorQueNuncaLeDeixaZero) {
  definirSensorDoProcessador(
      std::make_shared<SensorFalso>(std::deque<std::optional<double>>{std::nullopt, std::nan(""), std::nullopt}));
  Ficha f = ler(Maquina(), {lerTemperaturas});
  EXPECT_EQ(f.TempCPU, 0);

  // Emptying the slot turns the source off.
  definirSensorDoProcessador(nullptr);
  EXPECT_FALSE(sensorDoProcessador());
}

}  // namespace
