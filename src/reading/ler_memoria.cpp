// Memory modules, sockets and the largest memory the board takes.
#include <cstdint>
#include <string>
#include <vector>

#include "base/texto.h"
#include "reading/ler_comum.h"
#include "reading/leituras.h"
#include "record/normalizar.h"
#include "reading/wmi_consulta.h"

using namespace std::chrono_literals;
using namespace leitura;

namespace {

struct linhaPente {
  uint64_t Capacity = 0;
  uint32_t Speed = 0;
  uint32_t ConfiguredClockSpeed = 0;
  uint32_t SMBIOSMemoryType = 0;
  uint16_t MemoryType = 0;
  uint16_t FormFactor = 0;
  std::string Manufacturer;
  std::string PartNumber;
  std::string DeviceLocator;
  static CamposWMI<linhaPente> camposWMI() {
    using L = linhaPente;
    return {CAMPO_WMI(L, Capacity),     CAMPO_WMI(L, Speed),        CAMPO_WMI(L, ConfiguredClockSpeed),
            CAMPO_WMI(L, SMBIOSMemoryType), CAMPO_WMI(L, MemoryType), CAMPO_WMI(L, FormFactor),
            CAMPO_WMI(L, Manufacturer), CAMPO_WMI(L, PartNumber),   CAMPO_WMI(L, DeviceLocator)};
  }
};

struct linhaBancoMemoria {
  uint32_t MaxCapacity = 0;
  uint64_t MaxCapacityEx = 0;
  uint16_t MemoryDevices = 0;
  uint16_t Use = 0;
  static CamposWMI<linhaBancoMemoria> camposWMI() {
    using L = linhaBancoMemoria;
    return {CAMPO_WMI(L, MaxCapacity), CAMPO_WMI(L, MaxCapacityEx), CAMPO_WMI(L, MemoryDevices), CAMPO_WMI(L, Use)};
  }
};

constexpr double bytesPorGB = 1024.0 * 1024.0 * 1024.0;
constexpr double kBPorGB = 1024.0 * 1024.0;

// Older firmware gives no type code; the speed still tells the generation apart.
std::string tipoPelaVelocidade(int64_t mhz) {
  if (mhz >= 4400) return "DDR5";
  if (mhz >= 1867 && mhz <= 3600) return "DDR4";
  if (mhz >= 800 && mhz <= 1866) return "DDR3";
  return "";
}

}  // namespace

std::string tipoDeMemoria(int64_t codigo) {
  switch (codigo) {
    case 20: return "DDR";
    case 21: case 22: return "DDR2";
    case 24: return "DDR3";
    case 26: return "DDR4";
    case 27: return "LPDDR";
    case 28: return "LPDDR2";
    case 29: return "LPDDR3";
    case 30: return "LPDDR4";
    case 34: return "DDR5";
    case 35: return "LPDDR5";
    default: return "";
  }
}

void lerMemoria(Ficha& f, const Plataforma& p) {
  MemoriaInfo& m = f.Memoria;
  std::vector<linhaPente> linhas;
  // The modules delivered before an error still count.
  if (Falha e = consultar(p.wmi, cimv2, "Win32_PhysicalMemory", "", linhas, 30s); !e)
    f.aviso("Não li os pentes de memória: %v", e.error());

  double soma = 0;
  for (const auto& l : linhas) {
    Pente pe;
    pe.GB = static_cast<double>(l.Capacity) / bytesPorGB;
    const int64_t nominal = clockPlausivel(l.Speed);
    const int64_t configurada = clockPlausivel(l.ConfiguredClockSpeed);
    pe.Velocidade = nominal;
    // The configured clock is what the modules run at when the board slows them down.
    if (configurada != 0 && (nominal == 0 || configurada < nominal)) pe.Velocidade = configurada;
    pe.Tipo = tipoDeMemoria(l.SMBIOSMemoryType);
    if (pe.Tipo.empty()) pe.Tipo = tipoDeMemoria(l.MemoryType);
    if (pe.Tipo.empty()) pe.Tipo = tipoPelaVelocidade(pe.Velocidade);
    pe.Fabricante = limpo(l.Manufacturer);
    if (texto::minusculas(pe.Fabricante).starts_with("unknown")) pe.Fabricante.clear();
    pe.Modelo = aparado(l.PartNumber);
    pe.Local = aparado(l.DeviceLocator);
    if (l.FormFactor == 8) m.Formato = "DIMM";
    if (l.FormFactor == 12) m.Formato = "SODIMM";
    pe.Soldada = memoriaSoldada(pe.Tipo, l.FormFactor, pe.Local);

    if (!pe.Tipo.empty()) m.Tipo = pe.Tipo;
    if (pe.Velocidade > 0 && (m.Velocidade == 0 || m.Velocidade > pe.Velocidade)) m.Velocidade = pe.Velocidade;
    soma += pe.GB;
    m.Pentes.push_back(std::move(pe));
  }
  if (soma > 0) m.TotalGB = soma;
  if (m.Formato.empty()) m.Formato = f.Computador.Notebook ? "SODIMM" : "DIMM";

  std::vector<linhaBancoMemoria> bancos;
  if (consultar(p.wmi, cimv2, "Win32_PhysicalMemoryArray", "", bancos, 20s)) {
    for (const auto& b : bancos) {
      // Use 3 is system memory, and some firmware leaves it at 0; the other
      // arrays hold video, flash or cache memory.
      if (b.Use != 0 && b.Use != 3) continue;
      m.Slots += b.MemoryDevices;
      m.MaxGB += static_cast<double>(b.MaxCapacityEx != 0 ? b.MaxCapacityEx : b.MaxCapacity) / kBPorGB;
    }
  }
  // Firmware that undercounts its sockets; a count of 0 stays "not known".
  const auto modulos = static_cast<int64_t>(m.Pentes.size());
  if (m.Slots >= 1 && m.Slots < modulos) m.Slots = modulos;
}
