// The output of "fsutil behavior query DisableDeleteNotify".
#include "fuzz/comum.h"
#include "reading/leituras.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  auto t = fuzz::texto(dados, n);
  int64_t v = interpretarTRIM(t, std::nullopt);
  if (v < -1 || v > 1) __builtin_trap();
  v = interpretarTRIM(t, Erro{"o fsutil terminou com o código 1"});
  if (v < -1 || v > 1) __builtin_trap();
  return 0;
}
