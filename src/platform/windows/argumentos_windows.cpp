#include <windows.h>
#include <shellapi.h>

#include "base/texto.h"
#include "platform/plataforma.h"

std::vector<std::string> argumentosDoPrograma(int argc, char** argv) {
  std::vector<std::string> r;
  int n = 0;
  LPWSTR* w = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!w) {
    for (int i = 1; i < argc; ++i) r.emplace_back(argv[i]);
    return r;
  }
  for (int i = 1; i < n; ++i) r.push_back(texto::deUTF16(reinterpret_cast<const char16_t*>(w[i])));
  LocalFree(w);
  return r;
}
