// The real performance counters and graphics-kernel queries
// (platform/contadores.h): pdh.dll and gdi32's D3DKMT functions, both
// loaded at run time.
#pragma once

#include <memory>

#include "platform/contadores.h"

namespace win {

std::shared_ptr<Contadores> novosContadores();

}  // namespace win
