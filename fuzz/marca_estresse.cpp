// The stress marker a frozen run left on the stick: damaged, someone else's,
// or ours. Half of each input is also written as a phase name and read back.
#include <nlohmann/json.hpp>

#include "base/arquivos.h"
#include "base/json.h"
#include "base/texto.h"
#include "fuzz/comum.h"
#include "checks/estresse_marca.h"

namespace {

constexpr std::string_view inicioAviso = "O computador travou ou desligou durante o teste de estresse (";

bool utf8Valido(std::string_view s) { return texto::deUTF16(texto::paraUTF16(s)) == s; }

bool existe(const std::string& c) {
  std::error_code ec;
  return fs::exists(caminho(c), ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  static const std::vector<std::string> caminhos =
      caminhosMarca(textoDoCaminho(fuzz::pasta() / "pendrive"), textoDoCaminho(fuzz::pasta() / "Documentos"));
  static const Tempo agora = *Tempo::local({2026, 3, 14, 10, 0, 0, 0});
  auto t = fuzz::texto(dados, n);
  apagarMarca(caminhos);

  // The marker as found: beside the program.
  fuzz::gravar(caminho(caminhos[0]), t);
  std::string aviso = estresseInterrompido(caminhos, "BALCAO-01", agora);
  if (!aviso.empty()) {
    if (!aviso.starts_with(inicioAviso) || !aviso.ends_with(").")) __builtin_trap();
    if (existe(caminhos[0])) __builtin_trap();  // ours is reported once
  }
  if (existe(caminhos[0])) {
    // Kept only when it reads: another computer's, from the last week.
    auto j = jsonLer(t);
    if (!j || !j->is_object()) __builtin_trap();
  }

  // What this program writes, it reads back.
  std::string fase(t.substr(0, t.size() / 2));
  apagarMarca(caminhos);
  if (!gravarMarca(caminhos, "BALCAO-01", fase, agora.mais(-std::chrono::hours(2)))) __builtin_trap();
  aviso = estresseInterrompido(caminhos, "balcao-01", agora);
  if (!aviso.starts_with(inicioAviso)) __builtin_trap();
  if (utf8Valido(fase) && aviso.find(texto::minusculas(fase)) == std::string::npos) __builtin_trap();
  if (existe(caminhos[0]) || existe(caminhos[1])) __builtin_trap();
  return 0;
}
