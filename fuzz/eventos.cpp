// The event-count and disk-error outputs of wevtutil.
#include "fuzz/comum.h"
#include "reading/eventos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  auto t = fuzz::texto(dados, n);
  separarErrosDisco(t, "C:");
  separarErrosDisco(t, "");
  contarNaSaida(t);
  return 0;
}
