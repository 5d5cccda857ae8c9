// Read-only, uncached files on the host: the simulated computer's disk
// images are read this way, so the surface scan meets the disk and not the
// page cache, as on Windows.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/armazenamento.h"

namespace {

// The Windows texts for the same failures, so messages read alike on both builds.
std::string textoDoErro(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return "O sistema não pode encontrar o arquivo especificado.";
    case EACCES:
    case EPERM:
      return "Acesso negado.";
    case EIO:
      return "A solicitação não pôde ser executada por causa de um erro de dispositivo de E/S.";
    default:
      return std::strerror(e);
  }
}

class ArquivoLeituraHost final : public ArquivoLeitura {
 public:
  explicit ArquivoLeituraHost(int fd) : fd_(fd) {}
  ~ArquivoLeituraHost() override { ::close(fd_); }

  Resultado<std::size_t> lerEm(uint64_t posicao, void* destino, std::size_t bytes) override {
    for (;;) {
      ssize_t r = ::pread(fd_, destino, bytes, static_cast<off_t>(posicao));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return falha(textoDoErro(errno), errno);
      return static_cast<std::size_t>(r);
    }
  }

 private:
  int fd_;
};

}  // namespace

Resultado<std::unique_ptr<ArquivoLeitura>> abrirArquivoLeitura(const std::string& caminho) {
  const int modo = O_RDONLY | O_CLOEXEC;
  int fd = ::open(caminho.c_str(), modo | O_DIRECT);
  // tmpfs and some others refuse direct I/O.
  if (fd < 0 && errno == EINVAL) fd = ::open(caminho.c_str(), modo);
  if (fd < 0) return falha(textoDoErro(errno), errno);
  return std::unique_ptr<ArquivoLeitura>(std::make_unique<ArquivoLeituraHost>(fd));
}
