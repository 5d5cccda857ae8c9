#include "reading/ler_chipset.h"

#include <memory>
#include <string>
#include <vector>

#include "knowledge/chipset_busca.h"
#include "reading/ler_comum.h"
#include "reading/wmi_consulta.h"

using namespace std::chrono_literals;

namespace {

struct linhaDispositivoChipset {
  std::string Name;
  static CamposWMI<linhaDispositivoChipset> camposWMI() { return {CAMPO_WMI(linhaDispositivoChipset, Name)}; }
};

}  // namespace

void lerChipset(Ficha& f, const Plataforma& p) {
  // A portable's chipset says nothing about upgrades: its board is its own.
  if (!f.Computador.Notebook) {
    std::vector<linhaDispositivoChipset> dispositivos;
    // Without the device list the models may still name the chipset.
    (void)consultar(p.wmi, leitura::cimv2, "Win32_PnPEntity", condicaoDispositivosChipset, dispositivos, 20s);
    std::vector<std::string> textos{f.Placa.Modelo, f.Computador.Modelo};
    for (const auto& d : dispositivos) textos.push_back(d.Name);
    if (auto c = acharChipset(textos)) f.Chipset = std::make_shared<InfoChipset>(std::move(*c));
  }
  if (f.Computador.Notebook)
    for (const auto& m : f.Memoria.Pentes)
      if (m.Soldada) f.Memoria.SoldadaGB += m.GB;
}
