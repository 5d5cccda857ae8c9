#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "platform/host/host.h"

namespace {

void tratarEImprimir(const std::string& descricao, const std::string& pilha) {
  std::fprintf(stderr, "[%s] %zu quadros\n", descricao.c_str(), pilha.empty() ? 0 : std::count(pilha.begin(), pilha.end(), '\n'));
  _exit(1);
}

// A real invalid write: the undefined-behaviour checker of the sanitizer
// build would stop it before the signal does.
[[gnu::no_sanitize("undefined")]] void escreverEmNulo() {
  volatile int* nulo = nullptr;
  *nulo = 1;
}

}  // namespace

TEST(FalhasHost, PilhaTemUmQuadroPorLinha) {
  auto p = falhasDoHost()->pilha();
  EXPECT_GE(std::count(p.begin(), p.end(), '\n'), 3);
  EXPECT_EQ(p.back(), '\n');
}

TEST(FalhasHostMorte, SinaisFataisChegamAoTratador) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        falhasDoHost()->armar(tratarEImprimir);
        escreverEmNulo();
      },
      testing::ExitedWithCode(1), R"(\[sinal SIGSEGV\] [1-9][0-9]* quadros)");
  // From another thread too.
  EXPECT_EXIT(
      {
        falhasDoHost()->armar(tratarEImprimir);
        std::thread([] { raise(SIGFPE); }).join();
      },
      testing::ExitedWithCode(1), R"(\[sinal SIGFPE\])");
  for (auto [sinal, texto] : {std::pair{SIGBUS, "SIGBUS"}, std::pair{SIGILL, "SIGILL"}}) {
    EXPECT_EXIT(
        {
          falhasDoHost()->armar(tratarEImprimir);
          raise(sinal);
        },
        testing::ExitedWithCode(1), std::string("\\[sinal ") + texto + "\\]");
  }
  // A handler that returns does not keep the process alive.
  EXPECT_EXIT(
      {
        falhasDoHost()->armar([](const std::string&, const std::string&) {});
        raise(SIGSEGV);
        _exit(0);
      },
      testing::KilledBySignal(SIGSEGV), "");
}
