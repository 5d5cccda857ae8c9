// Customer names and order numbers made into folder names.
#include "base/texto.h"
#include "fuzz/comum.h"
#include "run/pastas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  std::string r = nomeSeguro(fuzz::texto(dados, n));
  if (texto::caracteres(r) > 80) __builtin_trap();
  for (unsigned char c : r)
    if (c < 32 || std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos)
      __builtin_trap();
  if (!r.empty() && (r.front() == ' ' || r.front() == '.')) __builtin_trap();
  if (r.find("  ") != std::string::npos) __builtin_trap();
  return 0;
}
