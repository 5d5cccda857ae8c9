// The real PawnIO facility (the installer runs through `programas`).
#pragma once

#include <memory>

#include "platform/pawnio.h"
#include "platform/programas.h"

namespace win {
std::shared_ptr<PawnIO> novoPawnIO(std::shared_ptr<Programas> programas);
}
