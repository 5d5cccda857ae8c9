// What a Super I/O chip family gives the shared code: how to reach one of
// its hardware-monitor registers and how to read its temperatures and fans.
// Only the Super I/O files include this.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "sensors/superio.h"

struct FamiliaSuperIO {
  virtual ~FamiliaSuperIO() = default;
  /// Nothing when the port read failed or the chip did not really answer.
  virtual std::optional<uint8_t> lerRegistrador(const ChipPlaca& c, uint16_t r) const = 0;
  /// Every input the chip names, before the range check all families share.
  virtual std::vector<LeituraPlaca> temperaturas(const ChipPlaca& c) const = 0;
  virtual std::vector<Ventoinha> ventoinhas(const ChipPlaca& c) const = 0;
};

namespace superio {

/// The hardware monitor's base (register 60 of the selected device), read
/// twice: a chip still waking up gives two different values.
std::pair<uint16_t, uint16_t> baseDuasVezes(portaLPC& p);

inline double comSinal(uint8_t v) { return static_cast<int8_t>(v); }

}  // namespace superio
