// A data file of an earlier visit: read back as a record (and written again),
// and found by the search for the computer's earlier measurement.
#include "base/tempo.h"
#include "fuzz/comum.h"
#include "record/ficha_json.h"
#include "checks/desempenho.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  auto t = fuzz::texto(dados, n);
  if (auto f = fichaDeJSON(t)) {
    // What was read is written and read again.
    if (!fichaDeJSON(fichaParaJSON(*f))) __builtin_trap();
  }
  static const std::string raiz = (fuzz::pasta() / "HISTÓRICO DE ATENDIMENTOS").string();
  static const Tempo agora = *Tempo::deRFC3339("2026-03-10T18:30:00-03:00");
  fuzz::gravar(fuzz::pasta() / "HISTÓRICO DE ATENDIMENTOS" / "Fulano - OS 12" / "dados 2026-03-01 10h00.json", t);
  procurarAnterior(raiz, "PC-FUZZ", agora);
  return 0;
}
