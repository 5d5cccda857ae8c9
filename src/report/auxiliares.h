// Small helpers every piece of the evaluation uses.
#pragma once

#include <string>
#include <string_view>

/// max(lo, min(hi, x)).
double limitar(double x, double lo, double hi);

/// The first character (a whole Unicode character) in upper case, the rest unchanged.
std::string primeiraMaiuscula(std::string_view s);
