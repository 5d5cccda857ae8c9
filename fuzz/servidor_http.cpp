// The loopback HTTP server's request reading: request lines, headers,
// lengths and chunks, pipelined requests, cut bodies. The input goes over a
// real connection ("@T@" is the token, "@H@" the expected Host); the
// handler checks what reached it and echoes some of it back as headers and
// status, which the writer must keep well-formed.
#include <charconv>
#include <cctype>

#include "base/servidor_http.h"
#include "fuzz/comum.h"
#include "fuzz/loopback.h"

namespace {

constexpr std::size_t teto = 1024;

RespostaLocal atender(const PedidoLocal& p) {
  if (p.metodo.empty() || p.caminho.find('?') != std::string::npos) __builtin_trap();
  if (p.corpo.size() > teto || (p.corpoCortado && p.corpo.size() != teto)) __builtin_trap();
  for (const auto& [k, v] : p.cabecalhos)
    for (unsigned char c : k)
      if (std::isupper(c)) __builtin_trap();
  RespostaLocal r;
  std::string st = p.cabecalho("x-status");
  int status = 200;
  if (!st.empty()) std::from_chars(st.data(), st.data() + st.size(), status);
  r.status = status;
  r.tipo = p.cabecalho("x-tipo");
  r.cabecalhos = {{p.cabecalho("x-nome"), p.cabecalho("x-valor")}, {"X-Caminho", p.caminho}};
  r.corpo = p.corpo;
  return r;
}

const ServidorHTTP& servidor() {
  static std::unique_ptr<ServidorHTTP> s = [] {
    ConfigServidor c;
    c.tetoCorpo = teto;
    c.limiteCabecalho = std::chrono::seconds(3);
    c.limiteCorpo = std::chrono::seconds(3);
    auto r = ServidorHTTP::iniciar(tratadorImediato(atender), c);
    if (!r) __builtin_trap();
    return std::move(*r);
  }();
  return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  const auto& s = servidor();
  std::string resposta = fuzz::trocar(s.porta(), fuzz::comEndereco(fuzz::texto(dados, n), s.porta(), s.token()));
  // Whatever comes back is HTTP: status lines, never a header line broken
  // by what the request put in it.
  if (!resposta.empty() && !resposta.starts_with("HTTP/1.")) __builtin_trap();
  for (std::size_t i = resposta.find("\r\nX-Caminho: "); i != std::string::npos;
       i = resposta.find("\r\nX-Caminho: ", i + 2)) {
    auto fim = resposta.find("\r\n", i + 2);
    if (fim == std::string::npos) __builtin_trap();
    auto linha = std::string_view(resposta).substr(i + 2, fim - i - 2);
    if (linha.find('\n') != std::string_view::npos || linha.find('\r') != std::string_view::npos) __builtin_trap();
  }
  return 0;
}
