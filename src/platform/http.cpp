#include "platform/http.h"

#include <cctype>
#include <charconv>

#include "base/formato.h"
#include "base/texto.h"

namespace http_detalhe {

namespace {

bool ehToken(std::string_view s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
    if (std::isalnum(c)) continue;
    if (std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) == std::string_view::npos) return false;
  }
  return true;
}

}  // namespace

Resultado<PartesURL> partirURL(std::string_view url) {
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return falha("endereço inválido");
  PartesURL p;
  std::string baixo = texto::minusculas(url.substr(0, 8));
  if (baixo.starts_with("https://")) {
    p.seguro = true;
    url.remove_prefix(8);
  } else if (baixo.starts_with("http://")) {
    url.remove_prefix(7);
  } else {
    return falha("endereço sem http:// ou https://");
  }
  auto fimAut = url.find_first_of("/?#");
  std::string_view aut = url.substr(0, fimAut);
  std::string_view resto = fimAut == std::string_view::npos ? std::string_view() : url.substr(fimAut);
  if (aut.find('@') != std::string_view::npos) return falha("endereço inválido");
  std::string_view portaTxt;
  if (aut.starts_with('[')) {
    auto f = aut.find(']');
    if (f == std::string_view::npos) return falha("endereço inválido");
    p.host = std::string(aut.substr(1, f - 1));
    std::string_view depois = aut.substr(f + 1);
    if (!depois.empty()) {
      if (depois[0] != ':') return falha("endereço inválido");
      portaTxt = depois.substr(1);
    }
  } else {
    auto dois = aut.find(':');
    p.host = std::string(aut.substr(0, dois));
    if (dois != std::string_view::npos) portaTxt = aut.substr(dois + 1);
  }
  if (p.host.empty()) return falha("endereço sem servidor");
  p.porta = p.seguro ? 443 : 80;
  if (!portaTxt.empty()) {
    int n = 0;
    auto [q, ec] = std::from_chars(portaTxt.data(), portaTxt.data() + portaTxt.size(), n);
    if (ec != std::errc() || q != portaTxt.data() + portaTxt.size() || n < 1 || n > 65535)
      return falha("endereço com porta inválida");
    p.porta = n;
  }
  if (auto h = resto.find('#'); h != std::string_view::npos) resto = resto.substr(0, h);
  p.caminho = std::string(resto);
  if (p.caminho.empty() || p.caminho[0] != '/') p.caminho.insert(0, "/");
  return p;
}

Falha validar(const PedidoHTTP& p) {
  if (!ehToken(p.metodo)) return falha("pedido HTTP inválido (método)");
  if (auto u = partirURL(p.url); !u) return std::unexpected(u.error());
  for (const auto& [nome, valor] : p.cabecalhos) {
    if (!ehToken(nome)) return falha("pedido HTTP inválido (cabeçalho)");
    // A line break in a value would start a header of its own.
    for (unsigned char c : valor)
      if (c == '\r' || c == '\n' || c == 0) return falha("pedido HTTP inválido (cabeçalho)");
  }
  return {};
}

bool temAutorizacao(const PedidoHTTP& p) {
  for (const auto& [nome, valor] : p.cabecalhos)
    if (texto::minusculas(nome) == "authorization") return true;
  return false;
}

Erro erroTempo(const std::string& host, std::chrono::milliseconds limite) {
  auto ms = limite.count();
  std::string quanto = ms % 1000 == 0 ? formatar("%d s", ms / 1000) : formatar("%d ms", ms);
  return Erro(formatar("%s não respondeu em %s", host, quanto));
}

Erro erroNome(const std::string& host) { return Erro(formatar("não achei o endereço %s (confira a internet)", host)); }

Erro erroConexao(const std::string& host) {
  return Erro(formatar("não consegui conectar em %s (confira a internet)", host));
}

Erro erroSeguranca(const std::string& host, const std::string& detalhe) {
  return Erro(formatar("a conexão segura com %s falhou (%s)", host, detalhe));
}

Erro erroOutro(const std::string& host, const std::string& detalhe, long codigo) {
  return Erro(formatar("falha na conexão com %s (%s)", host, detalhe), codigo);
}

Erro erroRecebedor() { return Erro("a leitura da resposta foi interrompida"); }

}  // namespace http_detalhe
