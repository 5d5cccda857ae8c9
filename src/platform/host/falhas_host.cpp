// Fatal signals and stack traces on the host.
#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/host/host.h"

namespace {

std::string pilhaAgora(int pular) {
  void* q[128];
  int n = backtrace(q, 128);
  char** s = backtrace_symbols(q, n);
  std::string r;
  for (int i = pular; i < n; ++i) {
    r += s ? s[i] : "?";
    r += '\n';
  }
  std::free(s);
  return r;
}

const char* nomeDoSinal(int s) {
  switch (s) {
    case SIGSEGV: return "sinal SIGSEGV";
    case SIGBUS: return "sinal SIGBUS";
    case SIGFPE: return "sinal SIGFPE";
    case SIGILL: return "sinal SIGILL";
    default: return "sinal desconhecido";
  }
}

std::function<void(const std::string&, const std::string&)>* tratador = nullptr;
std::atomic<bool> dentro{false};

void aoFalhar(int s, siginfo_t*, void*) {
  // A failure inside the handler itself ends the process at once.
  if (!dentro.exchange(true) && tratador) (*tratador)(nomeDoSinal(s), pilhaAgora(2));
  // The handler should not return; if it does, the default action ends the
  // process (the handler was reset on entry).
  signal(s, SIG_DFL);
  raise(s);
}

class FalhasHost : public Falhas {
 public:
  std::string pilha() override { return pilhaAgora(1); }

  void armar(std::function<void(const std::string&, const std::string&)> tratar) override {
    std::lock_guard t(mu_);
    // Kept for the whole process: a signal may arrive at any moment after this.
    tratador = new std::function<void(const std::string&, const std::string&)>(std::move(tratar));
    // backtrace() loads its unwinder on first use; do that now, not in the handler.
    pilhaAgora(0);
    // An own stack, so that a stack overflow still reaches the handler.
    static char pilhaAlternativa[1 << 16];
    stack_t ss{};
    ss.ss_sp = pilhaAlternativa;
    ss.ss_size = sizeof pilhaAlternativa;
    sigaltstack(&ss, nullptr);
    struct sigaction sa {};
    sa.sa_sigaction = aoFalhar;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigaction(s, &sa, nullptr);
  }

 private:
  std::mutex mu_;
};

}  // namespace

std::shared_ptr<Falhas> falhasDoHost() {
  static auto f = std::make_shared<FalhasHost>();
  return f;
}
