// The comparison service's reply: how the computer ranks in the shop network.
#include "fuzz/comum.h"
#include "checks/desempenho.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  Desempenho d;
  d.PC = "PC-FUZZ";
  ServicoZelk s = fuzz::servicoQueResponde(fuzz::texto(dados, n));
  compararNaBase(d, s);
  return 0;
}
