#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstddef>
#include <mutex>
#include <vector>

#include "base/formato.h"
#include "base/linha_comando.h"
#include "base/texto.h"
#include "platform/windows/comum_windows.h"

// Structures filled here by hand, checked against the x64 layout.
static_assert(sizeof(STARTUPINFOW) == 104 && offsetof(STARTUPINFOW, dwFlags) == 60 &&
              offsetof(STARTUPINFOW, wShowWindow) == 64 && offsetof(STARTUPINFOW, hStdInput) == 80 &&
              offsetof(STARTUPINFOW, hStdError) == 96);
static_assert(sizeof(STARTUPINFOEXW) == 112 && offsetof(STARTUPINFOEXW, lpAttributeList) == 104);
static_assert(sizeof(PROCESS_INFORMATION) == 24);
static_assert(sizeof(SECURITY_ATTRIBUTES) == 24 && offsetof(SECURITY_ATTRIBUTES, bInheritHandle) == 16);
static_assert(sizeof(JOBOBJECT_EXTENDED_LIMIT_INFORMATION) == 144 &&
              offsetof(JOBOBJECT_EXTENDED_LIMIT_INFORMATION, BasicLimitInformation.LimitFlags) == 16);

namespace win {
namespace {

// Every start that hands handles to a child goes through this lock, so a
// child never inherits the pipe of another run started at the same moment.
std::mutex& muInicio() {
  static std::mutex m;
  return m;
}

// A bare program name ("wevtutil", "cmd.exe") is looked up in the system
// folders and then PATH, never in the current folder or beside this
// program: a file planted on the stick must not run in a system tool's place.
std::optional<std::wstring> localizar(const std::string& programa, DWORD& erro) {
  std::wstring nome = largo(programa);
  if (nome.empty()) {
    erro = ERROR_FILE_NOT_FOUND;
    return std::nullopt;
  }
  if (nome.find_first_of(L"\\/:") != std::wstring::npos) {
    // A path names its file; ".exe" may be left out, as on a command line.
    if (GetFileAttributesW(nome.c_str()) == INVALID_FILE_ATTRIBUTES &&
        GetFileAttributesW((nome + L".exe").c_str()) != INVALID_FILE_ATTRIBUTES)
      nome += L".exe";
    return nome;
  }
  std::wstring busca;
  wchar_t pasta[MAX_PATH + 1];
  UINT n = GetSystemDirectoryW(pasta, MAX_PATH + 1);
  if (n > 0 && n <= MAX_PATH) busca.append(pasta, n).push_back(L';');
  n = GetWindowsDirectoryW(pasta, MAX_PATH + 1);
  if (n > 0 && n <= MAX_PATH) busca.append(pasta, n).push_back(L';');
  DWORD tam = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (tam > 0) {
    std::vector<wchar_t> p(tam);
    DWORD m = GetEnvironmentVariableW(L"PATH", p.data(), tam);
    if (m > 0 && m < tam) busca.append(p.data(), m);
  }
  std::vector<wchar_t> achado(MAX_PATH);
  for (int i = 0; i < 4; ++i) {
    DWORD r = SearchPathW(busca.c_str(), nome.c_str(), L".exe", static_cast<DWORD>(achado.size()), achado.data(),
                          nullptr);
    if (r == 0) {
      erro = GetLastError();
      if (erro == 0) erro = ERROR_FILE_NOT_FOUND;
      return std::nullopt;
    }
    if (r < achado.size()) return std::wstring(achado.data(), r);
    achado.resize(r + 1);
  }
  erro = ERROR_FILE_NOT_FOUND;
  return std::nullopt;
}

std::wstring linhaDeComando(const std::wstring& caminho, const std::vector<std::string>& argumentos) {
  std::vector<std::string> todos;
  todos.reserve(argumentos.size() + 1);
  todos.push_back(estreito(caminho));
  todos.insert(todos.end(), argumentos.begin(), argumentos.end());
  return largo(juntarArgumentos(todos));
}

// The standard output of the child: the read end, drained on a thread of
// its own until every holder of the write end has closed it.
struct Leitura {
  HANDLE pipe = nullptr;
  std::mutex mu;
  std::string dados;
  ~Leitura() {
    if (pipe) CloseHandle(pipe);
  }
};

DWORD WINAPI lerTudo(void* p) {
  auto* ref = static_cast<std::shared_ptr<Leitura>*>(p);
  std::shared_ptr<Leitura> l = std::move(*ref);
  delete ref;
  char buf[8192];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(l->pipe, buf, sizeof buf, &n, nullptr)) break;
    if (n == 0) continue;
    try {
      std::lock_guard t(l->mu);
      l->dados.append(buf, n);
    } catch (...) {
      break;
    }
  }
  return 0;
}

// The child's handles, listed so that it inherits only these.
class ListaDeAlcas {
 public:
  explicit ListaDeAlcas(std::vector<HANDLE> alcas) : alcas_(std::move(alcas)) {
    SIZE_T tam = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &tam);
    if (tam == 0) return;
    mem_.resize(tam);
    auto* lista = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(mem_.data());
    if (!InitializeProcThreadAttributeList(lista, 1, 0, &tam)) return;
    iniciada_ = true;
    if (!UpdateProcThreadAttribute(lista, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, alcas_.data(),
                                   alcas_.size() * sizeof(HANDLE), nullptr, nullptr))
      return;
    lista_ = lista;
  }
  ~ListaDeAlcas() {
    if (iniciada_) DeleteProcThreadAttributeList(reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(mem_.data()));
  }
  LPPROC_THREAD_ATTRIBUTE_LIST lista() const { return lista_; }

 private:
  std::vector<HANDLE> alcas_;
  std::vector<unsigned char> mem_;
  bool iniciada_ = false;
  LPPROC_THREAD_ATTRIBUTE_LIST lista_ = nullptr;
};

// The program, started suspended with its window hidden, the given handles
// as its standard ones. False with the system error when it did not start.
bool criarEscondido(const std::wstring& caminho, std::wstring linha, HANDLE entrada, HANDLE saida, HANDLE erros,
                    DWORD extras, PROCESS_INFORMATION& pi, DWORD& erro) {
  // The list may not name a handle twice.
  std::vector<HANDLE> unicas;
  for (HANDLE h : {entrada, saida, erros})
    if (std::find(unicas.begin(), unicas.end(), h) == unicas.end()) unicas.push_back(h);
  ListaDeAlcas lista(std::move(unicas));
  for (int tentativa = 0; tentativa < 2; ++tentativa) {
    bool comLista = tentativa == 0 && lista.lista() != nullptr;
    if (tentativa == 1 && lista.lista() == nullptr) break;
    STARTUPINFOEXW si{};
    si.StartupInfo.cb = comLista ? sizeof(STARTUPINFOEXW) : sizeof(STARTUPINFOW);
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    si.StartupInfo.wShowWindow = SW_HIDE;
    si.StartupInfo.hStdInput = entrada;
    si.StartupInfo.hStdOutput = saida;
    si.StartupInfo.hStdError = erros;
    si.lpAttributeList = comLista ? lista.lista() : nullptr;
    DWORD flags = CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | extras;
    if (comLista) flags |= EXTENDED_STARTUPINFO_PRESENT;
    pi = {};
    if (CreateProcessW(caminho.c_str(), linha.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                       &si.StartupInfo, &pi))
      return true;
    erro = GetLastError();
    // A system that refuses the handle list still starts the plain way.
    if (!comLista || erro != ERROR_INVALID_PARAMETER) return false;
  }
  return false;
}

// A job that kills whatever is still in it when its handle closes.
Alca novoTrabalho() {
  Alca job(CreateJobObjectW(nullptr, nullptr));
  if (!job.valida()) return {};
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION lim{};
  // A crashing tool ends quietly instead of waiting on an error dialogue nobody sees.
  lim.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
  if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &lim, sizeof lim)) return {};
  return job;
}

// The Windows tools whose output is text in the code page of their console
// (wevtutil's XML is read by its own reader). Started without a window,
// each gets a console of its own, in the system's OEM code page (850 on
// Brazilian Windows), not ours.
bool escreveNaPaginaDoConsole(const std::string& programa) {
  std::string nome = texto::minusculasASCII(programa.substr(programa.find_last_of("\\/:") + 1));
  if (nome.size() > 4 && nome.compare(nome.size() - 4, 4, ".exe") == 0) nome.resize(nome.size() - 4);
  return nome == "powercfg" || nome == "fsutil" || nome == "defrag";
}

int segundos(std::chrono::milliseconds d) {
  if (d.count() <= 0) return 0;
  return static_cast<int>(std::max<long long>(1, (d.count() + 500) / 1000));
}

class ProgramasWindows final : public Programas {
 public:
  SaidaPrograma rodar(std::chrono::milliseconds limite, const std::string& programa,
                      const std::vector<std::string>& argumentos) override {
    SaidaPrograma r;
    try {
      return rodarSemExcecao(limite, programa, argumentos);
    } catch (const std::exception& e) {
      r.erro = Erro(formatar(erroIniciarPrograma, programa, e.what()));
    } catch (...) {
      r.erro = Erro(formatar(erroIniciarPrograma, programa, "falha inesperada"));
    }
    return r;
  }

  Falha iniciar(const std::string& programa, const std::vector<std::string>& argumentos) override {
    return iniciarEm({}, programa, argumentos);
  }

  Falha iniciarEm(const std::string& pasta, const std::string& programa,
                  const std::vector<std::string>& argumentos) override {
    try {
      DWORD erro = 0;
      auto caminho = localizar(programa, erro);
      if (!caminho) return falha(formatar(erroIniciarPrograma, programa, causa(erro)), static_cast<long>(erro));
      std::wstring linha = linhaDeComando(*caminho, argumentos);
      STARTUPINFOW si{};
      si.cb = sizeof si;
      PROCESS_INFORMATION pi{};
      std::wstring dir = pasta.empty() ? std::wstring() : win::largo(pasta);
      std::lock_guard t(muInicio());
      if (!CreateProcessW(caminho->c_str(), linha.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                          nullptr, dir.empty() ? nullptr : dir.c_str(), &si, &pi)) {
        erro = GetLastError();
        return falha(formatar(erroIniciarPrograma, programa, causa(erro)), static_cast<long>(erro));
      }
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
      return {};
    } catch (const std::exception& e) {
      return falha(formatar(erroIniciarPrograma, programa, e.what()));
    }
  }

 private:
  SaidaPrograma rodarSemExcecao(std::chrono::milliseconds limite, const std::string& programa,
                                const std::vector<std::string>& argumentos) {
    SaidaPrograma r;
    auto erroInicio = [&](DWORD e) {
      r.erro = Erro(formatar(erroIniciarPrograma, programa, causa(e)), static_cast<long>(e));
      return r;
    };
    DWORD erro = 0;
    auto caminho = localizar(programa, erro);
    if (!caminho) return erroInicio(erro);
    std::wstring linha = linhaDeComando(*caminho, argumentos);

    auto leitura = std::make_shared<Leitura>();
    Alca processo, trabalho, leitor;
    bool noTrabalho = false;
    {
      std::lock_guard t(muInicio());
      SECURITY_ATTRIBUTES sa{};
      sa.nLength = sizeof sa;
      sa.bInheritHandle = TRUE;
      HANDLE ler = nullptr, escrever = nullptr;
      if (!CreatePipe(&ler, &escrever, &sa, 0)) return erroInicio(GetLastError());
      leitura->pipe = ler;
      Alca fimEscrita(escrever);
      SetHandleInformation(ler, HANDLE_FLAG_INHERIT, 0);
      Alca nulo(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                            OPEN_EXISTING, 0, nullptr));
      if (!nulo.valida()) return erroInicio(GetLastError());

      trabalho = novoTrabalho();
      PROCESS_INFORMATION pi{};
      if (!criarEscondido(*caminho, linha, nulo.get(), fimEscrita.get(), nulo.get(), 0, pi, erro))
        return erroInicio(erro);
      noTrabalho = trabalho.valida() && AssignProcessToJobObject(trabalho.get(), pi.hProcess);
      if (trabalho.valida() && !noTrabalho) {
        // Windows 7 has no nested jobs: when this process already sits in a
        // job, the child can only join ours from outside it. It never ran yet.
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, 5000);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        PROCESS_INFORMATION pi2{};
        if (criarEscondido(*caminho, linha, nulo.get(), fimEscrita.get(), nulo.get(), CREATE_BREAKAWAY_FROM_JOB, pi2,
                           erro)) {
          noTrabalho = AssignProcessToJobObject(trabalho.get(), pi2.hProcess);
        } else if (!criarEscondido(*caminho, linha, nulo.get(), fimEscrita.get(), nulo.get(), 0, pi2, erro)) {
          return erroInicio(erro);
        }
        pi = pi2;
      }
      processo.trocar(pi.hProcess);
      Alca linhaPrincipal(pi.hThread);
      // Started only now, so that what it starts lands in the job too.
      ResumeThread(linhaPrincipal.get());
    }

    auto* ref = new std::shared_ptr<Leitura>(leitura);
    leitor.trocar(CreateThread(nullptr, 0, lerTudo, ref, 0, nullptr));
    if (!leitor.valida()) {
      DWORD e = GetLastError();
      delete ref;
      matar(processo, trabalho, noTrabalho);
      return erroInicio(e);
    }

    // Done when the program has ended and its output is closed (also by
    // whatever it started and left holding it), all within the limit.
    HANDLE ambos[2] = {processo.get(), leitor.get()};
    DWORD espera = limite.count() <= 0 ? 0
                   : limite.count() >= static_cast<long long>(INFINITE - 1)
                       ? INFINITE - 1
                       : static_cast<DWORD>(limite.count());
    DWORD w = WaitForMultipleObjects(2, ambos, TRUE, espera);
    bool estourou = w != WAIT_OBJECT_0 && w != WAIT_OBJECT_0 + 1;
    if (estourou) matar(processo, trabalho, noTrabalho);

    if (WaitForSingleObject(leitor.get(), 5000) != WAIT_OBJECT_0) {
      // Something outside our reach still holds the output open.
      CancelSynchronousIo(leitor.get());
      WaitForSingleObject(leitor.get(), 2000);
    }
    {
      std::lock_guard t(leitura->mu);
      r.saida = leitura->dados;
    }
    if (escreveNaPaginaDoConsole(programa)) r.saida = deCodigoDePagina(r.saida, GetOEMCP());
    if (estourou) {
      r.erro = Erro(formatar(erroTempoPrograma, programa, segundos(limite)));
      return r;
    }
    DWORD codigo = 0;
    if (!GetExitCodeProcess(processo.get(), &codigo)) codigo = static_cast<DWORD>(-1);
    r.codigo = static_cast<int>(codigo);
    if (codigo != 0) r.erro = Erro(formatar(erroCodigoPrograma, programa, r.codigo), static_cast<long>(codigo));
    return r;
  }

  static void matar(Alca& processo, Alca& trabalho, bool noTrabalho) {
    if (noTrabalho) {
      TerminateJobObject(trabalho.get(), 1);
    } else {
      TerminateProcess(processo.get(), 1);
    }
    WaitForSingleObject(processo.get(), 5000);
  }
};

}  // namespace

std::shared_ptr<Programas> novosProgramas() { return std::make_shared<ProgramasWindows>(); }

}  // namespace win
