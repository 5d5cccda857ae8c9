// loja.json beside the program, as a technician or a damaged stick leaves it;
// then what the report makes of the shop's site.
#include "fuzz/comum.h"
#include "shop/loja.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  static const PastasLoja pastas{(fuzz::pasta() / "programa").string(), (fuzz::pasta() / "documentos").string()};
  fuzz::gravar(fuzz::pasta() / "programa" / "loja.json", fuzz::texto(dados, n));
  LojaCarregada c = carregarLoja(pastas);
  if (c.achou) {
    if (c.loja.Nome.find_first_not_of(" \t\r\n") == std::string::npos) __builtin_trap();
    lojaJSON(c.loja);
    siteDaLoja(c.loja.Site);
  }
  return 0;
}
