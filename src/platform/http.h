// The HTTP client: one request, one reply, with a time limit for the whole
// exchange and a cap on the reply bytes read. TLS comes from the system
// (WinHTTP on Windows, libcurl on the host) and peers are always verified.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/erro.h"

struct PedidoHTTP {
  std::string metodo = "GET";
  std::string url;                                              // "http://" or "https://" only
  std::vector<std::pair<std::string, std::string>> cabecalhos;  // sent as given
  std::optional<std::string> corpo;                             // none: no body
  std::chrono::milliseconds limite{30000};                      // the whole exchange, body included
  std::size_t teto = 1u << 20;                                  // reply body bytes read at most
  // When set, the body goes here piece by piece (at most `teto` bytes in
  // all) instead of into RespostaHTTP::corpo; returning false stops the
  // transfer and the request fails.
  std::function<bool(std::string_view)> receber;
};

struct RespostaHTTP {
  int status = 0;
  std::string corpo;    // at most `teto` bytes
  bool cortada = false; // the reply had more than `teto` bytes; the rest was not read
};

class ClienteHTTP {
 public:
  virtual ~ClienteHTTP() = default;
  /// Sends the request and reads the reply. Any status is a reply; a
  /// refused connection, an unknown host, a TLS failure or the time limit
  /// is the error (a Portuguese text that names the host).
  /// A request carrying "Authorization" never follows a redirect (the
  /// caller sees the 3xx); others follow up to 10, never from HTTPS to HTTP.
  virtual Resultado<RespostaHTTP> pedir(const PedidoHTTP& p) = 0;
};

/// The client of this build (WinHTTP or libcurl). Thread-safe.
std::shared_ptr<ClienteHTTP> clienteHTTP();

// Shared by both back ends.
namespace http_detalhe {
struct PartesURL {
  bool seguro = false;   // https
  std::string host;      // without brackets for IPv6
  int porta = 0;
  std::string caminho;   // path and query, at least "/"
};
/// Splits an address; only http and https, no user info, no blanks or control characters.
Resultado<PartesURL> partirURL(std::string_view url);
/// The request can be sent: a known scheme, a method that is a token, header
/// names that are tokens, no line breaks in any value.
Falha validar(const PedidoHTTP& p);
bool temAutorizacao(const PedidoHTTP& p);
// The error texts.
Erro erroTempo(const std::string& host, std::chrono::milliseconds limite);
Erro erroNome(const std::string& host);
Erro erroConexao(const std::string& host);
Erro erroSeguranca(const std::string& host, const std::string& detalhe);
Erro erroOutro(const std::string& host, const std::string& detalhe, long codigo = 0);
Erro erroRecebedor();
}  // namespace http_detalhe
