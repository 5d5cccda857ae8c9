#include "run/acordado.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace {
constexpr uint32_t esContinuo = 0x80000000u;
constexpr uint32_t esAcordado = 0x80000003u;  // continuous + system + display required

struct Sinal {
  std::mutex mu;
  std::condition_variable cv;
  bool liberado = false;
  std::atomic<bool> usado{false};
};
}  // namespace

std::function<void()> manterAcordado(Sistema& s) {
  if (!s.temEstadoExecucao()) return [] {};
  auto sinal = std::make_shared<Sinal>();
  std::promise<void> pronto;
  auto futuro = pronto.get_future();
  // The execution state belongs to the thread that set it, so one thread sets
  // it and the same thread resets it.
  std::thread([&s, sinal, pronto = std::move(pronto)]() mutable {
    s.estadoExecucao(esAcordado);
    pronto.set_value();
    std::unique_lock t(sinal->mu);
    sinal->cv.wait(t, [&] { return sinal->liberado; });
    s.estadoExecucao(esContinuo);
  }).detach();
  futuro.wait();
  return [sinal] {
    if (sinal->usado.exchange(true)) return;
    {
      std::lock_guard t(sinal->mu);
      sinal->liberado = true;
    }
    sinal->cv.notify_all();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  };
}
