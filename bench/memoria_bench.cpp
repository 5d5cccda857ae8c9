// The memory test's write and check passes against the plainest sequential
// store loop and load loop the machine runs, over the same block. Goal: each
// pass at 0.85 or more of its reference ("razao" counters).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/memoria_bloco.h"
#include "checks/memoria.h"

namespace {

using Relogio = std::chrono::steady_clock;

// Far beyond any processor cache: this measures the memory, as the test does.
constexpr std::size_t bytesBloco = std::size_t{512} << 20;

// The references. The stored value comes from outside, so the compiler
// cannot turn the loop into a memset with non-temporal stores.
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

// Speed of the pass over speed of its reference, round by round.
double medianaDasRazoes(const std::vector<double>& referencia, const std::vector<double>& passe) {
  std::vector<double> r;
  for (std::size_t i = 0; i < referencia.size(); ++i) r.push_back(referencia[i] / passe[i]);
  return mediana(std::move(r));
}

void PassesDaMemoria(benchmark::State& st) {
  auto bloco = obterBlocoMemoria(bytesBloco);
  if (!bloco) {
    st.SkipWithError(bloco.error().mensagem.c_str());
    return;
  }
  auto* w = static_cast<uint64_t*>(*bloco);
  const std::size_t n = bytesBloco / sizeof(uint64_t);
  guardarSimples(w, n, 1);  // every page mapped before anything is timed

  // Per round, the time of each side; the ratio reported is the median of
  // the rounds' ratios, so a burst of other work on the machine during one
  // round does not decide it.
  std::vector<double> refEscrita, escrita, refLeitura, conferencia;
  int64_t erros = 0;
  std::size_t volta = 0;
  for (auto _ : st) {
    const uint64_t p = padroesMemoria[volta % 4];
    // Alternate who goes first, so neither side always follows the other.
    if (volta % 2 == 0) {
      refEscrita.push_back(segundos([&] { guardarSimples(w, n, p); }));
      escrita.push_back(segundos([&] { escreverPadrao(w, n, p); }));
      refLeitura.push_back(segundos([&] { benchmark::DoNotOptimize(somarSimples(w, n)); }));
      conferencia.push_back(segundos([&] { erros += conferirPadrao(w, n, p); }));
    } else {
      escrita.push_back(segundos([&] { escreverPadrao(w, n, p); }));
      refEscrita.push_back(segundos([&] { guardarSimples(w, n, p); }));
      escreverPadrao(w, n, p);
      conferencia.push_back(segundos([&] { erros += conferirPadrao(w, n, p); }));
      refLeitura.push_back(segundos([&] { benchmark::DoNotOptimize(somarSimples(w, n)); }));
    }
    ++volta;
  }
  devolverBlocoMemoria(*bloco, bytesBloco);
  if (erros != 0) {
    st.SkipWithError("a conferência achou erros num bloco sem defeito");
    return;
  }

  const double gb = static_cast<double>(bytesBloco) / 1e9;
  st.counters["escrita_GBs"] = gb / mediana(escrita);
  st.counters["escrita_ref_GBs"] = gb / mediana(refEscrita);
  st.counters["escrita_razao"] = medianaDasRazoes(refEscrita, escrita);
  st.counters["conferencia_GBs"] = gb / mediana(conferencia);
  st.counters["leitura_ref_GBs"] = gb / mediana(refLeitura);
  st.counters["conferencia_razao"] = medianaDasRazoes(refLeitura, conferencia);
}
BENCHMARK(PassesDaMemoria)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

}  // namespace

int main(int argc, char** argv) {
#ifdef __OPTIMIZE__
  benchmark::AddCustomContext("otimizado", "sim");
#else
  benchmark::AddCustomContext("otimizado", "não: compile com otimização, senão os números não valem");
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
