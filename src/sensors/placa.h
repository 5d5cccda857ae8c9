// The motherboard's sensor chips, found once at start-up and read together
// under the board lock and the system-wide mutex that other hardware
// monitors also take (always in that order).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/erro.h"
#include "platform/acesso_hardware.h"
#include "platform/pawnio_modulo.h"
#include "reading/ler_sensores.h"
#include "sensors/superio.h"

class SensoresPlaca : public SensoresDaPlaca {
 public:
  SensoresPlaca(std::vector<ChipPlaca> chips, std::shared_ptr<AcessoHardware> hw);
  ~SensoresPlaca() override;

  std::vector<std::string> nomesDosChips() override;
  /// Every chip's temperatures, sorted by `ordemSensor`; empty when the
  /// system-wide mutex stays busy for 50 ms.
  std::vector<LeituraPlaca> ler() override;
  /// Every chip's fans in chip order; empty when the mutex stays busy.
  std::vector<Ventoinha> lerVentoinhas() override;
  /// Closes the ports; later readings are empty. Safe to repeat.
  void fechar();

 private:
  std::mutex mu_;
  std::vector<ChipPlaca> chips_;
  std::shared_ptr<AcessoHardware> hw_;
};

/// Looks for a Nuvoton or ITE chip on ports 2E and 4E. Errors: "outro
/// programa está usando o chip da placa", the loader's own error, "a placa
/// não tem chip de sensores conhecido (notebook costuma não ter)".
Resultado<std::shared_ptr<SensoresPlaca>> abrirSensoresPlaca(const CarregadorModulo& carregar,
                                                             const std::string& fabricantePlaca,
                                                             std::shared_ptr<AcessoHardware> hw);

/// Rank of a board sensor name for sorting: board/system, socket, VRM,
/// chipset, processor, others.
int ordemSensor(std::string_view nome);
