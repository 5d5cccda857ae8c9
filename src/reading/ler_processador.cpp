// The processor: name, cores and threads over all sockets, clock.
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/regex.hpp>

#include "base/texto.h"
#include "reading/ler_comum.h"
#include "reading/leituras.h"
#include "reading/wmi_consulta.h"

using namespace std::chrono_literals;
using namespace leitura;

namespace {

struct linhaProcessador {
  std::string Name;
  uint32_t NumberOfCores = 0;
  uint32_t NumberOfLogicalProcessors = 0;
  uint32_t MaxClockSpeed = 0;
  static CamposWMI<linhaProcessador> camposWMI() {
    using L = linhaProcessador;
    return {CAMPO_WMI(L, Name), CAMPO_WMI(L, NumberOfCores), CAMPO_WMI(L, NumberOfLogicalProcessors),
            CAMPO_WMI(L, MaxClockSpeed)};
  }
};

// The clock printed in the name ("... @ 2.50GHz") in MHz, when it reads as a
// plausible processor clock; nothing otherwise.
std::optional<int64_t> clockDoNome(const std::string& nome) {
  static const boost::regex ghz(R"(@\s*([\d.]+)\s*GHz)");
  boost::smatch m;
  if (!boost::regex_search(nome, m, ghz)) return std::nullopt;
  const std::string numero = m[1].str();
  double v = 0;
  auto [fim, erro] = std::from_chars(numero.data(), numero.data() + numero.size(), v, std::chars_format::fixed);
  if (erro != std::errc() || fim != numero.data() + numero.size()) return std::nullopt;
  if (!(v > 0.5 && v < 7)) return std::nullopt;
  return static_cast<int64_t>(v * 1000);
}

}  // namespace

void lerCPU(Ficha& f, const Plataforma& p) {
  std::vector<linhaProcessador> cpus;
  Falha e = consultar(p.wmi, cimv2, "Win32_Processor", "", cpus, 30s);
  if (!e) {
    f.aviso("Não li o processador: %v", e.error());
    return;
  }
  if (cpus.empty()) {
    f.aviso("Não li o processador: %v", "<nil>");
    return;
  }
  const auto& primeira = cpus.front();
  f.CPU.Nome = limpo(texto::trocarTodos(semControle(primeira.Name), " CPU ", " "));
  // One row per socket.
  for (const auto& c : cpus) {
    f.CPU.Nucleos += c.NumberOfCores;
    f.CPU.Threads += c.NumberOfLogicalProcessors;
  }
  // The rated clock in the name is steadier than what the firmware reports (2501, 2419...).
  f.CPU.MHz = clockDoNome(primeira.Name).value_or(clockPlausivel(primeira.MaxClockSpeed));
}
