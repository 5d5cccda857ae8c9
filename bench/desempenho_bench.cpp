// The load cycle of the performance measurement: cycles per second of one
// worker, and of 2, 4, 8 and one worker per logical processor through
// medirCPU itself. The scaling figure is n-worker cycles/s over (one-worker
// cycles/s × n); goal: 0.8 or more on an idle machine (a busy one shares its
// cores with other work, so the figure drops there).
//
// The reference is the same cycle on bare threads that share nothing, timed
// in the same rounds: its scaling is what the machine itself gives (turbo
// clocks falling as cores wake, cores shared with a host), and
// eficiencia = medirCPU's n-worker rate / the bare n-thread rate is the part
// medirCPU answers for (1 = no cost of its own).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "checks/carga.h"
#include "checks/desempenho.h"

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

// Cycles per second of n bare threads running the cycle for `segundos`,
// each counting on its own after a warm-up eighth.
double referencia(int n, double segundos) {
  using Relogio = std::chrono::steady_clock;
  const auto t0 = Relogio::now();
  const auto aquecido = t0 + std::chrono::duration<double>(segundos / 8);
  const auto prazo = t0 + std::chrono::duration<double>(segundos);
  std::vector<int64_t> ciclos(static_cast<std::size_t>(n) * 16, 0);  // one cache line apart
  std::vector<Relogio::time_point> inicio(static_cast<std::size_t>(n) * 4), fim(inicio.size());
  std::vector<std::thread> ts;
  for (int i = 0; i < n; ++i)
    ts.emplace_back([&, i] {
      CargaCPU c;
      uint8_t x = 0;
      bool contando = false;
      for (;;) {
        auto agora = Relogio::now();
        if (agora >= prazo) break;
        if (!contando && agora > aquecido) {
          contando = true;
          inicio[i * 4] = agora;
        }
        x ^= c.ciclo().D[0];
        if (contando) ++ciclos[i * 16];
      }
      fim[i * 4] = Relogio::now();
      benchmark::DoNotOptimize(x);
    });
  for (auto& t : ts) t.join();
  double taxa = 0;
  for (int i = 0; i < n; ++i) {
    double s = std::chrono::duration<double>(fim[i * 4] - inicio[i * 4]).count();
    if (s > 0) taxa += static_cast<double>(ciclos[i * 16]) / s;
  }
  return taxa;
}

// medirCPU with one worker and with n, and the bare reference with 1 and n,
// in alternating rounds; points / 10 are cycles per second. Each figure is
// the median of the rounds.
void Trabalhadores(benchmark::State& st) {
  using namespace std::chrono_literals;
  const int n = st.range(0) > 0 ? static_cast<int>(st.range(0)) : processadoresLogicos();
  std::vector<double> um, todos, escala, escalaRef, eficiencia;
  for (auto _ : st) {
    double a = medirCPU(1, 2s) / 10;
    double b = medirCPU(n, 2s) / 10;
    double ra = referencia(1, 2);
    double rb = referencia(n, 2);
    um.push_back(a);
    todos.push_back(b);
    if (a > 0) escala.push_back(b / (a * n));
    if (ra > 0) escalaRef.push_back(rb / (ra * n));
    if (rb > 0) eficiencia.push_back(b / rb);
  }
  double e = escala.empty() ? 0 : mediana(escala);
  double r = escalaRef.empty() ? 0 : mediana(escalaRef);
  st.counters["trabalhadores"] = n;
  st.counters["ciclos_s_1"] = mediana(um);
  st.counters["ciclos_s_n"] = mediana(todos);
  st.counters["escala"] = e;
  st.counters["escala_referencia"] = r;
  st.counters["eficiencia"] = eficiencia.empty() ? 0 : mediana(eficiencia);
}
// 0 = one worker per logical processor (what the run uses).
BENCHMARK(Trabalhadores)->Arg(2)->Arg(4)->Arg(8)->Arg(0)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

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
