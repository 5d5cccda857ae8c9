// The processor's temperature, read from its own thermal registers through
// a PawnIO module: model-specific registers on Intel, the SMN register on
// AMD family 23 and later, a PCI configuration register on AMD families
// 16 to 22.
//
// Thread safety: `ler` and `fechar` may be called from any thread; one
// reading (with its per-processor affinity changes) runs at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/erro.h"
#include "platform/acesso_hardware.h"
#include "platform/pawnio_modulo.h"
#include "platform/wmi.h"
#include "reading/ler_sensores.h"

/// The processor as the system management interface names it.
struct IdentidadeCPU {
  std::string Fabricante;
  int Familia = 0;
  int Modelo = 0;
  std::string Nome;
};

/// First Win32_Processor row; empty texts and zeros when the query fails or
/// has no row. Family and model come from "Family N Model M" in Caption.
IdentidadeCPU identificarCPU(std::shared_ptr<WMI> wmi);

/// One reading: °C and whether it can be believed.
struct LeituraCPU {
  double C = 0;
  bool valida = false;
};

class SensorCPU : public SensorDoProcessador {
 public:
  /// `tipo` is "intel", "amd17" or "amd10".
  SensorCPU(std::unique_ptr<Modulo> m, std::string tipo, int familia, int nucleos, double tjmax, double offset,
            std::shared_ptr<AcessoHardware> hw);
  ~SensorCPU() override;

  /// 0 and not valid once closed, or when the registers gave nothing usable.
  LeituraCPU ler();
  /// Closes the module handle; later readings give nothing. Safe to repeat.
  void fechar();

  std::optional<double> lerTemperatura() override;

  const std::string& tipo() const { return tipo_; }
  int familia() const { return familia_; }
  int nucleos() const { return nucleos_; }
  double tjmax() const { return tjmax_; }
  double offset() const { return offset_; }

 private:
  LeituraCPU lerIntel();
  LeituraCPU lerAMD17();
  LeituraCPU lerAMD10();

  std::mutex mu_;
  std::unique_ptr<Modulo> m_;
  std::string tipo_;
  int familia_ = 0;
  int nucleos_ = 1;
  double tjmax_ = 100;
  double offset_ = 0;
  std::shared_ptr<AcessoHardware> hw_;
};

/// Identifies the processor, loads its module and checks that a first
/// reading is valid. Errors: "processador sem leitura conhecida (%s família
/// %d)", the loader's own error, "o processador não respondeu à leitura de
/// temperatura".
Resultado<std::shared_ptr<SensorCPU>> abrirSensorCPU(const CarregadorModulo& carregar, std::shared_ptr<WMI> wmi,
                                                     std::shared_ptr<AcessoHardware> hw);

/// Correction of AMD family-23+ readings by processor name, in °C.
double offsetAMD17(std::string_view nome);
/// Raw SMN value of family 23+ to °C, offset included.
double temperaturaAMD17(uint32_t bruto, double offset);
/// Raw miscellaneous-control register of families 16–22 to °C.
double temperaturaAMD10(uint32_t bruto, int familia);
/// A believable processor temperature: strictly between 5 and 125 °C.
bool plausivel(double c);

/// Runs `acao` with the calling thread restricted to logical processor `p`,
/// putting the thread's affinity back afterwards. When the system refuses
/// the processor, `acao` runs wherever the thread is.
void noNucleo(AcessoHardware& hw, int p, const std::function<void()>& acao);
