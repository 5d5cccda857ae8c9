#include "sensors/cpu.h"

#include <algorithm>
#include <chrono>
#include <regex>

#include "base/formato.h"
#include "base/texto.h"
#include "reading/wmi_consulta.h"

using namespace std::chrono_literals;

namespace {

struct linhaProcessador {
  std::string Manufacturer, Caption, Name;
  static CamposWMI<linhaProcessador> camposWMI() {
    return {CAMPO_WMI(linhaProcessador, Manufacturer), CAMPO_WMI(linhaProcessador, Caption),
            CAMPO_WMI(linhaProcessador, Name)};
  }
};

constexpr uint64_t msrAlvoTemperatura = 0x1A2;
constexpr uint64_t msrPacote = 0x1B1;
constexpr uint64_t msrNucleo = 0x19C;
constexpr uint64_t smnTemperatura = 0x59800;
constexpr uint64_t miscctlTemperatura = 0xA4;

std::optional<uint64_t> chamar(Modulo& m, std::string_view funcao, std::vector<uint64_t> entradas) {
  auto r = m.executar(funcao, entradas, 1);
  if (!r || r->empty()) return std::nullopt;
  return r->front();
}

// Degrees below Tj max, when the register says its reading is valid.
std::optional<double> abaixoDoTjmax(std::optional<uint64_t> v, double tjmax) {
  if (!v || !(*v & (1ull << 31))) return std::nullopt;
  return tjmax - static_cast<double>((*v >> 16) & 0x7F);
}

}  // namespace

IdentidadeCPU identificarCPU(std::shared_ptr<WMI> wmi) {
  std::vector<linhaProcessador> linhas;
  IdentidadeCPU id;
  auto f = consultar(std::move(wmi), "root\\cimv2", "Win32_Processor", "", linhas, 20s);
  if (!f || linhas.empty()) return id;
  const auto& l = linhas.front();
  id.Fabricante = l.Manufacturer;
  id.Nome = l.Name;
  static const std::regex padrao(R"(Family (\d+) Model (\d+))");
  std::smatch m;
  if (std::regex_search(l.Caption, m, padrao)) {
    // Absurdly long digit runs are not a family number; they stay 0.
    try {
      id.Familia = std::stoi(m[1].str());
      id.Modelo = std::stoi(m[2].str());
    } catch (const std::exception&) {
      id.Familia = id.Modelo = 0;
    }
  }
  return id;
}

double offsetAMD17(std::string_view nome) {
  // These models report a temperature offset by design (for fan curves).
  for (const char* m : {"1600X", "1700X", "1800X"})
    if (texto::contem(nome, m)) return -20;
  for (const char* m : {"Threadripper 19", "Threadripper 29"})
    if (texto::contem(nome, m)) return -27;
  if (texto::contem(nome, "2700X")) return -10;
  return 0;
}

double temperaturaAMD17(uint32_t bruto, double offset) {
  double t = static_cast<double>(bruto >> 21) * 0.125;
  // Range-select: the value counts from −49 °C.
  if ((bruto & (1u << 19)) || (bruto & 0x30000u) == 0x30000u) t -= 49;
  return t + offset;
}

double temperaturaAMD10(uint32_t bruto, int familia) {
  double t = static_cast<double>((bruto >> 21) & 0x7FF) * 0.125;
  if ((familia == 21 || familia == 22) && (bruto & 0x30000u) == 0x30000u) t -= 49;
  return t;
}

bool plausivel(double c) { return c > 5 && c < 125; }

void noNucleo(AcessoHardware& hw, int p, const std::function<void()>& acao) {
  // std::thread is an operating-system thread already, so the affinity set
  // here stays with this task until it is put back.
  struct Restaurar {
    AcessoHardware& hw;
    std::optional<uint64_t> antes;
    ~Restaurar() {
      if (antes) hw.restaurarAfinidade(*antes);
    }
  } r{hw, hw.fixarNoProcessador(p)};
  acao();
}

// --- SensorCPU --------------------------------------------------------------

SensorCPU::SensorCPU(std::unique_ptr<Modulo> m, std::string tipo, int familia, int nucleos, double tjmax,
                     double offset, std::shared_ptr<AcessoHardware> hw)
    : m_(std::move(m)),
      tipo_(std::move(tipo)),
      familia_(familia),
      nucleos_(std::max(nucleos, 1)),
      tjmax_(tjmax),
      offset_(offset),
      hw_(std::move(hw)) {}

SensorCPU::~SensorCPU() { fechar(); }

void SensorCPU::fechar() {
  std::lock_guard trava(mu_);
  if (!m_) return;
  m_->fechar();
  m_.reset();
}

LeituraCPU SensorCPU::ler() {
  std::lock_guard trava(mu_);
  if (!m_) return {};
  if (tipo_ == "intel") return lerIntel();
  if (tipo_ == "amd17") return lerAMD17();
  if (tipo_ == "amd10") return lerAMD10();
  return {};
}

std::optional<double> SensorCPU::lerTemperatura() {
  auto l = ler();
  if (!l.valida) return std::nullopt;
  return l.C;
}

LeituraCPU SensorCPU::lerAMD17() {
  auto v = chamar(*m_, "ioctl_read_smn", {smnTemperatura});
  if (!v) return {};
  double t = temperaturaAMD17(static_cast<uint32_t>(*v), offset_);
  return {t, plausivel(t)};
}

LeituraCPU SensorCPU::lerAMD10() {
  auto v = chamar(*m_, "ioctl_read_miscctl", {0, miscctlTemperatura});
  if (!v) return {};
  double t = temperaturaAMD10(static_cast<uint32_t>(*v), familia_);
  return {t, plausivel(t)};
}

LeituraCPU SensorCPU::lerIntel() {
  auto naCPU = [&](int p, uint64_t msr) {
    std::optional<uint64_t> v;
    auto ler = [&] { v = chamar(*m_, "ioctl_read_msr", {msr}); };
    if (hw_) {
      noNucleo(*hw_, p, ler);
    } else {
      ler();
    }
    return v;
  };
  if (auto t = abaixoDoTjmax(naCPU(0, msrPacote), tjmax_); t && plausivel(*t)) return {*t, true};
  // No package reading: the hottest core stands for the processor.
  double maior = 0;
  for (int i = 0; i < std::min(nucleos_, 64); ++i)
    if (auto t = abaixoDoTjmax(naCPU(i, msrNucleo), tjmax_); t && plausivel(*t)) maior = std::max(maior, *t);
  return {maior, maior > 0};
}

Resultado<std::shared_ptr<SensorCPU>> abrirSensorCPU(const CarregadorModulo& carregar, std::shared_ptr<WMI> wmi,
                                                     std::shared_ptr<AcessoHardware> hw) {
  const IdentidadeCPU id = identificarCPU(std::move(wmi));
  const int nucleos = hw ? hw->processadoresLogicos() : 1;

  std::string tipo;
  TipoModulo modulo;
  double offset = 0;
  if (texto::contem(id.Fabricante, "Intel")) {
    tipo = "intel";
    modulo = TipoModulo::intel;
  } else if (texto::contem(id.Fabricante, "AMD") && id.Familia >= 23) {
    tipo = "amd17";
    modulo = TipoModulo::amd17;
    offset = offsetAMD17(id.Nome);
  } else if (texto::contem(id.Fabricante, "AMD") && id.Familia >= 16) {
    tipo = "amd10";
    modulo = TipoModulo::amd10;
  } else {
    return falha(formatar("processador sem leitura conhecida (%s família %d)", id.Fabricante, id.Familia));
  }

  auto m = carregar(modulo);
  if (!m) return std::unexpected(m.error());

  double tjmax = 100;
  if (tipo == "intel") {
    std::optional<uint64_t> alvo;
    auto ler = [&] { alvo = chamar(**m, "ioctl_read_msr", {msrAlvoTemperatura}); };
    if (hw) {
      noNucleo(*hw, 0, ler);
    } else {
      ler();
    }
    // Values outside this range are firmware placeholders.
    if (alvo) {
      auto v = static_cast<int>((*alvo >> 16) & 0xFF);
      if (v >= 70 && v <= 125) tjmax = v;
    }
  }

  auto sensor = std::make_shared<SensorCPU>(std::move(*m), tipo, id.Familia, nucleos, tjmax, offset, hw);
  if (!sensor->ler().valida) {
    sensor->fechar();
    return falha("o processador não respondeu à leitura de temperatura");
  }
  return sensor;
}
