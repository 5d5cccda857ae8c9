// The CRM's replies: the open orders and technicians, and a new order.
#include "fuzz/comum.h"
#include "shop/crm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  ServicoZelk s = fuzz::servicoQueResponde(fuzz::texto(dados, n));
  InicioCRM i = inicioCRM(s);
  tecnicoPadrao(i.Tecnicos, 7, "Ana");
  criarOSnoCRM(s, 7, "Fulano de Tal", "(11) 91234-5678", "não liga");
  return 0;
}
