// Temperatures: the run's processor and motherboard sensors, and the ACPI
// thermal zones that Windows reports on its own.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "base/texto.h"
#include "reading/ler_comum.h"
#include "reading/ler_sensores.h"
#include "reading/leituras.h"
#include "reading/wmi_consulta.h"

using namespace std::chrono_literals;
using namespace leitura;

namespace {

struct linhaZonaTermica {
  uint32_t CurrentTemperature = 0;  // tenths of kelvin
  static CamposWMI<linhaZonaTermica> camposWMI() { return {CAMPO_WMI(linhaZonaTermica, CurrentTemperature)}; }
};

}  // namespace

void lerTemperaturas(Ficha& f, const Plataforma& p) {
  if (auto sensor = sensorDoProcessador()) {
    // A few readings apart smooth out the jump of a core that just woke up.
    double soma = 0;
    int lidas = 0;
    for (int i = 0; i < 3; ++i) {
      if (auto c = sensor->lerTemperatura(); c && std::isfinite(*c)) {
        soma += *c;
        ++lidas;
      }
      std::this_thread::sleep_for(300ms);
    }
    if (lidas > 0) f.TempCPU = soma / lidas;
  }

  if (auto placa = sensoresDaPlaca()) {
    f.ChipPlaca = texto::juntar(placa->nomesDosChips(), " + ");
    f.TempPlaca = placa->ler();
    f.Ventoinhas = placa->lerVentoinhas();
  }

  std::vector<linhaZonaTermica> zonas;
  if (!consultar(p.wmi, wmiRaiz, "MSAcpi_ThermalZoneTemperature", "", zonas, 15s)) return;
  for (const auto& z : zonas) {
    double c = static_cast<double>(z.CurrentTemperature) / 10 - 273.15;
    // Outside this range a zone is a placeholder (0 °C is common) or broken.
    if (c > 30 && c < 115) f.TempACPI.push_back(c);
  }
}
