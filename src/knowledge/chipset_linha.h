// The chipset line the run prints after reading the computer.
#pragma once

#include <optional>
#include <string>

#include "record/ficha.h"

/// "  Chipset " + code + ": " + its description, when a chipset was found.
std::optional<std::string> linhaChipset(const Ficha& f);

/// Prints linhaChipset through the dialogue, when there is one.
void mostrarChipset(const Ficha& f);
