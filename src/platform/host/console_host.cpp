// The host's terminal as the program's console.
#include <termios.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

#include "base/texto.h"
#include "platform/host/host.h"

namespace {

bool escreverTudo(int fd, std::string_view b) {
  while (!b.empty()) {
    auto n = write(fd, b.data(), b.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    b.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Windows console attribute (low nibble: blue 1, green 2, red 4, bright 8)
// as an ANSI colour; 7, the normal one, resets.
std::string ansi(int cor) {
  int f = cor & 0x0F;
  if (f == 7) return "\x1b[0m";
  int indice = ((f & 4) ? 1 : 0) | ((f & 2) ? 2 : 0) | ((f & 1) ? 4 : 0);
  int base = (f & 8) ? 90 : 30;
  return "\x1b[" + std::to_string(base + indice) + "m";
}

// Control events: the signal handler only writes the signal's number into a
// pipe; a helper thread calls the program's handler outside signal context.
int tubo[2] = {-1, -1};
std::mutex muControle;
Console::Controle controle;

void aoSinal(int s) {
  int salvo = errno;
  unsigned char b = static_cast<unsigned char>(s);
  [[maybe_unused]] auto n = write(tubo[1], &b, 1);
  errno = salvo;
}

void vigiar() {
  for (;;) {
    unsigned char b;
    auto n = read(tubo[0], &b, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    int sinal = b;
    int evento = sinal == SIGINT ? 0 : 2;   // Ctrl+C; terminal closed or asked to end
    Console::Controle c;
    {
      std::lock_guard t(muControle);
      c = controle;
    }
    if (c && c(evento)) continue;
    // Not handled: the default action, as Windows ends the process.
    signal(sinal, SIG_DFL);
    kill(getpid(), sinal);
  }
}

class ConsoleHost : public Console {
 public:
  void sondar(bool& saidaConsole, bool& entradaConsole) override {
    saidaConsole = isatty(1) == 1;
    entradaConsole = false;
  }

  bool criar() override { return false; }

  bool escreverWide(std::u16string_view pedaco) override {
    std::lock_guard t(mu_);
    std::u16string s = pendente_;
    pendente_.clear();
    s.append(pedaco);
    // A surrogate pair cut between two writes is joined with the next one.
    if (!s.empty() && s.back() >= 0xD800 && s.back() <= 0xDBFF) {
      pendente_ = s.back();
      s.pop_back();
    }
    return escreverTudo(1, texto::deUTF16(s));
  }

  bool escreverBytes(std::string_view bytes) override { return escreverTudo(1, bytes); }

  std::optional<std::u16string> lerWide(std::size_t) override { return std::nullopt; }

  long lerBytes(char* destino, std::size_t maximo) override {
    for (;;) {
      auto n = read(0, destino, maximo);
      if (n < 0 && errno == EINTR) continue;
      return n < 0 ? -1 : static_cast<long>(n);
    }
  }

  void atributo(int cor) override {
    if (isatty(1) == 1) escreverTudo(1, ansi(cor));
  }

  void eco(bool mostrar) override {
    termios t{};
    if (!isatty(0) || tcgetattr(0, &t) != 0) return;
    if (mostrar)
      t.c_lflag |= ECHO;
    else
      t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(0, TCSANOW, &t);
  }

  bool titulo(std::u16string_view t) override {
    if (isatty(1) != 1) return false;
    std::string s;
    // Control characters would end the sequence early or start another.
    for (char c : texto::deUTF16(t))
      if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) s.push_back(c);
    return escreverTudo(1, "\x1b]0;" + s + "\x07");
  }

  bool instalarControle(Controle c) override {
    {
      std::lock_guard t(muControle);
      controle = std::move(c);
    }
    static std::once_flag uma;
    static bool pronto = false;
    std::call_once(uma, [] {
      if (pipe2(tubo, O_CLOEXEC) != 0) return;
      std::thread(vigiar).detach();
      struct sigaction sa {};
      sa.sa_handler = aoSinal;
      sigemptyset(&sa.sa_mask);
      sa.sa_flags = SA_RESTART;
      pronto = sigaction(SIGINT, &sa, nullptr) == 0 && sigaction(SIGTERM, &sa, nullptr) == 0 &&
               sigaction(SIGHUP, &sa, nullptr) == 0;
    });
    return pronto;
  }

 private:
  std::mutex mu_;
  std::u16string pendente_;
};

}  // namespace

std::shared_ptr<Console> consoleDoHost() {
  static auto c = std::make_shared<ConsoleHost>();
  return c;
}
