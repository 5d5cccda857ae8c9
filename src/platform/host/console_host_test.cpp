#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <pty.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/host/host.h"

namespace {

// Points standard output at a pipe for the length of a test.
class SaidaCapturada {
 public:
  SaidaCapturada() {
    fflush(stdout);
    antiga_ = dup(1);
    EXPECT_EQ(pipe(tubo_), 0);
    dup2(tubo_[1], 1);
  }
  ~SaidaCapturada() { restaurar(); }
  std::string ler() {
    restaurar();
    std::string r;
    char buf[4096];
    fcntl(tubo_[0], F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = read(tubo_[0], buf, sizeof buf)) > 0;) r.append(buf, static_cast<std::size_t>(n));
    return r;
  }

 private:
  void restaurar() {
    if (antiga_ < 0) return;
    dup2(antiga_, 1);
    close(antiga_);
    close(tubo_[1]);
    antiga_ = -1;
  }
  int antiga_ = -1;
  int tubo_[2] = {-1, -1};
};

}  // namespace

TEST(ConsoleHost, ForaDeUmTerminalEscreveSoOTexto) {
  auto c = consoleDoHost();
  SaidaCapturada s;
  bool saida = true, entrada = true;
  c->sondar(saida, entrada);
  EXPECT_FALSE(saida);      // a pipe is not a console
  EXPECT_FALSE(entrada);    // reads always go through lerBytes
  c->atributo(12);
  EXPECT_FALSE(c->titulo(u"Zelk"));
  std::u16string fogo = u"🔥";
  EXPECT_TRUE(c->escreverWide(u"Memória "));
  // A surrogate pair split between two writes still becomes one character.
  EXPECT_TRUE(c->escreverWide(fogo.substr(0, 1)));
  EXPECT_TRUE(c->escreverWide(fogo.substr(1) + u"\n"));
  EXPECT_TRUE(c->escreverBytes("bytes\xff\n"));
  EXPECT_FALSE(c->criar());
  EXPECT_EQ(s.ler(), "Memória 🔥\nbytes\xff\n");
}

TEST(ConsoleHost, NumTerminalUsaCoresETituloANSI) {
  int mestre = -1, escravo = -1;
  ASSERT_EQ(openpty(&mestre, &escravo, nullptr, nullptr, nullptr), 0);
  fflush(stdout);
  int antiga = dup(1);
  dup2(escravo, 1);
  auto c = consoleDoHost();
  bool saida = false, entrada = true;
  c->sondar(saida, entrada);
  c->atributo(12);
  c->atributo(7);
  bool titulo = c->titulo(u"Zelk\x1b]ruim\x07 · OS 12");
  dup2(antiga, 1);
  close(antiga);
  close(escravo);
  EXPECT_TRUE(saida);
  EXPECT_FALSE(entrada);
  EXPECT_TRUE(titulo);
  std::string r;
  char buf[256];
  fcntl(mestre, F_SETFL, O_NONBLOCK);
  for (ssize_t n; (n = read(mestre, buf, sizeof buf)) > 0;) r.append(buf, static_cast<std::size_t>(n));
  close(mestre);
  // Control characters of the title cannot end the sequence early.
  EXPECT_EQ(r, "\x1b[91m\x1b[0m\x1b]0;Zelk]ruim · OS 12\x07");
}

TEST(ConsoleHost, SinaisViramEventosDeControle) {
  auto c = consoleDoHost();
  std::atomic<int> ultimo{-1}, vezes{0};
  ASSERT_TRUE(c->instalarControle([&](int evento) {
    ultimo = evento;
    ++vezes;
    return true;   // handled: the process goes on
  }));
  auto esperar = [&](int n) {
    for (int i = 0; i < 500 && vezes < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  kill(getpid(), SIGINT);
  esperar(1);
  EXPECT_EQ(ultimo.load(), 0);
  kill(getpid(), SIGTERM);
  esperar(2);
  EXPECT_EQ(ultimo.load(), 2);
  kill(getpid(), SIGHUP);
  esperar(3);
  EXPECT_EQ(ultimo.load(), 2);
  EXPECT_EQ(vezes.load(), 3);
}

TEST(ConsoleHostMorte, EventoNaoTratadoEncerraOProcesso) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto c = consoleDoHost();
        c->instalarControle([](int) { return false; });
        kill(getpid(), SIGTERM);
        std::this_thread::sleep_for(std::chrono::seconds(10));
        _exit(0);
      },
      testing::KilledBySignal(SIGTERM), "");
}
