// SHA-256 (FIPS 180-4) in plain portable code. The performance measurement
// hashes with it on purpose: the points must compare processors, not whether
// one of them has SHA instructions, so this never calls the system's
// (possibly accelerated) implementation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using DigestoSHA256 = std::array<uint8_t, 32>;

class CalculoSHA256 {
 public:
  CalculoSHA256() { reiniciar(); }
  void reiniciar();
  void acrescentar(const void* dados, std::size_t n);
  void acrescentar(std::string_view s) { acrescentar(s.data(), s.size()); }
  /// The digest of everything added; the object starts over afterwards.
  DigestoSHA256 finalizar();

 private:
  void bloco(const uint8_t* p);

  uint32_t h_[8];
  uint8_t resto_[64];
  std::size_t noResto_ = 0;
  uint64_t total_ = 0;  // bytes added
};

DigestoSHA256 sha256(const void* dados, std::size_t n);
DigestoSHA256 sha256(std::string_view s);
/// 64 lower-case hexadecimal characters.
std::string hexSHA256(const DigestoSHA256& d);
