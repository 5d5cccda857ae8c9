#include "platform/wmi.h"

namespace {

// WMI property names are ASCII; compare them without regard to case.
bool mesmoNome(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

const ValorWMI* LinhaWMI::achar(const std::string& nome) const {
  for (const auto& [n, v] : propriedades)
    if (mesmoNome(n, nome)) return &v;
  return nullptr;
}
