/*
 * Keeps the processor and the memory busy until a deadline and counts every wrong result.
 * Processor workers compare each cycle with the reference; memory workers go through passes, which
 * cuts their part into chunks for umTrecho to write and check. The deadline is looked at only
 * between cycles or chunks, so a worker finishes the one it has begun. Relaxed additions suffice
 * because the counters are plain sums that order no other data.
 */
#include "checks/estresse_trabalho.h"

#include <algorithm>
#include <atomic>

void trabalhadorCPU(const ResultadoCiclo& referencia, const Prazo& prazo, contadores& c) {
  CargaCPU carga;
  while (!prazo.passou()) {
    ResultadoCiclo r = carga.ciclo();
    if (!mesmoResultado(r, referencia)) c.erros.fetch_add(1, std::memory_order_relaxed);
    c.ciclos.fetch_add(1, std::memory_order_relaxed);
  }
}

void trabalhadorCPU(const ResultadoCiclo& referencia, const Prazo& prazo, contadores& c, const CicloCPU& ciclo) {
  while (!prazo.passou()) {
    ResultadoCiclo r = ciclo();
    if (!mesmoResultado(r, referencia)) c.erros.fetch_add(1, std::memory_order_relaxed);
    c.ciclos.fetch_add(1, std::memory_order_relaxed);
  }
}

namespace {

// One chunk of one pass; the three loops are plain sequential walks with the
// pattern computed in registers, and the mismatches summed without branches.
template <bool comGancho>
int64_t umTrecho(uint64_t* t, std::size_t n, std::size_t inicio, uint64_t k, unsigned r, const GanchoMemoria* g) {
  auto padrao = [k, r](std::size_t i) {
    // The multiplier is odd, so within a pass every index gets a different word, and a value that
    // landed at the wrong index shows up as an error.
    const uint64_t x = static_cast<uint64_t>(i) * douradoEstresse;
    // Without the test for 0, pass 64 would shift by 64 bits, which is undefined.
    return (r ? (x << r) | (x >> (64 - r)) : x) ^ k;
  };
  for (std::size_t j = 0; j < n; ++j) t[j] = padrao(inicio + j);
  if constexpr (comGancho) (*g)(1, t, n, inicio);
  // The checks must read the memory back, not what the compiler knows it
  // wrote: without a call in between nothing else would force the loads.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  int64_t erros = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const uint64_t e = padrao(inicio + j);
    erros += t[j] != e;
    // Written even after a mismatch, so one passing fault is not counted again by the second
    // check.
    t[j] = ~e;
  }
  if constexpr (comGancho) (*g)(2, t, n, inicio);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  for (std::size_t j = 0; j < n; ++j) erros += t[j] != ~padrao(inicio + j);
  return erros;
}

template <bool comGancho>
void passes(uint64_t* palavras, std::size_t n, int w, const Prazo& prazo, contadores& c, const GanchoMemoria* g) {
  if (!palavras || n == 0) return;
  for (int64_t p = 1;; ++p) {
    const uint64_t k = static_cast<uint64_t>(w) * douradoEstresse + static_cast<uint64_t>(p) * passoEstresse;
    const unsigned r = static_cast<unsigned>(p & 63);
    for (std::size_t inicio = 0; inicio < n; inicio += palavrasPorTrecho) {
      if (prazo.passou()) return;
      const std::size_t m = std::min(palavrasPorTrecho, n - inicio);
      const int64_t erros = umTrecho<comGancho>(palavras + inicio, m, inicio, k, r, g);
      if (erros > 0) c.erros.fetch_add(erros, std::memory_order_relaxed);
      c.bytes.fetch_add(static_cast<int64_t>(m) * 32, std::memory_order_relaxed);
    }
  }
}

}  // namespace

void trabalhadorMemoria(uint64_t* palavras, std::size_t n, int w, const Prazo& prazo, contadores& c) {
  passes<false>(palavras, n, w, prazo, c, nullptr);
}

void trabalhadorMemoria(uint64_t* palavras, std::size_t n, int w, const Prazo& prazo, contadores& c,
                        const GanchoMemoria& gancho) {
  // Calling an empty std::function would throw, so an empty hook takes the variant without calls.
  if (!gancho) return passes<false>(palavras, n, w, prazo, c, nullptr);
  passes<true>(palavras, n, w, prazo, c, &gancho);
}
