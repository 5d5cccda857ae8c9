#include "platform/windows/comum_windows.h"

#include <shellapi.h>
#include <shlobj.h>
#include <knownfolders.h>
#include <objbase.h>

#include <cstddef>
#include <vector>

// Structures filled here by hand, checked against the x64 layout.
static_assert(sizeof(SHELLEXECUTEINFOW) == 112 && offsetof(SHELLEXECUTEINFOW, nShow) == 48 &&
              offsetof(SHELLEXECUTEINFOW, hProcess) == 104);
static_assert(sizeof(MEMORYSTATUSEX) == 64 && offsetof(MEMORYSTATUSEX, ullTotalPhys) == 8 &&
              offsetof(MEMORYSTATUSEX, ullAvailPhys) == 16);
static_assert(sizeof(SYSTEM_POWER_STATUS) == 12 && offsetof(SYSTEM_POWER_STATUS, BatteryLifePercent) == 2);
static_assert(sizeof(TOKEN_ELEVATION) == 4);

namespace win {
namespace {

using EstadoExecucaoFn = EXECUTION_STATE(WINAPI*)(EXECUTION_STATE);

// Loaded at run time: the facility says whether the call exists.
EstadoExecucaoFn estadoExecucaoFn() {
  static const EstadoExecucaoFn f = [] {
    HMODULE k = GetModuleHandleW(L"kernel32.dll");
    return funcao<EstadoExecucaoFn>(k, "SetThreadExecutionState");
  }();
  return f;
}

// "\\?\C:\x" gives "C:\x"; "\\?\UNC\srv\share" gives "\\srv\share".
std::wstring semPrefixoLongo(std::wstring p) {
  if (p.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + p.substr(7);
  if (p.rfind(L"\\\\?\\", 0) == 0) return p.substr(4);
  return p;
}

std::optional<std::string> pastaConhecida(REFKNOWNFOLDERID id) {
  PWSTR p = nullptr;
  HRESULT hr = SHGetKnownFolderPath(id, 0, nullptr, &p);
  std::optional<std::string> r;
  if (SUCCEEDED(hr) && p) r = estreito(p);
  if (p) CoTaskMemFree(p);
  if (r && r->empty()) r.reset();
  return r;
}

// Fills a buffer through a call that returns the length it needs when the
// buffer is too small (the environment and temporary-folder calls).
template <class F>
std::optional<std::wstring> comBufferCrescente(F chamada) {
  std::vector<wchar_t> buf(260);
  for (int i = 0; i < 8; ++i) {
    SetLastError(0);
    DWORD n = chamada(buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) {
      if (GetLastError() != 0) return std::nullopt;
      return std::wstring();
    }
    if (n < buf.size()) return std::wstring(buf.data(), n);
    buf.resize(static_cast<std::size_t>(n) + 1);
  }
  return std::nullopt;
}

class SistemaWindows final : public Sistema {
 public:
  bool elevado() override {
    HANDLE t = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &t)) return false;
    Alca token(t);
    TOKEN_ELEVATION e{};
    DWORD n = 0;
    if (!GetTokenInformation(token.get(), TokenElevation, &e, sizeof e, &n)) return false;
    return e.TokenIsElevated != 0;
  }

  bool iniciarElevado(const std::string& programa, const std::string& argumentos, const std::string& pasta) override {
    // The shell may use COM for the verb; an apartment of this thread is enough.
    HRESULT co = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    std::wstring arq = largo(programa), args = largo(argumentos), dir = largo(pasta);
    SHELLEXECUTEINFOW sei{};
    sei.cbSize = sizeof sei;
    // Wait for the start itself: this copy usually ends right after.
    sei.fMask = SEE_MASK_NOASYNC;
    sei.lpVerb = L"runas";
    sei.lpFile = arq.c_str();
    sei.lpParameters = args.empty() ? nullptr : args.c_str();
    sei.lpDirectory = dir.empty() ? nullptr : dir.c_str();
    sei.nShow = SW_SHOWNORMAL;
    // Without an owner window the consent prompt may only flash in the
    // taskbar: the console's, else the window in front (the browser the
    // technician clicked in).
    sei.hwnd = janelaDonaDoPedido(GetConsoleWindow(), GetForegroundWindow());
    bool ok = ShellExecuteExW(&sei) != 0;
    if (SUCCEEDED(co)) CoUninitialize();
    return ok;
  }

  std::string caminhoDoPrograma() override {
    std::wstring p;
    for (DWORD tam = MAX_PATH; tam <= 65536; tam *= 2) {
      std::vector<wchar_t> buf(tam);
      SetLastError(0);
      DWORD n = GetModuleFileNameW(nullptr, buf.data(), tam);
      if (n == 0) return {};
      if (n < tam && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        p.assign(buf.data(), n);
        break;
      }
    }
    if (p.empty()) return {};
    // Resolve links and substitutes to the file's real path when the system can.
    Alca arq(CreateFileW(p.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (arq.valida()) {
      std::vector<wchar_t> buf(1024);
      for (int i = 0; i < 4; ++i) {
        DWORD n = GetFinalPathNameByHandleW(arq.get(), buf.data(), static_cast<DWORD>(buf.size()),
                                            FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) break;
        if (n < buf.size()) {
          p.assign(buf.data(), n);
          break;
        }
        buf.resize(static_cast<std::size_t>(n) + 1);
      }
    }
    return estreito(semPrefixoLongo(p));
  }

  std::optional<std::string> pastaDocumentosConhecida() override { return pastaConhecida(FOLDERID_Documents); }

  std::optional<std::string> pastaPessoal() override {
    if (auto v = variavel("USERPROFILE"); v && !v->empty()) return v;
    return pastaConhecida(FOLDERID_Profile);
  }

  std::string pastaTemporaria() override {
    auto w = comBufferCrescente([](wchar_t* b, DWORD n) { return GetTempPathW(n, b); });
    if (!w || w->empty()) return ".";
    // Without the trailing backslash, except for a drive's root ("C:\").
    while (w->size() > 3 && (w->back() == L'\\' || w->back() == L'/')) w->pop_back();
    return estreito(*w);
  }

  std::optional<std::string> variavel(const std::string& nome) override {
    if (nome.empty()) return std::nullopt;
    std::wstring n = largo(nome);
    auto w = comBufferCrescente([&](wchar_t* b, DWORD tam) { return GetEnvironmentVariableW(n.c_str(), b, tam); });
    if (!w) return std::nullopt;
    return estreito(*w);
  }

  std::string nomeMaquina() override {
    wchar_t buf[256];
    DWORD n = 256;
    if (GetComputerNameExW(ComputerNamePhysicalDnsHostname, buf, &n) && n > 0) return estreito(buf, n);
    n = MAX_COMPUTERNAME_LENGTH + 1;
    if (GetComputerNameW(buf, &n)) return estreito(buf, n);
    return {};
  }

  std::string pastaDoWindows() override {
    auto w = comBufferCrescente([](wchar_t* b, DWORD n) { return GetSystemWindowsDirectoryW(b, n); });
    return w ? estreito(*w) : std::string();
  }

  bool temEstadoExecucao() override { return estadoExecucaoFn() != nullptr; }

  uint32_t estadoExecucao(uint32_t flags) override {
    auto f = estadoExecucaoFn();
    return f ? static_cast<uint32_t>(f(static_cast<EXECUTION_STATE>(flags))) : 0;
  }

  StatusMemoria memoria() override {
    MEMORYSTATUSEX m{};
    m.dwLength = sizeof m;
    StatusMemoria r;
    if (!GlobalMemoryStatusEx(&m)) return r;
    r.totalBytes = m.ullTotalPhys;
    r.livreBytes = m.ullAvailPhys;
    r.carga = m.dwMemoryLoad;
    return r;
  }

  StatusEnergia energia() override {
    SYSTEM_POWER_STATUS s{};
    StatusEnergia r;
    if (!GetSystemPowerStatus(&s)) return r;
    r.linhaAC = s.ACLineStatus;
    r.bateria = s.BatteryFlag;
    r.carga = s.BatteryLifePercent;
    return r;
  }
};

}  // namespace

std::shared_ptr<Sistema> novoSistema() { return std::make_shared<SistemaWindows>(); }

}  // namespace win
