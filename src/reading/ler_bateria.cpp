// The battery: capacities, wear, cycles, charge.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reading/ler_comum.h"
#include "reading/leituras.h"
#include "reading/wmi_consulta.h"

using namespace std::chrono_literals;
using namespace leitura;

namespace {

struct linhaBateria {
  std::string Name;
  uint16_t EstimatedChargeRemaining = 0;
  static CamposWMI<linhaBateria> camposWMI() {
    return {CAMPO_WMI(linhaBateria, Name), CAMPO_WMI(linhaBateria, EstimatedChargeRemaining)};
  }
};

struct linhaCapacidadeProjetada {
  uint32_t DesignedCapacity = 0;
  static CamposWMI<linhaCapacidadeProjetada> camposWMI() { return {CAMPO_WMI(linhaCapacidadeProjetada, DesignedCapacity)}; }
};

struct linhaCargaCompleta {
  uint32_t FullChargedCapacity = 0;
  static CamposWMI<linhaCargaCompleta> camposWMI() { return {CAMPO_WMI(linhaCargaCompleta, FullChargedCapacity)}; }
};

struct linhaCiclos {
  uint32_t CycleCount = 0;
  static CamposWMI<linhaCiclos> camposWMI() { return {CAMPO_WMI(linhaCiclos, CycleCount)}; }
};

// The first row of a root\wmi battery class, when the query worked.
template <class L>
std::optional<L> primeiraDoWMI(const Plataforma& p, const char* classe) {
  std::vector<L> linhas;
  if (!consultar(p.wmi, wmiRaiz, classe, "", linhas, 20s) || linhas.empty()) return std::nullopt;
  return linhas.front();
}

}  // namespace

void lerBateria(Ficha& f, const Plataforma& p) {
  std::vector<linhaBateria> baterias;
  if (!consultar(p.wmi, cimv2, "Win32_Battery", "", baterias, 20s) || baterias.empty()) return;

  auto b = std::make_shared<Bateria>();
  b->Nome = aparado(baterias.front().Name);
  b->Carga = baterias.front().EstimatedChargeRemaining;
  // These need administrator rights on most computers; without them the figures stay unknown.
  if (auto l = primeiraDoWMI<linhaCapacidadeProjetada>(p, "BatteryStaticData")) b->ProjetadaMWh = l->DesignedCapacity;
  if (auto l = primeiraDoWMI<linhaCargaCompleta>(p, "BatteryFullChargedCapacity")) b->AtualMWh = l->FullChargedCapacity;
  if (auto l = primeiraDoWMI<linhaCiclos>(p, "BatteryCycleCount")) b->Ciclos = l->CycleCount;

  b->Desgaste = -1;
  if (b->ProjetadaMWh > 0 && b->AtualMWh > 0) {
    b->Desgaste = 100 - static_cast<double>(b->AtualMWh) * 100 / static_cast<double>(b->ProjetadaMWh);
    // A new battery often holds more than its design capacity.
    if (b->Desgaste < 0) b->Desgaste = 0;
  }
  f.Bateria = std::move(b);
}
