// The SMART READ DATA sector Windows hands over: the attribute table, then
// every reading that uses it, on a hard disk and on an SSD.
#include "fuzz/comum.h"
#include "reading/smart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  AtributosSMART a = lerAtributosSMART(fuzz::bytes(dados, n));
  for (bool ssd : {false, true}) {
    SaudeDisco s;
    aplicarAtributos(s, a, ssd, "Samsung SSD 860 EVO 500GB", 500.1);
    SaudeDisco t;
    aplicarAtributos(t, a, ssd, "", 0);
  }
  tbGravadosSATA(a, "CT480BX500SSD1", 480.1);
  tbGravadosSATA(a, "KINGSTON SA400S37240G", -1);
  return 0;
}
