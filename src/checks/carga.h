// The processor load cycle shared by the performance measurement and the
// stress test: SHA-256 over a 64 KB buffer sixteen times, then a 48 × 48
// matrix product and its sum. Every cycle starts from the same state, so every
// cycle of every worker gives the same result, bit for bit; a different
// result means the processor computed wrongly.
//
// Thread safety: a CargaCPU belongs to one worker; cicloDeReferencia() may be
// called from any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "base/sha256.h"

struct ResultadoCiclo {
  double S = 0;     // sum of the product's elements, in index order
  DigestoSHA256 D{};  // the last of the sixteen digests
};

/// Bit-for-bit equality (a plain == would call two NaNs different and 0 and
/// -0 equal).
bool mesmoResultado(const ResultadoCiclo& a, const ResultadoCiclo& b);

inline constexpr std::size_t bytesCarga = 65536;
inline constexpr int ladoMatriz = 48;
inline constexpr int hashesPorCiclo = 16;

class CargaCPU {
 public:
  /// Builds the buffer and the two matrices (the only allocations).
  CargaCPU();
  /// One cycle; allocates nothing.
  ResultadoCiclo ciclo();

 private:
  std::vector<uint8_t> buffer_;
  std::vector<double> a_, b_, c_;
};

/// The result every cycle must give, computed once on first use.
const ResultadoCiclo& cicloDeReferencia();
