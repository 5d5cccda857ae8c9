// Emulated sensor hardware of a simulated computer: the processor's thermal
// registers behind the processor modules, and Super I/O chips behind the
// port-access module (configuration ports, configuration registers and
// hardware-monitor ports as register files, with I/O reads that can fail).
// Described by the "hardware" section of a simulated-computer file
// (testdata/computadores/README.md) or built directly by tests.
//
// Thread safety: every module and the access facility may be used from any
// thread; the emulated registers are guarded by one lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/erro.h"
#include "platform/acesso_hardware.h"
#include "platform/pawnio_modulo.h"

namespace simulado {

struct ProcessadorEmulado {
  // MSR number → value per logical processor (one value serves them all).
  std::map<uint64_t, std::vector<uint64_t>> msr;
  std::map<uint64_t, uint64_t> smn;       // SMN address → value
  std::map<uint64_t, uint64_t> miscctl;   // register offset → value
};

enum class FamiliaChip { nuvotonBancos, nuvotonPaginas, ite };

struct ChipEmulado {
  FamiliaChip familia = FamiliaChip::nuvotonBancos;
  uint16_t porta = 0x2E;           // configuration port
  uint16_t id = 0;                 // configuration registers 20 (high) and 21 (low)
  uint16_t base = 0x290;           // what registers 60/61 of its monitor device say
  bool bloqueado = false;          // Nuvoton: monitor I/O locked until bit 4 of 28 is cleared
  bool modoConfigSempre = false;   // left in configuration mode by the firmware
  bool semEco = false;             // ITE: the index port does not read back
  std::map<uint16_t, uint8_t> registros;   // hardware monitor (ITE: 8-bit numbers)
  std::map<uint8_t, uint8_t> config;       // extra global configuration registers
};

struct DescricaoHardware {
  int processadores = 1;
  bool travaOcupada = false;            // another monitor keeps the ISA mutex
  ProcessadorEmulado processador;
  std::vector<ChipEmulado> chips;
  std::set<uint16_t> portasComFalha;    // I/O reads of these ports fail
  std::set<std::string> funcoesComFalha;   // module functions that fail
};

/// The "hardware" section; a value of a wrong type gives an error naming it.
Resultado<DescricaoHardware> lerDescricaoHardware(const nlohmann::ordered_json& secao);

/// One call a module received, for tests.
struct ChamadaModulo {
  TipoModulo modulo;
  std::string funcao;
  std::vector<uint64_t> entradas;
};

class HardwareSimulado {
 public:
  explicit HardwareSimulado(DescricaoHardware d);
  ~HardwareSimulado();

  /// A freshly "loaded" module; every module of this computer sees the same chips.
  std::unique_ptr<Modulo> modulo(TipoModulo tipo);
  /// Affinity and the ISA mutex of this computer.
  std::shared_ptr<AcessoHardware> acesso();

  std::vector<ChamadaModulo> chamadas() const;
  /// Hardware-monitor register of the chip on `porta`, as it stands now.
  std::optional<uint8_t> registro(uint16_t porta, uint16_t r) const;

  struct Estado;

 private:
  std::shared_ptr<Estado> e_;
};

Resultado<std::shared_ptr<HardwareSimulado>> hardwareSimulado(const nlohmann::ordered_json& secao);

/// One module over hardware built from `secao` alone (fresh chips each call;
/// keep one HardwareSimulado to share them between modules).
Resultado<std::unique_ptr<Modulo>> moduloSimulado(const nlohmann::ordered_json& secao, TipoModulo tipo);

/// The logical processor the calling thread is bound to on a simulated computer.
int processadorDaThread();

}  // namespace simulado
