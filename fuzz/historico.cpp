// The history query's output (event XML from wevtutil), read into the 60
// days and drawn as the calendar.
#include "base/tempo.h"
#include "fuzz/comum.h"
#include "reading/historico.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  static const Tempo agora = *Tempo::deRFC3339("2026-03-10T18:30:00-03:00");
  static const FusoHorario fuso = FusoHorario::fixo(-180);
  // A zone that changes its offset along the days, as daylight saving does.
  static const FusoHorario verao{[](std::chrono::sys_seconds t) {
    return t < std::chrono::sys_seconds{std::chrono::seconds{1771200000}} ? -120 : -180;
  }};
  Historico h = interpretarHistorico(fuzz::texto(dados, n), agora, fuso);
  calendarioHTML(&h, agora);
  interpretarHistorico(fuzz::texto(dados, n), agora, verao);
  return 0;
}
