// The battery: wear from the two capacities, and the silences of each query.
#include <gtest/gtest.h>

#include "reading/teste/ler.h"

namespace {

using namespace ler_teste;

json bateria() { return json::array({{{"Name", " L20C3PF0 "}, {"EstimatedChargeRemaining", 87}}}); }

struct CasoDesgaste {
  const char* nome;
  json projetada, atual;
  int64_t projetadaMWh, atualMWh;
  double desgaste;
};

TEST(LerBateria, Desgaste) {
  const CasoDesgaste casos[] = {
      {"gasta", json::array({{{"DesignedCapacity", 45000}}}), json::array({{{"FullChargedCapacity", 38250}}}), 45000,
       38250, 15},
      {"nova segura mais que o projeto", json::array({{{"DesignedCapacity", 50000}}}),
       json::array({{{"FullChargedCapacity", 52000}}}), 50000, 52000, 0},
      {"carga completa 0", json::array({{{"DesignedCapacity", 50000}}}), json::array({{{"FullChargedCapacity", 0}}}),
       50000, 0, -1},
      {"projeto 0", json::array({{{"DesignedCapacity", 0}}}), json::array({{{"FullChargedCapacity", 40000}}}), 0, 40000,
       -1},
      {"sem permissão", json{{"erro", "0x80041003"}}, json{{"erro", "0x80041003"}}, 0, 0, -1},
      {"classes vazias", json::array(), json::array(), 0, 0, -1},
      {"capacidade negativa", json::array({{{"DesignedCapacity", -5}}}), json::array({{{"FullChargedCapacity", 100}}}),
       0, 100, -1},
  };
  for (const auto& c : casos) {
    Ficha f = ler(Maquina()
                      .cim("Win32_Battery", bateria())
                      .wmi(wmiRaiz, "BatteryStaticData", c.projetada)
                      .wmi(wmiRaiz, "BatteryFullChargedCapacity", c.atual)
                      .wmi(wmiRaiz, "BatteryCycleCount", json::array({{{"CycleCount", 214}}})),
                  {lerBateria});
    ASSERT_TRUE(f.Bateria) << c.nome;
    EXPECT_EQ(f.Bateria->Nome, "L20C3PF0") << c.nome;
    EXPECT_EQ(f.Bateria->Carga, 87) << c.nome;
    EXPECT_EQ(f.Bateria->Ciclos, 214) << c.nome;
    EXPECT_EQ(f.Bateria->ProjetadaMWh, c.projetadaMWh) << c.nome;
    EXPECT_EQ(f.Bateria->AtualMWh, c.atualMWh) << c.nome;
    EXPECT_DOUBLE_EQ(f.Bateria->Desgaste, c.desgaste) << c.nome;
    EXPECT_TRUE(f.Avisos.empty()) << c.nome;
  }
}

TEST(LerBateria, SemBateriaFicaVazia) {
  const std::pair<const char*, json> casos[] = {
      {"sem linhas", json::array()},
      {"classe falhando", json{{"erro", "0x80041010"}}},
      {"linhas e erro", json{{"linhas", bateria()}, {"erro", "0x80041010"}}},
  };
  for (const auto& [nome, baterias] : casos) {
    Ficha f = ler(Maquina()
                      .cim("Win32_Battery", baterias)
                      .wmi(wmiRaiz, "BatteryStaticData", json::array({{{"DesignedCapacity", 45000}}})),
                  {lerBateria});
    EXPECT_FALSE(f.Bateria) << nome;
    EXPECT_TRUE(f.Avisos.empty()) << nome;
  }
}

}  // namespace
