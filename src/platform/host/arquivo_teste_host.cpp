// The disk test's file on Linux: direct, synchronous I/O; unlinked as soon
// as it is open, so no way out of the program leaves it behind.
#include "platform/arquivo_teste.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/formato.h"

namespace {

// The texts Windows gives for the same failures, so messages read alike on
// both builds; anything else keeps the system's own text.
std::string textoDoErro(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return "O sistema não pode encontrar o caminho especificado.";
    case EACCES:
    case EPERM:
      return "Acesso negado.";
    case ENOSPC:
    case EDQUOT:
      return "Não há espaço suficiente no disco.";
    case EROFS:
      return "A mídia está protegida contra gravação.";
    case EIO:
      return "A solicitação não pôde ser executada por causa de um erro de dispositivo de E/S.";
    default:
      return std::strerror(e);
  }
}

std::unexpected<Erro> erroDoSistema(int e) { return falha(textoDoErro(e), e); }

class ArquivoTesteHost final : public ArquivoTeste {
 public:
  explicit ArquivoTesteHost(int fd) : fd_(fd) {}
  ~ArquivoTesteHost() override { ::close(fd_); }

  Resultado<std::size_t> gravar(const void* dados, std::size_t n) override {
    const auto* p = static_cast<const char*>(dados);
    std::size_t feito = 0;
    while (feito < n) {
      ssize_t r = ::write(fd_, p + feito, n - feito);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        int e = r < 0 ? errno : ENOSPC;
        // A failed block is written again at the same place.
        ::lseek(fd_, static_cast<off_t>(pos_), SEEK_SET);
        return erroDoSistema(e);
      }
      feito += static_cast<std::size_t>(r);
    }
    pos_ += n;
    return n;
  }

  Resultado<std::size_t> ler(void* destino, std::size_t n) override {
    for (;;) {
      ssize_t r = ::read(fd_, destino, n);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return erroDoSistema(errno);
      pos_ += static_cast<uint64_t>(r);
      return static_cast<std::size_t>(r);
    }
  }

  Falha posicionar(uint64_t deslocamento) override {
    if (::lseek(fd_, static_cast<off_t>(deslocamento), SEEK_SET) < 0) return erroDoSistema(errno);
    pos_ = deslocamento;
    return {};
  }

 private:
  int fd_;
  uint64_t pos_ = 0;
};

}  // namespace

Resultado<std::unique_ptr<ArquivoTeste>> abrirArquivoTeste(const std::string& caminho) {
  const int modo = O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_SYNC;
  int fd = ::open(caminho.c_str(), modo | O_DIRECT, 0600);
  // tmpfs and a few others refuse direct I/O; synchronous writes still
  // reach the file system, the reads may come from the cache.
  if (fd < 0 && errno == EINVAL) fd = ::open(caminho.c_str(), modo, 0600);
  if (fd < 0) return erroDoSistema(errno);
  if (::unlink(caminho.c_str()) != 0) {
    int e = errno;
    ::close(fd);
    ::unlink(caminho.c_str());
    return erroDoSistema(e);
  }
  return std::unique_ptr<ArquivoTeste>(std::make_unique<ArquivoTesteHost>(fd));
}

Falha preencherAleatorio(void* destino, std::size_t n) {
  auto* p = static_cast<char*>(destino);
  while (n > 0) {
    ssize_t r = ::getrandom(p, n, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return falha(formatar("não li bytes aleatórios do sistema: %s", std::strerror(errno)), errno);
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return {};
}
