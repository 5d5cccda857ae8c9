#include "reading/confiabilidade.h"

#include <chrono>
#include <limits>
#include <vector>

#include "reading/discos.h"

using namespace std::chrono_literals;

namespace {

constexpr const char* nsStorage = "root\\Microsoft\\Windows\\Storage";

struct linhaObjeto {
  std::string DeviceId;
  std::string ObjectId;
  static CamposWMI<linhaObjeto> camposWMI() {
    return {CAMPO_WMI(linhaObjeto, DeviceId), CAMPO_WMI(linhaObjeto, ObjectId)};
  }
};

}  // namespace

std::string consultaConfiabilidade(std::string_view objectId) {
  std::string q = "ASSOCIATORS OF {MSFT_PhysicalDisk.ObjectId=\"";
  for (char c : objectId) {
    if (c == '\\' || c == '"') q += '\\';
    q += c;
  }
  return q + "\"} WHERE ResultClass = MSFT_StorageReliabilityCounter";
}

void aplicarConfiabilidade(SaudeDisco& s, bool ssd, const ContadoresConfiabilidade& c) {
  s.Fontes.push_back("Windows");
  if (s.Temperatura == -1 && c.Temperature >= 1 && c.Temperature <= 99) s.Temperatura = c.Temperature;
  if (s.Desgaste == -1 && c.Wear != 0 && ssd) s.Desgaste = c.Wear;
  if (s.HorasLigado == -1 && c.PowerOnHours != 0) s.HorasLigado = c.PowerOnHours;
  // Summed without wrapping: counters at their maximum stay at the top.
  constexpr uint64_t teto = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  uint64_t u = c.ReadErrorsUncorrected > teto ? teto : c.ReadErrorsUncorrected;
  u = c.WriteErrorsUncorrected > teto - u ? teto : u + c.WriteErrorsUncorrected;
  if (u > 0 && s.Incorrigiveis < static_cast<int64_t>(u)) s.Incorrigiveis = static_cast<int64_t>(u);
}

void lerConfiabilidade(Ficha& f, const Plataforma& p) {
  std::vector<linhaObjeto> objetos;
  (void)consultar(p.wmi, nsStorage, "MSFT_PhysicalDisk", "", objetos, 20s);
  for (const auto& o : objetos) {
    auto n = numeroDoDisco(o.DeviceId);
    Disco* d = n ? discoDeIndice(f, *n) : nullptr;
    if (!d) continue;
    std::vector<ContadoresConfiabilidade> contadores;
    (void)consultarTexto(p.wmi, nsStorage, consultaConfiabilidade(o.ObjectId), contadores, 20s);
    if (!contadores.empty()) aplicarConfiabilidade(d->Saude, d->SSD, contadores.front());
  }
}
