// PawnIO's installer and its four signed modules, carried by the program as
// opaque data and handed to the system unchanged. A build that was not
// given the files (the CMake setting ZR_PAWNIO_PASTA) carries none of them.
#pragma once

#include <string_view>

#include "platform/pawnio_modulo.h"

struct DadosPawnIO {
  std::string_view instalador;   // PawnIO_setup.exe
  std::string_view intel;        // Intel processors (MSR)
  std::string_view amd17;        // AMD family 23 and later (SMN)
  std::string_view amd10;        // AMD families 16 to 22 (miscellaneous-control function)
  std::string_view lpc;          // LPC / Super I/O ports

  std::string_view modulo(TipoModulo t) const {
    switch (t) {
      case TipoModulo::intel: return intel;
      case TipoModulo::amd17: return amd17;
      case TipoModulo::amd10: return amd10;
      case TipoModulo::lpc: return lpc;
    }
    return {};
  }
  /// No module at all: nothing can be read, whatever is installed.
  bool semModulos() const { return intel.empty() && amd17.empty() && amd10.empty() && lpc.empty(); }
};

/// What this build carries (all empty when it carries nothing).
DadosPawnIO pawnioEmbutido();
