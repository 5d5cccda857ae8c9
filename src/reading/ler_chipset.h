// The reading step "Chipset": which row of the chipset table the computer's
// board is, and on a portable the memory soldered to it.
#pragma once

#include "platform/plataforma.h"
#include "record/ficha.h"

inline constexpr const char* condicaoDispositivosChipset =
    "WHERE Name LIKE '%LPC%' OR Name LIKE '%eSPI%' OR Name LIKE '%Chipset%'";

/// On a desktop: the first chipset code in the board model, then the
/// computer model, then the names of the chipset devices goes into
/// `Chipset` (a failed device query only leaves that list empty). On a
/// portable: no chipset; the soldered modules are summed into
/// `Memoria.SoldadaGB`. Uses the portable flag, the models and the memory
/// modules read before it.
void lerChipset(Ficha& f, const Plataforma& p);
