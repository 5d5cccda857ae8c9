// Small helpers shared by the Windows back ends: wide text at the API
// boundary, system error messages, and the facilities' constructors.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/falhas.h"
#include "platform/programas.h"
#include "platform/sistema.h"
#include "platform/wmi.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

namespace win {

// UTF-8 to a wide text for the API, and back.
std::wstring largo(std::string_view s);
std::string estreito(const wchar_t* w, std::size_t n);
std::string estreito(const wchar_t* w);  // null-terminated; null gives ""
inline std::string estreito(const std::wstring& w) { return estreito(w.data(), w.size()); }

// Bytes in a code page (a console tool's output) as UTF-8. Plain ASCII, or
// bytes the system cannot read in that page, come back as they are.
std::string deCodigoDePagina(std::string_view bytes, UINT pagina);

// The system's own short text for an error code (Win32 error or HRESULT),
// without the trailing line end; empty when the system has none.
std::string mensagemDoSistema(DWORD codigo);
// Cause text of a failed call: the system's message, or the code in hex.
std::string causa(DWORD codigo);

// "0x80041010": eight hex digits, upper case.
std::string hex32(uint32_t v);

// A system DLL by its full path, never one found beside the program (the
// program runs from a stick anybody may write to). Null when it fails.
HMODULE bibliotecaDoSistema(const wchar_t* nome);
// A function of a loaded DLL; null when the DLL or the function is missing.
template <typename F>
F funcao(HMODULE m, const char* nome) {
  return m ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, nome))) : nullptr;
}

// A handle closed on destruction (null and INVALID_HANDLE_VALUE are both "none").
class Alca {
 public:
  Alca() = default;
  explicit Alca(HANDLE h) : h_(h) {}
  Alca(const Alca&) = delete;
  Alca& operator=(const Alca&) = delete;
  Alca(Alca&& o) noexcept : h_(o.soltar()) {}
  Alca& operator=(Alca&& o) noexcept {
    if (this != &o) trocar(o.soltar());
    return *this;
  }
  ~Alca() { trocar(nullptr); }

  HANDLE get() const { return h_; }
  bool valida() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE soltar() {
    HANDLE h = h_;
    h_ = nullptr;
    return h;
  }
  void trocar(HANDLE h) {
    if (valida()) CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_ = nullptr;
};

std::shared_ptr<Console> novoConsole();
// Started from a command prompt with some standard handle not redirected:
// attaches to the prompt's console and points those handles at it (the
// redirected ones stay). True when it attached.
bool entrarNoConsoleDoPai();
// The owner of the elevation prompt: the console window when there is one,
// else the foreground window (may be null).
inline HWND janelaDonaDoPedido(HWND console, HWND frente) { return console ? console : frente; }
std::shared_ptr<Sistema> novoSistema();
std::shared_ptr<Programas> novosProgramas();
std::shared_ptr<WMI> novoWMI();
std::shared_ptr<Falhas> novasFalhas();

}  // namespace win
