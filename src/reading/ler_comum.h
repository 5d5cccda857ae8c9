// What the component readings share: the namespaces and the clean-up of the
// texts that firmware and drivers hand to WMI.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace leitura {

inline constexpr const char* cimv2 = "root\\cimv2";
inline constexpr const char* wmiRaiz = "root\\wmi";
inline constexpr const char* centroSeguranca = "root\\SecurityCenter2";

/// Clocks above this are firmware sentinels (0xFFFF, 0xFFFFFFFF) or garbage:
/// no processor or memory runs anywhere near. They count as not known (0).
inline constexpr int64_t clockMaximoMHz = 20000;

/// The clock in MHz, or 0 when it is beyond any real one.
inline int64_t clockPlausivel(int64_t mhz) { return mhz > clockMaximoMHz ? 0 : mhz; }

/// The text with every control character (C0, DEL, C1) turned into a blank.
/// Firmware strings sometimes carry them; they would garble the console and
/// the report, and a blank is what `limpar` and trimming then remove.
std::string semControle(std::string_view s);

/// `limpar` of the text after semControle.
std::string limpo(std::string_view s);

/// The text after semControle, trimmed.
std::string aparado(std::string_view s);

}  // namespace leitura
