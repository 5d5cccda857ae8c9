// Video adapters.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/regex.hpp>

#include "base/formato.h"
#include "base/texto.h"
#include "reading/ler_comum.h"
#include "reading/leituras.h"
#include "reading/wmi_consulta.h"

using namespace std::chrono_literals;
using namespace leitura;

namespace {

struct linhaVideo {
  std::string Name;
  uint32_t AdapterRAM = 0;
  uint32_t CurrentHorizontalResolution = 0;
  uint32_t CurrentVerticalResolution = 0;
  std::string PNPDeviceID;
  static CamposWMI<linhaVideo> camposWMI() {
    using L = linhaVideo;
    return {CAMPO_WMI(L, Name), CAMPO_WMI(L, AdapterRAM), CAMPO_WMI(L, CurrentHorizontalResolution),
            CAMPO_WMI(L, CurrentVerticalResolution), CAMPO_WMI(L, PNPDeviceID)};
  }
};

// Adapters that draw nothing of their own: Windows' fallback driver, remote
// desktops, virtual screens.
bool adaptadorDeMentira(const std::string& nome) {
  std::string l = texto::minusculas(nome);
  for (const char* s : {"basic display", "remote", "virtual", "parsec", "mirror"})
    if (texto::contem(l, s)) return true;
  return false;
}

bool integrada(const std::string& nome) {
  static const boost::regex r(
      R"((?i)(intel.*(hd|uhd|iris|graphics|gma)|radeon\(tm\) graphics|radeon graphics|vega \d+ graphics|)"
      R"(radeon r[2-7] graphics|amd radeon\(tm\) r[2-7]|microsoft basic|parsec|virtual|remote|mirage|dameware|)"
      R"(radeon 7[0-9]0m|radeon 8[0-9]0m))");
  return boost::regex_search(nome, r);
}

}  // namespace

void lerVideo(Ficha& f, const Plataforma& p) {
  std::vector<linhaVideo> linhas;
  if (Falha e = consultar(p.wmi, cimv2, "Win32_VideoController", "", linhas, 30s); !e) {
    f.aviso("Não li a placa de vídeo: %v", e.error());
    return;
  }
  for (const auto& l : linhas) {
    std::string n = limpo(l.Name);
    // The basic display adapter alone is the real screen of a computer without its driver.
    if (linhas.size() > 1 && adaptadorDeMentira(n)) continue;
    Video v;
    v.Integrada = integrada(n);
    v.MemMB = l.AdapterRAM / (1024 * 1024);
    // A screen with one side 0 is no resolution at all.
    if (l.CurrentHorizontalResolution != 0 && l.CurrentVerticalResolution != 0)
      v.Resolucao = formatar("%d × %d", l.CurrentHorizontalResolution, l.CurrentVerticalResolution);
    v.Nome = std::move(n);
    f.Videos.push_back(std::move(v));
  }
}
