// The physical drives through the real storage device controls.
#pragma once

#include <memory>

#include "platform/armazenamento.h"

namespace win {

std::shared_ptr<Armazenamento> novoArmazenamento();

}  // namespace win
