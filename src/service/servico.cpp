/*
 * Builds requests to the web service, sends them through the HTTP client it is given, and words
 * HTTP failures. `chamarServico` is the way in: it has `montarPedido` assemble and check the
 * request, and nothing is sent if that fails. The store code is attached only to calls that ask
 * for it, once its characters and the destination have been checked. A response with an error
 * status still comes back as a result, so callers look at the status and can use `errHTTP` to
 * describe it.
 */
#include "service/servico.h"

#include <charconv>

#include "base/config.h"
#include "base/formato.h"

namespace {

bool ehLoopbackLiteral(const std::string& host) {
  if (host == "::1") return true;
  // 127.0.0.0/8 written as four decimal numbers. A name is not trusted: it
  // could resolve anywhere.
  int partes[4];
  const char* p = host.data();
  const char* fim = host.data() + host.size();
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (p == fim || *p != '.') return false;
      ++p;
    }
    auto [q, ec] = std::from_chars(p, fim, partes[i]);
    // At most three digits per part, so "0127.0.0.1" is refused, as is any part above 255.
    if (ec != std::errc() || q == p || q - p > 3 || partes[i] > 255) return false;
    p = q;
  }
  return p == fim && partes[0] == 127;
}

}  // namespace

std::string agenteDoPrograma() { return std::string(produtoNome) + "/" + produtoVersao; }

// Strips every trailing slash from the base and adds none, so the path must bring its own. A base
// ending in "//" with the path "/v1" is joined by a single slash.
std::string enderecoDoServico(std::string_view base, std::string_view caminho) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  return std::string(base) + std::string(caminho);
}

// Takes 1 to 256 printable ASCII characters without spaces. The code becomes part of a header
// value, where a line break would start another header.
bool codigoValido(std::string_view codigo) {
  if (codigo.empty() || codigo.size() > 256) return false;
  for (unsigned char c : codigo)
    if (c < 0x21 || c > 0x7e) return false;
  return true;
}

// A URL that cannot be split is refused. Unencrypted connections are accepted only for a literal
// loopback address, so "localhost" does not qualify.
bool podeLevarCodigo(std::string_view url) {
  auto u = http_detalhe::partirURL(url);
  if (!u) return false;
  return u->seguro || ehLoopbackLiteral(u->host);
}

Resultado<PedidoHTTP> montarPedido(const ServicoZelk& s, const ChamadaServico& c) {
  if (s.base.empty()) return falha("sem endereço do serviço da Zelk");
  PedidoHTTP p;
  p.metodo = c.metodo;
  p.url = enderecoDoServico(s.base, c.caminho);
  p.limite = c.limite;
  p.teto = c.teto;
  p.receber = c.receber;
  p.cabecalhos.emplace_back("User-Agent", agenteDoPrograma());
  if (c.corpoJSON) {
    p.cabecalhos.emplace_back("Content-Type", "application/json");
    p.corpo = c.corpoJSON;
  }
  if (c.comCodigo) {
    // Checked only for calls that carry the code, so the others work without one. The error is the
    // same one `chamarServico` gives when the service answers 402 or 403.
    if (!codigoValido(s.codigo)) return falha(erroSemCRM);
    // The code never travels in the clear.
    if (!podeLevarCodigo(p.url)) return falha("o código da loja só vai para um endereço https://");
    p.cabecalhos.emplace_back("Authorization", "Zelk " + s.codigo);
  }
  return p;
}

Resultado<RespostaHTTP> chamarServico(const ServicoZelk& s, const ChamadaServico& c) {
  auto p = montarPedido(s, c);
  if (!p) return std::unexpected(p.error());
  // Comes after the request is built, so a bad address or code is reported first.
  if (!s.http) return falha("sem cliente HTTP");
  auto r = s.http->pedir(*p);
  if (!r) return r;
  // A call without the code gets its 402 or 403 back as an ordinary response, as happens with
  // statuses such as 404 or 500 on any call.
  if (c.comCodigo && (r->status == 402 || r->status == 403)) return falha(erroSemCRM);
  return r;
}

// Returns an empty string for a status not listed, such as 299, and `errHTTP` relies on that.
std::string fraseHTTP(int status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Content";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return {};
  }
}

// 404 gives "resposta Not Found", and 299, which has no phrase, gives "resposta HTTP 299".
Erro errHTTP(int status) {
  std::string f = fraseHTTP(status);
  if (f.empty()) return Erro(formatar("resposta HTTP %d", status));
  return Erro("resposta " + f);
}
