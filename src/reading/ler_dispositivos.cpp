// Antivirus products, Wi-Fi adapters and devices with a driver problem.
#include <cstdint>
#include <string>
#include <vector>

#include "base/formato.h"
#include "base/texto.h"
#include "reading/ler_comum.h"
#include "reading/leituras.h"
#include "reading/wmi_consulta.h"

using namespace std::chrono_literals;
using namespace leitura;

namespace {

struct linhaAntivirus {
  std::string DisplayName;
  uint32_t ProductState = 0;
  static CamposWMI<linhaAntivirus> camposWMI() {
    return {CAMPO_WMI(linhaAntivirus, DisplayName), CAMPO_WMI(linhaAntivirus, ProductState)};
  }
};

struct linhaAdaptadorRede {
  std::string Name;
  bool PhysicalAdapter = false;
  static CamposWMI<linhaAdaptadorRede> camposWMI() {
    return {CAMPO_WMI(linhaAdaptadorRede, Name), CAMPO_WMI(linhaAdaptadorRede, PhysicalAdapter)};
  }
};

struct linhaDispositivo {
  std::string Name;
  uint32_t ConfigManagerErrorCode = 0;
  std::string PNPClass;
  std::string DeviceID;
  static CamposWMI<linhaDispositivo> camposWMI() {
    using L = linhaDispositivo;
    return {CAMPO_WMI(L, Name), CAMPO_WMI(L, ConfigManagerErrorCode), CAMPO_WMI(L, PNPClass), CAMPO_WMI(L, DeviceID)};
  }
};

bool ehWiFi(const std::string& nome) {
  std::string l = texto::minusculas(nome);
  for (const char* s : {"wireless", "wi-fi", "wifi", "802.11", "wlan"})
    if (texto::contem(l, s)) return true;
  return false;
}

}  // namespace

void lerAntivirus(Ficha& f, const Plataforma& p) {
  std::vector<linhaAntivirus> linhas;
  if (!consultar(p.wmi, centroSeguranca, "AntiVirusProduct", "", linhas, 20s)) return;
  for (const auto& l : linhas) {
    Antivirus a;
    a.Nome = aparado(l.DisplayName);
    // The Security Center packs the product state in bytes: the second says
    // whether real-time protection is on, the lowest whether signatures are current.
    a.Ativo = ((l.ProductState >> 8) & 0xF0) == 0x10;
    a.Atualizado = (l.ProductState & 0xFF) == 0;
    f.Antivirus.push_back(std::move(a));
  }
}

void lerWiFi(Ficha& f, const Plataforma& p) {
  std::vector<linhaAdaptadorRede> linhas;
  if (!consultar(p.wmi, cimv2, "Win32_NetworkAdapter", "WHERE PhysicalAdapter = TRUE", linhas, 20s)) return;
  for (const auto& l : linhas)
    if (ehWiFi(l.Name)) f.WiFi.push_back(limpo(l.Name));
}

std::string problemaDispositivo(int64_t codigo) {
  switch (codigo) {
    case 1: case 18: case 28: return "sem driver";
    case 10: return "não consegue iniciar";
    case 12: return "conflito de recursos";
    case 14: return "precisa reiniciar o computador";
    case 31: case 39: case 41: case 48: case 52: return "driver com problema";
    case 43: return "o Windows parou o aparelho porque ele relatou defeito (código 43)";
    default: return formatar("com problema (código %d)", codigo);
  }
}

void lerDispositivos(Ficha& f, const Plataforma& p) {
  std::vector<linhaDispositivo> linhas;
  if (Falha e = consultar(p.wmi, cimv2, "Win32_PnPEntity", "WHERE ConfigManagerErrorCode <> 0", linhas, 40s); !e) {
    f.aviso("Não li o Gerenciador de Dispositivos: %v", e.error());
    return;
  }
  for (const auto& l : linhas) {
    const int64_t codigo = l.ConfigManagerErrorCode;
    // 22: disabled by the user; 45: not connected now. Neither is a fault. A
    // row without a code (0) is no problem device either, whatever WMI sent.
    if (codigo == 0 || codigo == 22 || codigo == 45) continue;
    DispositivoRuim d;
    d.Nome = limpo(l.Name);
    if (d.Nome.empty()) d.Nome = "Dispositivo desconhecido";
    d.Codigo = codigo;
    d.Problema = problemaDispositivo(codigo);
    d.Classe = semControle(l.PNPClass);
    f.Dispositivos.push_back(std::move(d));
  }
}
