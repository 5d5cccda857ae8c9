// base-modelos.json beside the program, then a lookup of a computer in it
// the way the built-in copy is searched.
#include "fuzz/comum.h"
#include "knowledge/base_modelos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  static const std::string arquivo = (fuzz::pasta() / "base-modelos.json").string();
  fuzz::gravar(arquivo, fuzz::texto(dados, n));
  BaseModelos b = carregarBase({arquivo, (fuzz::pasta() / "nao-existe" / "base-modelos.json").string()});
  Ficha f;
  f.Computador.Fabricante = "Dell Inc.";
  f.Computador.Modelo = "Latitude 3420";
  f.Placa.Fabricante = "Dell Inc.";
  f.Placa.Modelo = "0X8C6K";
  procurarEmbutida(f, b);
  return 0;
}
