#pragma once

#include <memory>

#include "platform/acesso_hardware.h"

namespace win {
/// Thread affinity and the named mutex of the real system; one per process.
std::shared_ptr<AcessoHardware> novoAcessoHardware();
}  // namespace win
