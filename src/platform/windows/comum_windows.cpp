#include "platform/windows/comum_windows.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "base/texto.h"

namespace win {

std::wstring largo(std::string_view s) {
  std::u16string u = texto::paraUTF16(s);
  return std::wstring(reinterpret_cast<const wchar_t*>(u.data()), u.size());
}

std::string estreito(const wchar_t* w, std::size_t n) {
  if (!w || n == 0) return {};
  return texto::deUTF16(std::u16string_view(reinterpret_cast<const char16_t*>(w), n));
}

std::string deCodigoDePagina(std::string_view bytes, UINT pagina) {
  const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii || bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::string(bytes);
  const int tam = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(pagina, 0, bytes.data(), tam, nullptr, 0);
  if (n <= 0) return std::string(bytes);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  if (MultiByteToWideChar(pagina, 0, bytes.data(), tam, w.data(), n) != n) return std::string(bytes);
  return estreito(w);
}

std::string estreito(const wchar_t* w) { return w ? estreito(w, wcslen(w)) : std::string(); }

std::string mensagemDoSistema(DWORD codigo) {
  wchar_t* buf = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, codigo, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string r;
  if (n && buf) r = estreito(buf, n);
  if (buf) LocalFree(buf);
  return texto::aparar(r);
}

std::string causa(DWORD codigo) {
  std::string m = mensagemDoSistema(codigo);
  if (!m.empty()) return m;
  return "erro " + (codigo > 0xFFFF ? hex32(codigo) : std::to_string(codigo));
}

std::string hex32(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", static_cast<unsigned>(v));
  return b;
}

HMODULE bibliotecaDoSistema(const wchar_t* nome) {
  wchar_t pasta[MAX_PATH + 1];
  UINT n = GetSystemDirectoryW(pasta, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return nullptr;
  std::wstring c(pasta, n);
  c += L"\\";
  c += nome;
  return LoadLibraryW(c.c_str());
}

}  // namespace win
