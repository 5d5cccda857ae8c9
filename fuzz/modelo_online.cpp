// The model service's reply about a computer.
#include "fuzz/comum.h"
#include "knowledge/base_modelos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  static const Ficha f = [] {
    Ficha r;
    r.Computador.Fabricante = "Lenovo";
    r.Computador.Modelo = "IdeaPad 3 15ITL6";
    r.CPU.Nome = "Intel(R) Core(TM) i5-1135G7 @ 2.40GHz";
    return r;
  }();
  ServicoZelk s = fuzz::servicoQueResponde(fuzz::texto(dados, n));
  RespostaOnline r = consultarOnline(f, s);
  if (r.entrada && !r.entrada->util()) __builtin_trap();
  return 0;
}
