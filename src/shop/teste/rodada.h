// A whole run of the program for the shop's end-to-end tests: a copy of it in
// a stick folder of its own with the shop's code beside it, in auto mode
// against the fake maker service. The program is named by ZR_PROGRAMA (the
// host build's zelk-raraduzida, or the Windows one with ZR_EMULADOR naming
// what runs it, e.g. tools/wine-rodar). The command goes through the host's shell.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "base/arquivos.h"

namespace rodada {

inline void gravar(const fs::path& p, std::string_view s) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(s.data(), static_cast<std::streamsize>(s.size()));
}

inline std::string ler(const fs::path& p) {
  auto r = lerArquivo(p);
  return r ? *r : std::string();
}

// What runs the Windows build here; empty for the host build.
inline std::string emulador() {
  const char* e = std::getenv("ZR_EMULADOR");
  return e ? e : "";
}

struct Rodou {
  int status = 0;
  std::string saida;  // standard output and error together
};

// Runs `programa` from raiz/pendrive with `codigo` as the shop's code, the
// history under raiz/historico; `extra` adds options. Under an emulator the
// elevation relaunch is not asked for, as in the other Windows runs.
inline Rodou rodar(const char* programa, const fs::path& raiz, const std::string& codigo, const std::string& base,
                   const std::string& extra = "") {
  fs::create_directories(raiz / "pendrive");
  fs::path exe = raiz / "pendrive" / caminho(textoDoCaminho(caminho(programa).filename()));
  fs::copy_file(caminho(programa), exe);
  fs::permissions(exe, fs::perms::owner_all, fs::perm_options::add);
  gravar(raiz / "pendrive" / "codigo-loja.txt", codigo);

  fs::path saida = raiz / "saida.txt";
  const std::string e = emulador();
  std::string antes = e.empty() ? std::string() : "'" + e + "' ";
  std::string opcoes = (antes.empty() ? std::string() : std::string(" -sem-admin")) + extra;
  std::string comando = antes + "'" + textoDoCaminho(exe) + "'" + opcoes +
                        " -auto -nao-abrir -rapido -sem-internet -base-url '" + base + "' -pasta '" +
                        textoDoCaminho(raiz / "historico") + "' < /dev/null > '" + textoDoCaminho(saida) + "' 2>&1";
  Rodou r;
  r.status = std::system(comando.c_str());
  r.saida = ler(saida);
  return r;
}

}  // namespace rodada
