#include "shop/codigo_loja.h"

#include <fstream>
#include <system_error>

#include "base/arquivos.h"
#include "base/formato.h"
#include "base/segredo.h"
#include "base/texto.h"

namespace {

std::string arquivoEm(const std::string& pasta) { return juntarCaminho(pasta, arquivoCodigoLoja); }

Falha apagar(const std::string& arquivo) {
  std::error_code ec;
  auto p = caminho(arquivo);
  if (!fs::exists(fs::symlink_status(p, ec))) return {};
  if (!fs::remove(p, ec) || ec) return falha(formatar("não consegui apagar %s", arquivo), ec.value());
  return {};
}

}  // namespace

MudancaCodigo mudancaDoCodigo(std::string_view resposta) {
  std::string r = texto::aparar(resposta);
  if (r.empty()) return MudancaCodigo::manter;
  if (r == "-") return MudancaCodigo::apagar;
  return MudancaCodigo::trocar;
}

std::string lerCodigoLoja(const PastasLoja& p) {
  for (const auto& pasta : {p.programa, p.reserva()}) {
    auto bruto = lerArquivo(caminho(arquivoEm(pasta)), 4096);
    if (!bruto) continue;
    // Notepad saves UTF-8 with a byte-order mark in front: not part of the code.
    std::string_view semMarca = *bruto;
    if (semMarca.starts_with("\xEF\xBB\xBF")) semMarca.remove_prefix(3);
    std::string c = texto::aparar(semMarca);
    if (codigoValido(c)) return c;
  }
  return {};
}

Falha guardarCodigoLoja(const PastasLoja& p, std::string_view codigo) {
  if (!codigoValido(codigo)) return falha("código de acesso inválido");
  if (gravarAtomico(caminho(arquivoEm(p.programa)), codigo, true)) {
    // One copy only: a fallback from a time the stick was protected goes away.
    (void)apagar(arquivoEm(p.reserva()));
    return {};
  }
  std::error_code ec;
  fs::create_directories(caminho(p.reserva()), ec);
  return gravarAtomico(caminho(arquivoEm(p.reserva())), codigo, true);
}

Falha apagarCodigoLoja(const PastasLoja& p) {
  auto a = apagar(arquivoEm(p.programa));
  auto b = apagar(arquivoEm(p.reserva()));
  if (!a) return a;
  return b;
}
