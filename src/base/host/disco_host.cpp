// POSIX: fsync of the file, and of its folder after a rename.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/arquivos.h"
#include "base/disco.h"
#include "base/formato.h"

namespace {

// The file's data written whole, retrying what a signal or a short write cut off.
bool escreverTudo(int fd, std::string_view s) {
  while (!s.empty()) {
    ssize_t n = ::write(fd, s.data(), s.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    s.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

Falha gravarArquivoNoDisco(const fs::path& p, std::string_view conteudo, bool privado) {
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, privado ? 0600 : 0666);
  if (fd < 0) {
    int e = errno;
    return falha(formatar("não consegui criar %s: %s", textoDoCaminho(p), std::strerror(e)), e);
  }
  bool ok = escreverTudo(fd, conteudo);
  int e = ok ? 0 : errno;
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    e = errno;
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    ::unlink(p.c_str());
    return falha(formatar("não consegui gravar %s: %s", textoDoCaminho(p), std::strerror(e)), e);
  }
  return {};
}

void gravarPastaNoDisco(const fs::path& pasta) {
  int fd = ::open(pasta.empty() ? "." : pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Some file systems refuse to sync a folder; the file itself is on the disk already.
  (void)::fsync(fd);
  ::close(fd);
}

bool criarSeAusente(const fs::path& p) {
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}
