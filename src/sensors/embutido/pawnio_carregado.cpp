// The build was given PawnIO's files: they are embedded beside this file.
#include "sensors/pawnio_embutido.h"

std::string_view ativo_pawnio_instalador();
std::string_view ativo_pawnio_intel();
std::string_view ativo_pawnio_amd17();
std::string_view ativo_pawnio_amd10();
std::string_view ativo_pawnio_lpc();

DadosPawnIO pawnioEmbutido() {
  return {ativo_pawnio_instalador(), ativo_pawnio_intel(), ativo_pawnio_amd17(), ativo_pawnio_amd10(),
          ativo_pawnio_lpc()};
}
