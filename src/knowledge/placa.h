// Judging the motherboard sensors and the fans: which temperature is too
// high for a sensor, what to tell the customer about it, and whether the
// processor fan looks stopped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "record/resultados.h"

/// Highest acceptable temperature of a board sensor in °C, at rest or under
/// stress; 0 when that sensor is not judged.
double limitePlaca(std::string_view nome, bool estresse);

/// What usually makes that sensor run hot.
std::string dicaPlaca(std::string_view nome);

/// A sentence naming the processor fan when it looks stopped; empty otherwise.
std::string problemaCooler(const std::vector<Ventoinha>& ventoinhas);
