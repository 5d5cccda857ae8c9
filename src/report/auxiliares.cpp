#include "report/auxiliares.h"

#include <algorithm>

#include "base/texto.h"

double limitar(double x, double lo, double hi) { return std::max(lo, std::min(hi, x)); }

std::string primeiraMaiuscula(std::string_view s) {
  const std::string primeira = texto::primeiros(s, 1);
  // A stray byte that is no character at all is left as it came.
  if (primeira.size() == 1 && static_cast<unsigned char>(primeira[0]) >= 0x80) return std::string(s);
  return texto::maiusculas(primeira) + std::string(s.substr(primeira.size()));
}
