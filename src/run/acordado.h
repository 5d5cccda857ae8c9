// Keeps the computer and its screen awake while the run lasts.
#pragma once

#include <functional>

#include "platform/sistema.h"

/// Returns the release operation: safe to call from any task, any number of
/// times; only the first call does anything.
std::function<void()> manterAcordado(Sistema& s);
