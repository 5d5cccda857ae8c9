// What the component readings share: the namespaces and the clock limit (the
// clean-up of the texts firmware hands to WMI is in record/normalizar.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "record/normalizar.h"

namespace leitura {

inline constexpr const char* cimv2 = "root\\cimv2";
inline constexpr const char* wmiRaiz = "root\\wmi";
inline constexpr const char* centroSeguranca = "root\\SecurityCenter2";

/// Clocks above this are firmware sentinels (0xFFFF, 0xFFFFFFFF) or garbage:
/// no processor or memory runs anywhere near. They count as not known (0).
inline constexpr int64_t clockMaximoMHz = 20000;

/// The clock in MHz, or 0 when it is beyond any real one.
inline int64_t clockPlausivel(int64_t mhz) { return mhz > clockMaximoMHz ? 0 : mhz; }

}  // namespace leitura
