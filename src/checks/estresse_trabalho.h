// The load workers of the stress test. Each runs on a thread of its own until
// the phase's deadline, without sleeping, and checks its own results:
//
//   trabalhadorCPU      runs processor load cycles and compares every result,
//                       bit for bit, with the reference cycle computed before
//                       the load started;
//   trabalhadorMemoria  writes a pattern over its part of the memory block,
//                       reads it back, writes its complement and reads again.
//
// Thread safety: workers share only the phase's counters (atomic additions)
// and read the reference and the deadline. Every failure is counted, never
// fatal. Typical use (rodarFase): one contadores per phase, P processor
// workers and M memory workers started on threads, all joined at the end.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "checks/carga.h"

using RelogioEstresse = std::chrono::steady_clock;

/// The shared counters of one phase (64-bit, atomic).
struct contadores {
  std::atomic<int64_t> erros{0};
  std::atomic<int64_t> ciclos{0};
  std::atomic<int64_t> bytes{0};
};

/// When the workers stop: a deadline, or (tests) a condition of their own.
/// The condition is called from every worker and must be thread-safe.
class Prazo {
 public:
  explicit Prazo(RelogioEstresse::time_point fim) : fim_(fim) {}
  explicit Prazo(std::function<bool()> acabou) : acabou_(std::move(acabou)) {}
  bool passou() const { return acabou_ ? acabou_() : RelogioEstresse::now() >= fim_; }

 private:
  RelogioEstresse::time_point fim_{};
  std::function<bool()> acabou_;
};

/// One load cycle; a worker calls its own source from its own thread.
using CicloCPU = std::function<ResultadoCiclo()>;

/// Builds its own load object and runs cycles until the deadline: every
/// cycle adds 1 to `c.ciclos`, a result different from `referencia` adds 1
/// to `c.erros`.
void trabalhadorCPU(const ResultadoCiclo& referencia, const Prazo& prazo, contadores& c);
/// The same with the cycles coming from `ciclo`.
void trabalhadorCPU(const ResultadoCiclo& referencia, const Prazo& prazo, contadores& c, const CicloCPU& ciclo);

inline constexpr uint64_t douradoEstresse = 0x9E3779B97F4A7C15ull;   // G
inline constexpr uint64_t passoEstresse = 0xD1B54A32D192ED03ull;     // added per pass
inline constexpr std::size_t palavrasPorTrecho = 65536;

/// The word a pass expects at index i of the part (before its complement is
/// written): rotate-left(i × G, p mod 64) XOR (w × G + p × passo).
inline uint64_t esperadoMemoria(std::size_t i, int w, int64_t p) {
  const uint64_t k = static_cast<uint64_t>(w) * douradoEstresse + static_cast<uint64_t>(p) * passoEstresse;
  const unsigned r = static_cast<unsigned>(p & 63);
  const uint64_t x = static_cast<uint64_t>(i) * douradoEstresse;
  return (r ? (x << r) | (x >> (64 - r)) : x) ^ k;
}

/// Where a test may disturb the memory: called for each chunk after the
/// pattern was written (`etapa` 1) and after its complement was written
/// (`etapa` 2), with the chunk, its length and the index of its first word.
using GanchoMemoria = std::function<void(int etapa, uint64_t* trecho, std::size_t n, std::size_t inicio)>;

/// Passes p = 1, 2, 3 … over `n` words until the deadline, checked before
/// each chunk of 65,536 words. Per chunk: write the pattern, read it back
/// (a different word is an error) writing its complement, read that back
/// (a different word is an error); then add the chunk's errors to `c.erros`
/// and 32 bytes per word (four accesses of 8 bytes) to `c.bytes`.
/// `w` is the worker's number, from 1.
void trabalhadorMemoria(uint64_t* palavras, std::size_t n, int w, const Prazo& prazo, contadores& c);
void trabalhadorMemoria(uint64_t* palavras, std::size_t n, int w, const Prazo& prazo, contadores& c,
                        const GanchoMemoria& gancho);
