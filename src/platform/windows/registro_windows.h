// The real Windows registry.
#pragma once

#include <memory>

#include "platform/registro.h"

namespace win {

std::shared_ptr<Registro> novoRegistro();

}  // namespace win
