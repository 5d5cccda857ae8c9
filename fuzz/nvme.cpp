// The protocol-data reply of the NVMe health log query: the page taken out
// of it, and the page itself applied to a disk's health record.
#include "fuzz/comum.h"
#include "reading/smart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  auto entrada = fuzz::bytes(dados, n);
  if (auto pagina = paginaDoNVMe(entrada)) {
    SaudeDisco s;
    aplicarNVMe(s, *pagina);
  }
  // The same bytes read as a page straight away.
  SaudeDisco s;
  s.Fontes = {"SMART"};
  aplicarNVMe(s, entrada);
  return 0;
}
