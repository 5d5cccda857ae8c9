// Outside programs on the host: posix_spawn with the program looked up on
// PATH, in a process group of its own so that the time limit kills whatever
// it started too.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

#include "base/formato.h"
#include "platform/programas.h"

extern char** environ;

namespace {

// Collected output beyond this is read and dropped, so a runaway program
// cannot exhaust memory.
constexpr std::size_t maximoSaida = 256u << 20;

std::string causa(int e) {
  switch (e) {
    case ENOENT: return "arquivo não encontrado";
    case EACCES: return "acesso negado";
    case ENOEXEC: return "não é um programa";
    default: return std::error_code(e, std::generic_category()).message();
  }
}

struct Lancamento {
  pid_t pid = -1;
  int erro = 0;
};

// Starts the program. With `saida` >= 0 (a run with a limit) it gets a
// process group of its own, so the limit can kill everything it started, and
// `saida` as standard output, with input and errors on /dev/null (the hidden
// window of Windows). Otherwise it stays in our group with our standard
// handles: a copy started elevated keeps the terminal it was started from
// (in a background group it would be stopped at its first read).
Lancamento lancar(const std::string& programa, const std::vector<std::string>& args, int saida,
                  const std::string& pasta = {}) {
  Lancamento l;
  posix_spawn_file_actions_t fa;
  posix_spawnattr_t at;
  posix_spawn_file_actions_init(&fa);
  posix_spawnattr_init(&at);
  if (!pasta.empty()) posix_spawn_file_actions_addchdir_np(&fa, pasta.c_str());
  if (saida >= 0) {
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, saida, 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  }
  sigset_t vazio, padrao;
  sigemptyset(&vazio);
  sigemptyset(&padrao);
  // Dispositions we may have changed must not reach the child (an ignored
  // signal survives exec).
  for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&padrao, s);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (saida >= 0) flags |= POSIX_SPAWN_SETPGROUP;
  posix_spawnattr_setflags(&at, flags);
  posix_spawnattr_setpgroup(&at, 0);
  posix_spawnattr_setsigmask(&at, &vazio);
  posix_spawnattr_setsigdefault(&at, &padrao);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(programa.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  if (programa.empty()) l.erro = ENOENT;
  else l.erro = posix_spawnp(&l.pid, programa.c_str(), &fa, &at, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&at);
  return l;
}

void esperarFim(pid_t pid, int& status) {
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Reads what is there without blocking; false at the end of the output.
bool drenar(int fd, std::string& saida) {
  char buf[65536];
  for (;;) {
    auto n = read(fd, buf, sizeof buf);
    if (n > 0) {
      if (saida.size() < maximoSaida) saida.append(buf, std::min<std::size_t>(static_cast<std::size_t>(n), maximoSaida - saida.size()));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

class ProgramasHost : public Programas {
 public:
  SaidaPrograma rodar(std::chrono::milliseconds limite, const std::string& programa,
                      const std::vector<std::string>& argumentos) override {
    SaidaPrograma r;
    int tubo[2];
    if (pipe2(tubo, O_CLOEXEC) != 0) {
      int e = errno;
      r.erro = Erro(formatar(erroIniciarPrograma, programa, Erro(causa(e), e)), e);
      return r;
    }
    auto l = lancar(programa, argumentos, tubo[1]);
    close(tubo[1]);
    if (l.erro) {
      close(tubo[0]);
      r.erro = Erro(formatar(erroIniciarPrograma, programa, Erro(causa(l.erro), l.erro)), l.erro);
      return r;
    }
    fcntl(tubo[0], F_SETFL, fcntl(tubo[0], F_GETFL) | O_NONBLOCK);
    // The process's own descriptor wakes the wait when it ends, also while
    // something it started still holds the output open.
    int pfd = -1;
#ifdef SYS_pidfd_open
    pfd = static_cast<int>(syscall(SYS_pidfd_open, l.pid, 0));
#endif

    const auto fim = std::chrono::steady_clock::now() + limite;
    bool aberto = true, terminou = false;
    int status = 0;
    while (!terminou) {
      auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(fim - std::chrono::steady_clock::now()).count();
      if (resta <= 0) break;
      pollfd fds[2];
      nfds_t n = 0;
      if (aberto) fds[n++] = {tubo[0], POLLIN, 0};
      if (pfd >= 0) fds[n++] = {pfd, POLLIN, 0};
      // Without a process descriptor, look at the child now and then.
      int espera = pfd >= 0 ? static_cast<int>(std::min<long long>(resta, 1 << 30)) : static_cast<int>(std::min<long long>(resta, 20));
      int k = n ? poll(fds, n, espera) : (usleep(static_cast<useconds_t>(espera) * 1000), 0);
      if (k < 0 && errno != EINTR) break;
      if (aberto && k > 0 && fds[0].revents) aberto = drenar(tubo[0], r.saida);
      pid_t w;
      while ((w = waitpid(l.pid, &status, WNOHANG)) < 0 && errno == EINTR) {
      }
      if (w == l.pid) terminou = true;
    }

    if (!terminou) {
      // Time limit: the whole group goes, the program and what it started.
      kill(-l.pid, SIGKILL);
      esperarFim(l.pid, status);
      if (aberto) drenar(tubo[0], r.saida);
      close(tubo[0]);
      if (pfd >= 0) close(pfd);
      // Whole seconds as the Windows runner prints them: rounded, at least 1.
      long long segundos = limite.count() <= 0 ? 0 : std::max<long long>(1, (limite.count() + 500) / 1000);
      r.erro = Erro(formatar(erroTempoPrograma, programa, segundos));
      return r;
    }
    if (aberto) drenar(tubo[0], r.saida);
    close(tubo[0]);
    if (pfd >= 0) close(pfd);
    if (WIFEXITED(status)) r.codigo = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) r.codigo = 128 + WTERMSIG(status);
    if (r.codigo != 0) r.erro = Erro(formatar(erroCodigoPrograma, programa, r.codigo), r.codigo);
    return r;
  }

  Falha iniciar(const std::string& programa, const std::vector<std::string>& argumentos) override {
    return iniciarEm({}, programa, argumentos);
  }

  Falha iniciarEm(const std::string& pasta, const std::string& programa,
                  const std::vector<std::string>& argumentos) override {
    auto l = lancar(programa, argumentos, -1, pasta);
    if (l.erro) return falha(formatar(erroIniciarPrograma, programa, Erro(causa(l.erro), l.erro)), l.erro);
    // Someone must collect its end, or it stays a zombie.
    std::thread([pid = l.pid] {
      int status;
      esperarFim(pid, status);
    }).detach();
    return {};
  }
};

}  // namespace

std::shared_ptr<Programas> programasReais() {
  static auto p = std::make_shared<ProgramasHost>();
  return p;
}
