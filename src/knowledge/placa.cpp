#include "knowledge/placa.h"

#include <initializer_list>

#include "base/texto.h"

namespace {

bool comecaCom(std::string_view s, std::initializer_list<std::string_view> prefixos) {
  for (auto p : prefixos)
    if (texto::comeca(s, p)) return true;
  return false;
}

bool ehVRM(std::string_view minusculo) {
  return texto::contem(minusculo, "vrm") || texto::contem(minusculo, "vsoc");
}

}  // namespace

double limitePlaca(std::string_view nome, bool estresse) {
  const std::string n = texto::minusculas(nome);
  // These report the processor or an unnamed input, judged elsewhere or not at all.
  if (comecaCom(n, {"processador", "sensor", "auxiliar", "memória"})) return 0;
  if (ehVRM(n)) return estresse ? 105 : 85;
  if (comecaCom(n, {"chipset"})) return estresse ? 90 : 80;
  if (comecaCom(n, {"soquete"})) return estresse ? 95 : 70;
  if (comecaCom(n, {"placa", "sistema", "pcie"})) return estresse ? 70 : 55;
  return 0;
}

std::string dicaPlaca(std::string_view nome) {
  const std::string n = texto::minusculas(nome);
  if (ehVRM(n)) return "VRM esquentando: falta ventilação em volta do processador ou a placa é fraca para ele";
  if (texto::comeca(n, "chipset")) return "dissipador do chipset sujo ou sem ventilação";
  if (texto::comeca(n, "soquete")) return "cooler do processador mal assentado ou pasta térmica seca";
  return "gabinete abafado: faltam ventoinhas ou estão paradas";
}

std::string problemaCooler(const std::vector<Ventoinha>& ventoinhas) {
  const Ventoinha* cpu = nullptr;
  bool bomba = false, algumaGira = false;
  for (const auto& v : ventoinhas) {
    if (v.CPU) cpu = &v;
    if (v.Bomba && v.RPM > 300) bomba = true;
    if (v.RPM > 0) algumaGira = true;
  }
  // A water cooler's pump does the fan's job; with every fan at 0 the chip
  // probably does not report fans at all.
  if (!cpu || bomba || cpu->RPM >= 200 || !algumaGira) return "";
  return "a ventoinha do processador (" + cpu->Nome + ") está parada ou ligada em outro conector";
}
