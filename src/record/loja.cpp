/*
 * Finds the shop's logo and embeds it in a data address, turns a typed site into a link and a text
 * to show, and keeps the digits of a text. The functions share no state and answer input they
 * cannot use with empty text. The site check refuses bad characters first, then cuts the scheme
 * and end slashes, and only then judges the host.
 */
#include "record/loja.h"

#include <array>
#include <system_error>

#include "base/arquivos.h"
#include "base/base64.h"
#include "base/texto.h"

namespace {

constexpr std::size_t logoMaximo = 3u << 20;  // 3 MiB

}  // namespace

std::string PastasLoja::reserva() const { return juntarCaminho(documentos, "Zelk Raraduzida"); }

std::string logoDaLoja(const std::string& pastaPrograma) {
  static constexpr std::array<const char*, 5> nomes = {"logo.png", "logo.jpg", "logo.jpeg", "logo.webp", "logo.svg"};
  for (const char* nome : nomes) {
    auto arq = caminho(juntarCaminho(pastaPrograma, nome));
    std::error_code ec;
    auto tam = fs::file_size(arq, ec);
    // A missing, empty or oversized file only moves the search on to the next name, before its
    // content is read.
    if (ec || tam == 0 || tam > logoMaximo) continue;
    auto dados = lerArquivo(arq, logoMaximo);
    if (!dados || dados->empty()) continue;
    std::string ext = texto::minusculas(textoDoCaminho(arq.extension()));
    std::string tipo = "image/png";
    if (ext == ".jpg" || ext == ".jpeg") tipo = "image/jpeg";
    else if (ext == ".svg") tipo = "image/svg+xml";
    else if (ext == ".webp") tipo = "image/webp";
    return "data:" + tipo + ";base64," + base64(*dados);
  }
  return {};
}

SiteLoja siteDaLoja(std::string_view site) {
  std::string t = texto::aparar(site);
  if (t.empty() || t.find_first_of(" \t\"'<>") != std::string::npos) return {};
  // Control characters and other white space (a line break inside) cannot be part of an address either.
  for (unsigned char c : t)
    if (c < 0x20 || c == 0x7f) return {};
  // A multi-byte character that trimming reduces to nothing is white space, such as U+00A0.
  for (const auto& letra : texto::letras(t))
    if (letra.size() > 1 && texto::aparar(letra).empty()) return {};
  std::string_view s(t);
  if (texto::comecaSemCaixa(s, "https://")) s.remove_prefix(8);
  if (texto::comecaSemCaixa(s, "http://")) s.remove_prefix(7);
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  std::string_view host = s.substr(0, s.find_first_of("/?#"));
  if (host.empty() || host.find('.') == std::string_view::npos || host.front() == '.' || host.back() == '.') return {};
  SiteLoja r;
  r.texto = std::string(s);
  r.link = (texto::comecaSemCaixa(t, "http://") ? "http://" : "https://") + r.texto;
  return r;
}

std::string soDigitos(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c >= '0' && c <= '9') r += c;
  return r;
}
