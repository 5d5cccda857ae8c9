// Make and model, Windows, motherboard and BIOS.
#include <algorithm>
#include <charconv>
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

struct linhaComputador {
  std::string Manufacturer;
  std::string Model;
  std::string Name;
  uint16_t PCSystemType = 0;
  uint64_t TotalPhysicalMemory = 0;
  static CamposWMI<linhaComputador> camposWMI() {
    using L = linhaComputador;
    return {CAMPO_WMI(L, Manufacturer), CAMPO_WMI(L, Model), CAMPO_WMI(L, Name), CAMPO_WMI(L, PCSystemType),
            CAMPO_WMI(L, TotalPhysicalMemory)};
  }
};

struct linhaProduto {
  std::string Version;
  std::string Name;
  static CamposWMI<linhaProduto> camposWMI() {
    return {CAMPO_WMI(linhaProduto, Version), CAMPO_WMI(linhaProduto, Name)};
  }
};

struct linhaGabinete {
  std::vector<uint16_t> ChassisTypes;
  static CamposWMI<linhaGabinete> camposWMI() { return {CAMPO_WMI(linhaGabinete, ChassisTypes)}; }
};

struct linhaSistemaOperacional {
  std::string Caption;
  std::string Version;
  std::string BuildNumber;
  std::string OSArchitecture;
  std::string InstallDate;
  std::string LastBootUpTime;
  static CamposWMI<linhaSistemaOperacional> camposWMI() {
    using L = linhaSistemaOperacional;
    return {CAMPO_WMI(L, Caption),        CAMPO_WMI(L, Version),     CAMPO_WMI(L, BuildNumber),
            CAMPO_WMI(L, OSArchitecture), CAMPO_WMI(L, InstallDate), CAMPO_WMI(L, LastBootUpTime)};
  }
};

struct linhaPlaca {
  std::string Manufacturer;
  std::string Product;
  static CamposWMI<linhaPlaca> camposWMI() {
    return {CAMPO_WMI(linhaPlaca, Manufacturer), CAMPO_WMI(linhaPlaca, Product)};
  }
};

struct linhaBIOS {
  std::string SMBIOSBIOSVersion;
  std::string Manufacturer;
  std::string ReleaseDate;
  std::string SerialNumber;
  static CamposWMI<linhaBIOS> camposWMI() {
    using L = linhaBIOS;
    return {CAMPO_WMI(L, SMBIOSBIOSVersion), CAMPO_WMI(L, Manufacturer), CAMPO_WMI(L, ReleaseDate),
            CAMPO_WMI(L, SerialNumber)};
  }
};

// SMBIOS chassis types counted as a portable.
constexpr uint16_t chassisPortateis[] = {8, 9, 10, 11, 12, 14, 18, 21, 30, 31, 32};

constexpr double bytesPorGB = 1024.0 * 1024.0 * 1024.0;

// The whole text as a build number (decimal digits only); 0 when it is not one.
int64_t numeroDoBuild(std::string_view s) {
  int64_t n = 0;
  if (s.empty() || s.front() < '0' || s.front() > '9') return 0;
  auto [fim, erro] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (erro != std::errc() || fim != s.data() + s.size()) return 0;
  return n;
}

}  // namespace

void lerComputador(Ficha& f, const Plataforma& p) {
  std::vector<linhaComputador> cs;
  Falha e = consultar(p.wmi, cimv2, "Win32_ComputerSystem", "", cs, 30s);
  const bool temSistema = e && !cs.empty();
  if (temSistema) {
    const auto& l = cs.front();
    f.Computador.Fabricante = nomeFabricante(semControle(l.Manufacturer));
    f.Computador.Modelo = limpo(l.Model);
    f.Computador.NomeMaquina = aparado(l.Name);
    f.Computador.Notebook = l.PCSystemType == 2;
    if (modeloGenerico(f.Computador.Modelo)) f.Computador.Modelo.clear();
  } else if (!e) {
    f.aviso("Não li o fabricante e o modelo: %v", e.error());
  } else {
    f.aviso("Não li o fabricante e o modelo: %v", "<nil>");
  }

  // Lenovo keeps the marketing name in the product version; the model is a type number.
  std::vector<linhaProduto> produto;
  if (consultar(p.wmi, cimv2, "Win32_ComputerSystemProduct", "", produto, 20s) && !produto.empty()) {
    std::string v = limpo(produto.front().Version);
    if (texto::minusculas(f.Computador.Fabricante) == "lenovo" && !v.empty() && !modeloGenerico(v))
      f.Computador.Modelo = v;
  }
  if (temSistema) f.Memoria.TotalGB = static_cast<double>(cs.front().TotalPhysicalMemory) / bytesPorGB;

  std::vector<linhaGabinete> gabinetes;
  if (consultar(p.wmi, cimv2, "Win32_SystemEnclosure", "", gabinetes, 20s)) {
    for (const auto& g : gabinetes)
      for (uint16_t t : g.ChassisTypes)
        if (std::ranges::find(chassisPortateis, t) != std::end(chassisPortateis)) f.Computador.Notebook = true;
  }
}

void lerWindows(Ficha& f, const Plataforma& p) {
  std::vector<linhaSistemaOperacional> so;
  Falha e = consultar(p.wmi, cimv2, "Win32_OperatingSystem", "", so, 30s);
  if (!e) {
    f.aviso("Não li a versão do Windows: %v", e.error());
    return;
  }
  if (so.empty()) {
    f.aviso("Não li a versão do Windows: %v", "<nil>");
    return;
  }
  const auto& l = so.front();
  std::string nome = semControle(l.Caption);
  if (nome.starts_with("Microsoft ")) nome.erase(0, 10);
  f.Windows.Nome = texto::aparar(nome);
  f.Windows.Versao = semControle(l.Version);
  f.Windows.Build = semControle(l.BuildNumber);
  f.Windows.NumBuild = numeroDoBuild(l.BuildNumber);
  f.Windows.Bits = semControle(l.OSArchitecture);
  f.Windows.Instalado = dataCIM(l.InstallDate);
  f.Windows.LigadoDesde = dataCIM(l.LastBootUpTime);
  // Windows 11 still calls itself Windows 10 in places; the build tells them apart.
  if (f.Windows.NumBuild >= 22000) {
    if (auto i = f.Windows.Nome.find("Windows 10"); i != std::string::npos) f.Windows.Nome.replace(i, 10, "Windows 11");
  }
}

void lerPlaca(Ficha& f, const Plataforma& p) {
  std::vector<linhaPlaca> placa;
  if (consultar(p.wmi, cimv2, "Win32_BaseBoard", "", placa, 20s) && !placa.empty()) {
    f.Placa.Fabricante = limpo(placa.front().Manufacturer);
    f.Placa.Modelo = limpo(placa.front().Product);
  }
  std::vector<linhaBIOS> bios;
  if (consultar(p.wmi, cimv2, "Win32_BIOS", "", bios, 20s) && !bios.empty()) {
    const auto& b = bios.front();
    f.Placa.Serie = serieValida(semControle(b.SerialNumber));
    f.Placa.BIOS = aparado(b.SMBIOSBIOSVersion);
    f.Placa.BIOSFabricante = limpo(b.Manufacturer);
    f.Placa.BIOSData = dataCIM(b.ReleaseDate);
  }
}
