// Windows, through the C runtime: _commit is FlushFileBuffers on the file's
// handle. A folder's entries cannot be flushed by a program there.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "base/arquivos.h"
#include "base/disco.h"
#include "base/formato.h"

namespace {

int criar(const fs::path& p) {
  return ::_wopen(p.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

bool escreverTudo(int fd, std::string_view s) {
  while (!s.empty()) {
    unsigned pedaco = s.size() > (1u << 30) ? (1u << 30) : static_cast<unsigned>(s.size());
    int n = ::_write(fd, s.data(), pedaco);
    if (n <= 0) return false;
    s.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

Falha gravarArquivoNoDisco(const fs::path& p, std::string_view conteudo, bool) {
  int fd = criar(p);
  if (fd < 0) {
    int e = errno;
    return falha(formatar("não consegui criar %s: %s", textoDoCaminho(p), std::strerror(e)), e);
  }
  bool ok = escreverTudo(fd, conteudo);
  int e = ok ? 0 : errno;
  if (ok && ::_commit(fd) != 0) {
    ok = false;
    e = errno;
  }
  if (::_close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    ::_wunlink(p.c_str());
    return falha(formatar("não consegui gravar %s: %s", textoDoCaminho(p), std::strerror(e)), e);
  }
  return {};
}

void gravarPastaNoDisco(const fs::path&) {}

bool criarSeAusente(const fs::path& p) {
  int fd = criar(p);
  if (fd < 0) return false;
  ::_close(fd);
  return true;
}
