// The stress test's memory worker against the plainest sequential store loop
// followed by a load loop over the same block, in the same run. Goal: the
// worker's bytes per second ("razao") at 0.7 or more of the reference's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/memoria_bloco.h"
#include "checks/estresse_trabalho.h"

namespace {

using Relogio = std::chrono::steady_clock;

// Far beyond any processor cache, as the stress test's block is.
constexpr std::size_t bytesBloco = std::size_t{512} << 20;

// The reference. The stored value comes from outside, so the compiler cannot
// turn the loop into a memset with non-temporal stores.
[[gnu::noinline]] void guardarSimples(uint64_t* w, std::size_t n, uint64_t v) {
  for (std::size_t i = 0; i < n; ++i) w[i] = v;
}
[[gnu::noinline]] uint64_t somarSimples(const uint64_t* w, std::size_t n) {
  uint64_t s = 0;
  for (std::size_t i = 0; i < n; ++i) s += w[i];
  return s;
}

template <typename F>
double segundos(F&& f) {
  auto t0 = Relogio::now();
  f();
  benchmark::ClobberMemory();
  return std::chrono::duration<double>(Relogio::now() - t0).count();
}

double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// One whole pass of the worker: it stops at the look after the last chunk.
int64_t umPasse(uint64_t* w, std::size_t n, int64_t& erros) {
  const int trechos = static_cast<int>((n + palavrasPorTrecho - 1) / palavrasPorTrecho);
  std::atomic<int> vistos{0};
  contadores c;
  trabalhadorMemoria(w, n, 1, Prazo([&] { return vistos.fetch_add(1, std::memory_order_relaxed) >= trechos; }), c);
  erros += c.erros.load();
  return c.bytes.load();
}

void TrabalhadorDeMemoria(benchmark::State& st) {
  auto bloco = obterBlocoMemoria(bytesBloco);
  if (!bloco) {
    st.SkipWithError(bloco.error().mensagem.c_str());
    return;
  }
  auto* w = static_cast<uint64_t*>(*bloco);
  const std::size_t n = bytesBloco / sizeof(uint64_t);
  guardarSimples(w, n, 1);  // every page mapped before anything is timed

  // Per round the speed of each side; the ratio is the median of the rounds'
  // ratios, so a burst of other work on the machine does not decide it.
  std::vector<double> razoes, refBps, trabBps;
  int64_t erros = 0;
  std::size_t volta = 0;
  for (auto _ : st) {
    double tRef = 0, tTrab = 0;
    int64_t bytes = 0;
    auto referencia = [&] {
      tRef = segundos([&] { guardarSimples(w, n, volta); }) +
             segundos([&] { benchmark::DoNotOptimize(somarSimples(w, n)); });
    };
    auto trabalhador = [&] { tTrab = segundos([&] { bytes = umPasse(w, n, erros); }); };
    // Alternate who goes first, so neither side always follows the other.
    if (volta % 2 == 0) {
      referencia();
      trabalhador();
    } else {
      trabalhador();
      referencia();
    }
    const double ref = 2.0 * static_cast<double>(n * sizeof(uint64_t)) / tRef;
    const double trab = static_cast<double>(bytes) / tTrab;
    refBps.push_back(ref);
    trabBps.push_back(trab);
    razoes.push_back(trab / ref);
    ++volta;
  }
  st.counters["razao"] = mediana(razoes);
  st.counters["trabalhador_GBps"] = mediana(trabBps) / 1e9;
  st.counters["referencia_GBps"] = mediana(refBps) / 1e9;
  st.counters["erros"] = static_cast<double>(erros);
  devolverBlocoMemoria(*bloco, bytesBloco);
}
BENCHMARK(TrabalhadorDeMemoria)->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace

BENCHMARK_MAIN();
