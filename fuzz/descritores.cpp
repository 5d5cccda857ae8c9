// What a drive and WMI say about a disk: the device descriptor and the
// seek-penalty replies, and the partition, logical-disk and device texts.
#include "fuzz/comum.h"
#include "reading/discos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  auto entrada = fuzz::bytes(dados, n);
  barramentoDaResposta(entrada);
  semCabecoteDaResposta(entrada);
  if (n >= 8) nomeDoBarramento(static_cast<uint64_t>(dados[0]) | static_cast<uint64_t>(dados[7]) << 56);
  auto t = fuzz::texto(dados, n);
  discoDaParticao(t);
  letraDaParticao(t);
  letraDoWindows(t);
  numeroDoDisco(t);
  return 0;
}
