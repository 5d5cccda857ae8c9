#include "platform/wmi.h"

#include "base/texto.h"

// WMI property names are ASCII; they are compared without regard to case.
const ValorWMI* LinhaWMI::achar(const std::string& nome) const {
  for (const auto& [n, v] : propriedades)
    if (texto::igualSemCaixa(n, nome)) return &v;
  return nullptr;
}
