// The load cycle of the performance measurement: cycles per second of one
// worker, and of one worker per logical processor through medirCPU itself.
// The scaling figure is all-worker cycles/s over (one-worker cycles/s ×
// workers); goal: 0.8 or more on an idle machine (a busy one shares its
// cores with other work, so the figure drops there).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "tests/carga.h"
#include "tests/desempenho.h"

namespace {

double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// One cycle on this thread: the cost the points are made of.
void CicloDaCarga(benchmark::State& st) {
  CargaCPU c;
  for (auto _ : st) benchmark::DoNotOptimize(c.ciclo());
  st.counters["ciclos_s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(CicloDaCarga)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// medirCPU with one worker and with all, in alternating rounds; points / 10
// are cycles per second. The scaling is the median of the rounds' ratios.
void TodosOsTrabalhadores(benchmark::State& st) {
  using namespace std::chrono_literals;
  const int n = processadoresLogicos();
  std::vector<double> um, todos, escala;
  for (auto _ : st) {
    double a = medirCPU(1, 2s) / 10;
    double b = medirCPU(n, 2s) / 10;
    um.push_back(a);
    todos.push_back(b);
    if (a > 0) escala.push_back(b / (a * n));
  }
  st.counters["trabalhadores"] = n;
  st.counters["ciclos_s_1"] = mediana(um);
  st.counters["ciclos_s_todos"] = mediana(todos);
  st.counters["escala"] = escala.empty() ? 0 : mediana(escala);
  st.counters["pontos_1"] = 10 * mediana(um);
  st.counters["pontos_todos"] = 10 * mediana(todos);
}
BENCHMARK(TodosOsTrabalhadores)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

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
