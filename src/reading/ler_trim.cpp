// TRIM: whether Windows sends delete notifications to the disks.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/regex.hpp>

#include "reading/leituras.h"

using namespace std::chrono_literals;

int64_t interpretarTRIM(std::string_view saida, const std::optional<Erro>& erro) {
  if (erro && saida.empty()) return -1;
  // Windows 10 and later print one line per file system ("NTFS DisableDeleteNotify = 0",
  // "ReFS ..."); Windows 7 prints a single line without the name. NTFS decides.
  static const boost::regex linha(R"((?m)^\s*(NTFS\s+)?DisableDeleteNotify\s*=\s*(\d))");
  const bool falaNTFS = saida.find("NTFS") != std::string_view::npos;
  for (boost::cregex_iterator i(saida.data(), saida.data() + saida.size(), linha), fim; i != fim; ++i) {
    const auto& m = *i;
    if (m[1].matched || !falaNTFS) return m[2].str() == "0" ? 1 : 0;
  }
  return -1;
}

void lerTRIM(Ficha& f, const Plataforma& p) {
  if (!p.programas) {
    f.TRIM = -1;
    return;
  }
  SaidaPrograma r = p.programas->rodar(15s, "fsutil", {"behavior", "query", "DisableDeleteNotify"});
  f.TRIM = interpretarTRIM(r.saida, r.erro);
}
