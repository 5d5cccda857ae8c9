// The maker's web service: what the update check, the performance
// comparison, the CRM and the model base share. Each caller words its own
// errors for the statuses it does not expect; this file holds the rest.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/erro.h"
#include "platform/http.h"

/// "Zelk Raraduzida/1.6.0".
std::string agenteDoPrograma();

inline constexpr const char* erroSemCRM = "loja sem CRM";

// Time limits and reply caps of each caller.
namespace limitesServico {
using std::chrono::milliseconds;
inline constexpr milliseconds atualizacao{8000};
inline constexpr milliseconds download{10 * 60 * 1000};
inline constexpr milliseconds modelo{6000};
inline constexpr milliseconds desempenho{6000};
inline constexpr milliseconds crm{8000};
inline constexpr milliseconds laudoCRM{60000};
inline constexpr std::size_t tetoCRM = 1u << 20;
inline constexpr std::size_t tetoAtualizacao = 65536;
inline constexpr std::size_t tetoDesempenho = 16384;
}  // namespace limitesServico

/// The base address without its trailing "/", followed by the endpoint path.
std::string enderecoDoServico(std::string_view base, std::string_view caminho);
/// Printable ASCII without blanks, 1 to 256 characters: it goes into an HTTP header.
bool codigoValido(std::string_view codigo);
/// The access code may travel to this address: HTTPS, or plain HTTP to a
/// loopback address (the tests' fake service).
bool podeLevarCodigo(std::string_view url);

// One request to the service.
struct ChamadaServico {
  std::string metodo = "GET";
  std::string caminho;                     // "/api/v1/..."
  std::optional<std::string> corpoJSON;    // sent with Content-Type application/json
  std::chrono::milliseconds limite{6000};
  std::size_t teto = 65536;                // reply bytes read at most
  bool comCodigo = false;                  // carries the shop access code (CRM, comparison)
  std::function<bool(std::string_view)> receber;  // streamed body (download)
};

// The service as one caller sees it.
struct ServicoZelk {
  std::shared_ptr<ClienteHTTP> http;
  std::string base;    // the service address (or the model-base one); empty: not asked
  std::string codigo;  // the shop access code; empty when the shop has none
};

/// The HTTP request of a call: User-Agent always, Content-Type with a JSON
/// body, Authorization "Zelk " + code when the call carries it. Errors:
/// "loja sem CRM" when the code is needed and missing; a refusal when the
/// address could carry the code in the clear or is empty.
Resultado<PedidoHTTP> montarPedido(const ServicoZelk& s, const ChamadaServico& c);
/// Sends the call. Transport errors and time-outs come back as they are.
/// For a call with the code, 402 and 403 are the error "loja sem CRM";
/// every other status is returned for the caller to judge.
Resultado<RespostaHTTP> chamarServico(const ServicoZelk& s, const ChamadaServico& c);

/// The standard English reason phrase of a status ("Internal Server Error");
/// empty for a status that has none.
std::string fraseHTTP(int status);
/// "resposta " + the reason phrase (the number when there is none).
Erro errHTTP(int status);
