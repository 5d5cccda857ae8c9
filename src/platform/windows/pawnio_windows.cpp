// The PawnIO driver through the real system: the device controls, the
// service control manager and SetupAPI's driver-package uninstall.
#include <windows.h>

#include <vector>

#include "base/formato.h"
#include "platform/pawnio.h"
#include "platform/windows/comum_windows.h"
#include "platform/windows/pawnio_windows.h"

namespace win {
namespace {

constexpr const wchar_t* caminhoDispositivo = L"\\\\?\\GLOBALROOT\\Device\\PawnIO";
// SetupAPI's force-delete flag of SetupUninstallOEMInf.
constexpr DWORD suoiForcarApagar = 0x00000001;

Erro erroDoSistema(DWORD codigo) { return Erro(causa(codigo), static_cast<long>(codigo)); }

class DispositivoWindows final : public DispositivoPawnIO {
 public:
  explicit DispositivoWindows(Alca h) : h_(std::move(h)) {}

  Falha carregar(std::span<const uint8_t> modulo, TipoModulo) override {
    if (!h_.valida()) return std::unexpected(erroDoSistema(ERROR_INVALID_HANDLE));
    if (modulo.size() > MAXDWORD) return std::unexpected(erroDoSistema(ERROR_INVALID_PARAMETER));
    DWORD devolvidos = 0;
    if (!DeviceIoControl(h_.get(), controleCarregarPawnIO, const_cast<uint8_t*>(modulo.data()),
                         static_cast<DWORD>(modulo.size()), nullptr, 0, &devolvidos, nullptr))
      return std::unexpected(erroDoSistema(GetLastError()));
    return {};
  }

  Resultado<std::size_t> executar(std::span<const uint8_t> entrada, std::span<uint8_t> saida) override {
    if (!h_.valida()) return std::unexpected(erroDoSistema(ERROR_INVALID_HANDLE));
    if (entrada.size() > MAXDWORD || saida.size() > MAXDWORD)
      return std::unexpected(erroDoSistema(ERROR_INVALID_PARAMETER));
    DWORD devolvidos = 0;
    if (!DeviceIoControl(h_.get(), controleExecutarPawnIO, const_cast<uint8_t*>(entrada.data()),
                         static_cast<DWORD>(entrada.size()), saida.empty() ? nullptr : saida.data(),
                         static_cast<DWORD>(saida.size()), &devolvidos, nullptr))
      return std::unexpected(erroDoSistema(GetLastError()));
    return static_cast<std::size_t>(devolvidos);
  }

  void fechar() override { h_.trocar(nullptr); }

 private:
  Alca h_;
};

class ArquivoPresoWindows final : public ArquivoPreso {
 public:
  explicit ArquivoPresoWindows(Alca h) : h_(std::move(h)) {}

  Resultado<std::string> conteudo(std::size_t maximo) override {
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(h_.get(), zero, nullptr, FILE_BEGIN)) return std::unexpected(erroDoSistema(GetLastError()));
    std::string r;
    std::vector<char> buf(1 << 16);
    for (;;) {
      DWORD lidos = 0;
      if (!ReadFile(h_.get(), buf.data(), static_cast<DWORD>(buf.size()), &lidos, nullptr))
        return std::unexpected(erroDoSistema(GetLastError()));
      if (lidos == 0) return r;
      r.append(buf.data(), lidos);
      if (r.size() > maximo) {
        r.resize(maximo);
        return r;
      }
    }
  }

 private:
  Alca h_;
};

// Service handles closed on every way out.
struct AlcaServico {
  SC_HANDLE h = nullptr;
  ~AlcaServico() {
    if (h) CloseServiceHandle(h);
  }
};

// Deletes what is inside `pasta`, then the folder; a reparse point is
// removed itself and never entered.
void apagarArvore(const std::wstring& pasta) {
  DWORD atributos = GetFileAttributesW(pasta.c_str());
  if (atributos == INVALID_FILE_ATTRIBUTES) return;
  if (atributos & FILE_ATTRIBUTE_REPARSE_POINT) {
    if (atributos & FILE_ATTRIBUTE_DIRECTORY)
      RemoveDirectoryW(pasta.c_str());
    else
      DeleteFileW(pasta.c_str());
    return;
  }
  if (!(atributos & FILE_ATTRIBUTE_DIRECTORY)) {
    if (atributos & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(pasta.c_str(), atributos & ~FILE_ATTRIBUTE_READONLY);
    DeleteFileW(pasta.c_str());
    return;
  }
  WIN32_FIND_DATAW d;
  HANDLE busca = FindFirstFileExW((pasta + L"\\*").c_str(), FindExInfoBasic, &d, FindExSearchNameMatch, nullptr, 0);
  if (busca != INVALID_HANDLE_VALUE) {
    do {
      std::wstring nome = d.cFileName;
      if (nome == L"." || nome == L"..") continue;
      apagarArvore(pasta + L"\\" + nome);
    } while (FindNextFileW(busca, &d));
    FindClose(busca);
  }
  RemoveDirectoryW(pasta.c_str());
}

class PawnIOWindows final : public PawnIO {
 public:
  explicit PawnIOWindows(std::shared_ptr<Programas> programas) : programas_(std::move(programas)) {}

  Resultado<std::unique_ptr<DispositivoPawnIO>> abrir() override {
    Alca h(CreateFileW(caminhoDispositivo, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valida()) {
      DWORD e = GetLastError();
      return falha(formatar("não consegui abrir o PawnIO: %s", causa(e)), static_cast<long>(e));
    }
    return std::unique_ptr<DispositivoPawnIO>(std::make_unique<DispositivoWindows>(std::move(h)));
  }

  bool removerServico() override {
    AlcaServico gerente{OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT)};
    if (!gerente.h) return false;
    AlcaServico servico{OpenServiceW(gerente.h, L"PawnIO", SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE)};
    if (!servico.h) return false;
    SERVICE_STATUS estado{};
    ControlService(servico.h, SERVICE_CONTROL_STOP, &estado);   // a stopped service refuses; it is deleted anyway
    return DeleteService(servico.h) != 0;
  }

  Falha desinstalarINF(const std::string& nomeINF) override {
    using Desinstalar = BOOL(WINAPI*)(PCWSTR, DWORD, PVOID);
    // Loaded when needed: the program links no SetupAPI otherwise.
    static HMODULE setupapi = bibliotecaDoSistema(L"setupapi.dll");
    auto f = funcao<Desinstalar>(setupapi, "SetupUninstallOEMInfW");
    if (!f) return std::unexpected(erroDoSistema(ERROR_PROC_NOT_FOUND));
    std::wstring nome = largo(nomeINF);
    if (!f(nome.c_str(), suoiForcarApagar, nullptr)) return std::unexpected(erroDoSistema(GetLastError()));
    return {};
  }

  SaidaPrograma rodarInstalador(std::chrono::milliseconds limite, const std::string& caminho,
                                const std::vector<std::string>& argumentos) override {
    return programas_->rodar(limite, caminho, argumentos);
  }

  Resultado<std::unique_ptr<ArquivoPreso>> prender(const std::string& caminho) override {
    // Read access, sharing only reading: nobody may write, rename or delete
    // it while held; the system's loader still opens it to run it.
    std::wstring c = largo(caminho);
    Alca h(CreateFileW(c.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr));
    if (!h.valida()) {
      DWORD e = GetLastError();
      return falha(formatar("não consegui abrir %s: %s", caminho, causa(e)), static_cast<long>(e));
    }
    return std::unique_ptr<ArquivoPreso>(std::make_unique<ArquivoPresoWindows>(std::move(h)));
  }

  void apagarPasta(const std::string& caminho) override {
    std::wstring c = largo(caminho);
    while (c.size() > 3 && (c.back() == L'\\' || c.back() == L'/')) c.pop_back();
    if (c.size() > 3) apagarArvore(c);
  }

  std::optional<std::string> caminhoLocal(std::string_view caminhoWindows) override {
    if (caminhoWindows.empty()) return std::nullopt;
    return std::string(caminhoWindows);
  }

 private:
  std::shared_ptr<Programas> programas_;
};

}  // namespace

std::shared_ptr<PawnIO> novoPawnIO(std::shared_ptr<Programas> programas) {
  return std::make_shared<PawnIOWindows>(std::move(programas));
}

}  // namespace win
