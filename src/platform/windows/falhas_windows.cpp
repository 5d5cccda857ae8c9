#include "platform/windows/comum_windows.h"

#include <dbghelp.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <mutex>
#include <functional>
#include <vector>

static_assert(sizeof(void*) == 8, "the stack walk below is the x86-64 one");
static_assert(sizeof(SYMBOL_INFO) == 88 && offsetof(SYMBOL_INFO, NameLen) == 76 && offsetof(SYMBOL_INFO, Name) == 84);

namespace win {
namespace {

using Tratador = std::function<void(const std::string&, const std::string&)>;

struct Estado {
  std::mutex mu;
  std::shared_ptr<Tratador> tratar;
  bool filtroPosto = false;
  LPTOP_LEVEL_EXCEPTION_FILTER anterior = nullptr;  // the C runtime's, until ours is armed
};

Estado& estado() {
  static Estado e;
  return e;
}

// "ZelkRaraduzida.exe+0x1a2b", or the bare address outside every module.
std::string moduloMaisDeslocamento(DWORD64 endereco) {
  HMODULE m = nullptr;
  char b[64];
  if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(endereco), &m) &&
      m) {
    wchar_t nome[MAX_PATH];
    DWORD n = GetModuleFileNameW(m, nome, MAX_PATH);
    std::wstring w(nome, n);
    auto barra = w.find_last_of(L"\\/");
    if (barra != std::wstring::npos) w.erase(0, barra + 1);
    std::snprintf(b, sizeof b, "+0x%llx",
                  static_cast<unsigned long long>(endereco - reinterpret_cast<DWORD64>(m)));
    return (w.empty() ? std::string("?") : estreito(w)) + b;
  }
  std::snprintf(b, sizeof b, "0x%016llx", static_cast<unsigned long long>(endereco));
  return b;
}

// dbghelp is not one of the system's known libraries: imported by name it
// would be looked for beside the program first (on the stick) before
// System32. So it is loaded here, by its full path, only when a trace is made.
struct Dbghelp {
  using OpcoesFn = DWORD(WINAPI*)(DWORD);
  using IniciarFn = BOOL(WINAPI*)(HANDLE, PCSTR, BOOL);
  using SimboloFn = BOOL(WINAPI*)(HANDLE, DWORD64, PDWORD64, PSYMBOL_INFO);
  SimboloFn simbolo = nullptr;

  Dbghelp() {
    HMODULE m = bibliotecaDoSistema(L"dbghelp.dll");
    if (!m) return;
    auto opcoes = funcao<OpcoesFn>(m, "SymSetOptions");
    auto iniciar = funcao<IniciarFn>(m, "SymInitialize");
    auto sim = funcao<SimboloFn>(m, "SymFromAddr");
    if (!opcoes || !iniciar || !sim) return;
    opcoes(SYMOPT_DEFERRED_LOADS | SYMOPT_UNDNAME | SYMOPT_FAIL_CRITICAL_ERRORS | SYMOPT_NO_PROMPTS);
    if (iniciar(GetCurrentProcess(), nullptr, TRUE)) simbolo = sim;
  }
};

// The function's name when dbghelp knows one (MinGW builds usually carry
// none, but Windows' own modules have exports).
std::string simbolo(DWORD64 endereco) {
  static std::mutex mu;  // dbghelp is single-threaded
  std::lock_guard t(mu);
  static Dbghelp dbg;
  if (!dbg.simbolo) return {};
  alignas(SYMBOL_INFO) unsigned char mem[sizeof(SYMBOL_INFO) + 256] = {};
  auto* s = reinterpret_cast<SYMBOL_INFO*>(mem);
  s->SizeOfStruct = sizeof(SYMBOL_INFO);
  s->MaxNameLen = 255;
  DWORD64 desloc = 0;
  if (!dbg.simbolo(GetCurrentProcess(), endereco, &desloc, s) || s->NameLen == 0) return {};
  std::string nome(s->Name, std::min<ULONG>(s->NameLen, s->MaxNameLen));
  if (nome.rfind("_Z", 0) == 0) {
    int st = 0;
    char* d = abi::__cxa_demangle(nome.c_str(), nullptr, nullptr, &st);
    if (d && st == 0) nome = d;
    std::free(d);
  }
  char b[32];
  std::snprintf(b, sizeof b, "+0x%llx", static_cast<unsigned long long>(desloc));
  return nome + b;
}

// One line per frame. After the first frame the addresses are return
// addresses, so the name is looked up one byte back, inside the call.
std::string textoDaPilha(const std::vector<DWORD64>& quadros, bool primeiroExato) {
  std::string r;
  for (std::size_t i = 0; i < quadros.size(); ++i) {
    r += moduloMaisDeslocamento(quadros[i]);
    std::string s = simbolo(quadros[i] - ((i == 0 && primeiroExato) ? 0 : 1));
    if (!s.empty()) r += " (" + s + ")";
    r += "\n";
  }
  return r;
}

// Walks the stack of a failed thread from its saved registers, with the
// unwind tables every x86-64 module carries.
std::vector<DWORD64> quadrosDe(const CONTEXT& inicial, DWORD64 pilhaBaixo, DWORD64 pilhaAlto) {
  std::vector<DWORD64> q;
  CONTEXT c = inicial;
  for (int i = 0; i < 64; ++i) {
    DWORD64 pc = c.Rip;
    if (pc == 0 && i > 0) break;
    if (pc != 0) q.push_back(pc);
    DWORD64 base = 0;
    PRUNTIME_FUNCTION f = pc ? RtlLookupFunctionEntry(pc, &base, nullptr) : nullptr;
    if (f) {
      void* dados = nullptr;
      DWORD64 quadro = 0;
      RtlVirtualUnwind(UNW_FLAG_NHANDLER, base, pc, f, &c, &dados, &quadro, nullptr);
    } else {
      // A leaf function (or a call through a bad pointer): the return
      // address is on top of the stack. Read it only inside the stack.
      if (c.Rsp < pilhaBaixo || c.Rsp + 8 > pilhaAlto) break;
      c.Rip = *reinterpret_cast<const DWORD64*>(c.Rsp);
      c.Rsp += 8;
    }
    if (c.Rsp < pilhaBaixo || c.Rsp > pilhaAlto) break;
  }
  return q;
}

const char* nomeDaExcecao(DWORD codigo) {
  switch (codigo) {
    case EXCEPTION_ACCESS_VIOLATION: return "acesso inválido à memória";
    case EXCEPTION_STACK_OVERFLOW: return "estouro da pilha";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "divisão inteira por zero";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "instrução inválida";
    case EXCEPTION_IN_PAGE_ERROR: return "erro lendo uma página da memória";
    case EXCEPTION_PRIV_INSTRUCTION: return "instrução privilegiada";
    case EXCEPTION_DATATYPE_MISALIGNMENT: return "dado desalinhado";
    default: return nullptr;
  }
}

struct Quebra {
  EXCEPTION_POINTERS* info;
  DWORD64 pilhaBaixo, pilhaAlto;
};

std::shared_ptr<Tratador> tratadorAtual() {
  std::lock_guard trava(estado().mu);
  return estado().tratar;
}

void relatar(const Quebra& q) {
  std::shared_ptr<Tratador> t = tratadorAtual();
  if (!t || !*t) return;
  const EXCEPTION_RECORD* e = q.info->ExceptionRecord;
  DWORD codigo = e ? e->ExceptionCode : 0;
  std::string d = "exceção " + hex32(codigo);
  if (const char* n = nomeDaExcecao(codigo)) d += std::string(" (") + n + ")";
  if (e) d += " em " + moduloMaisDeslocamento(reinterpret_cast<DWORD64>(e->ExceptionAddress));
  std::string pilha;
  if (q.info->ContextRecord) pilha = textoDaPilha(quadrosDe(*q.info->ContextRecord, q.pilhaBaixo, q.pilhaAlto), true);
  (*t)(d, pilha);
}

DWORD WINAPI relatarNoutraLinha(void* p) {
  try {
    relatar(*static_cast<const Quebra*>(p));
  } catch (...) {
  }
  return 0;
}

LONG WINAPI filtro(EXCEPTION_POINTERS* info) {
  auto t = tratadorAtual();
  if (!t || !*t) {
    LPTOP_LEVEL_EXCEPTION_FILTER anterior;
    {
      std::lock_guard trava(estado().mu);
      anterior = estado().anterior;
    }
    return anterior ? anterior(info) : EXCEPTION_CONTINUE_SEARCH;
  }
  auto* tib = reinterpret_cast<NT_TIB*>(NtCurrentTeb());
  Quebra q{info, reinterpret_cast<DWORD64>(tib->StackLimit), reinterpret_cast<DWORD64>(tib->StackBase)};
  // With the stack used up, the report runs on a fresh thread while this one waits.
  if (info && info->ExceptionRecord && info->ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW) {
    HANDLE h = CreateThread(nullptr, 1 << 20, relatarNoutraLinha, &q, 0, nullptr);
    if (h) {
      WaitForSingleObject(h, INFINITE);
      CloseHandle(h);
      return EXCEPTION_EXECUTE_HANDLER;
    }
  }
  try {
    relatar(q);
  } catch (...) {
  }
  // The handler ends the process; should it come back, the system ends it.
  return EXCEPTION_EXECUTE_HANDLER;
}

class FalhasWindows final : public Falhas {
 public:
  std::string pilha() override {
    void* quadros[62];
    USHORT n = RtlCaptureStackBackTrace(1, 62, quadros, nullptr);
    std::vector<DWORD64> q;
    // A null return address is the end of the chain; what follows it is noise.
    for (USHORT i = 0; i < n && quadros[i]; ++i) q.push_back(reinterpret_cast<DWORD64>(quadros[i]));
    return textoDaPilha(q, false);
  }

  void armar(std::function<void(const std::string&, const std::string&)> tratar) override {
    auto& e = estado();
    std::lock_guard t(e.mu);
    e.tratar = std::make_shared<Tratador>(std::move(tratar));
    if (!e.filtroPosto) {
      e.anterior = SetUnhandledExceptionFilter(filtro);
      e.filtroPosto = true;
    }
  }
};

}  // namespace

std::shared_ptr<Falhas> novasFalhas() { return std::make_shared<FalhasWindows>(); }

}  // namespace win
