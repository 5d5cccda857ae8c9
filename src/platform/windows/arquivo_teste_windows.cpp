// The disk test's file on Windows: write-through, unbuffered, and deleted by
// the system when its handle closes, also when the process ends abnormally.
#include "platform/arquivo_teste.h"

#include "platform/armazenamento.h"
#include "platform/windows/comum_windows.h"

// RtlGenRandom (advapi32), the system's cryptographic random source.
#include <ntsecapi.h>

#include <limits>
#include <vector>

namespace {

std::unexpected<Erro> erroDoSistema(DWORD e) { return falha(win::causa(e), static_cast<long>(e)); }

class ArquivoTesteWindows final : public ArquivoTeste {
 public:
  ArquivoTesteWindows(HANDLE h, std::size_t alinhamento) : alca_(h), alinhamento_(alinhamento) {}

  std::size_t alinhamento() const override { return alinhamento_; }

  Resultado<std::size_t> gravar(const void* dados, std::size_t n) override {
    if (n > std::numeric_limits<DWORD>::max()) return erroDoSistema(ERROR_INVALID_PARAMETER);
    DWORD feito = 0;
    if (!WriteFile(alca_.get(), dados, static_cast<DWORD>(n), &feito, nullptr) || feito != n) {
      DWORD e = GetLastError();
      if (e == ERROR_SUCCESS) e = ERROR_DISK_FULL;
      // A failed block is written again at the same place.
      voltar();
      return erroDoSistema(e);
    }
    pos_ += n;
    return n;
  }

  Resultado<std::size_t> ler(void* destino, std::size_t n) override {
    if (n > std::numeric_limits<DWORD>::max()) return erroDoSistema(ERROR_INVALID_PARAMETER);
    DWORD lido = 0;
    if (!ReadFile(alca_.get(), destino, static_cast<DWORD>(n), &lido, nullptr)) {
      DWORD e = GetLastError();
      if (e == ERROR_HANDLE_EOF) return std::size_t{0};
      return erroDoSistema(e);
    }
    pos_ += lido;
    return static_cast<std::size_t>(lido);
  }

  Falha posicionar(uint64_t deslocamento) override {
    LARGE_INTEGER d;
    d.QuadPart = static_cast<LONGLONG>(deslocamento);
    if (!SetFilePointerEx(alca_.get(), d, nullptr, FILE_BEGIN)) return erroDoSistema(GetLastError());
    pos_ = deslocamento;
    return {};
  }

 private:
  void voltar() {
    LARGE_INTEGER d;
    d.QuadPart = static_cast<LONGLONG>(pos_);
    SetFilePointerEx(alca_.get(), d, nullptr, FILE_BEGIN);
  }

  win::Alca alca_;
  std::size_t alinhamento_;
  uint64_t pos_ = 0;
};

// The logical sector of the volume that holds `caminho`, as the system
// reports it for the volume's root; 0 when it does not say.
uint64_t setorDoVolume(const std::wstring& caminho) {
  std::vector<wchar_t> raiz(caminho.size() + 2);
  if (!GetVolumePathNameW(caminho.c_str(), raiz.data(), static_cast<DWORD>(raiz.size()))) return 0;
  DWORD setoresPorGrupo = 0, bytesPorSetor = 0, livres = 0, total = 0;
  if (!GetDiskFreeSpaceW(raiz.data(), &setoresPorGrupo, &bytesPorSetor, &livres, &total)) return 0;
  return bytesPorSetor;
}

}  // namespace

Resultado<std::unique_ptr<ArquivoTeste>> abrirArquivoTeste(const std::string& caminho) {
  std::wstring c = win::largo(caminho);
  HANDLE h = CreateFileW(c.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_FLAG_WRITE_THROUGH | FILE_FLAG_NO_BUFFERING | FILE_FLAG_DELETE_ON_CLOSE |
                             FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return erroDoSistema(GetLastError());
  return std::unique_ptr<ArquivoTeste>(
      std::make_unique<ArquivoTesteWindows>(h, alinhamentoParaSetor(setorDoVolume(c))));
}

Falha preencherAleatorio(void* destino, std::size_t n) {
  auto* p = static_cast<unsigned char*>(destino);
  while (n > 0) {
    ULONG parte = static_cast<ULONG>(std::min<std::size_t>(n, 1u << 30));
    if (!RtlGenRandom(p, parte)) return falha("não li bytes aleatórios do sistema");
    p += parte;
    n -= parte;
  }
  return {};
}
