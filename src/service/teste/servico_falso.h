// A stand-in for the maker's web service, for tests: a loopback server that
// records every request and answers with replies scripted per method and
// path. Later tests script the CRM, model base, comparison and update routes.
// A route can also be scripted to misbehave the way a broken service or a
// bad network does (`Desvio`): stall, drop the connection, send too much or
// never finish.
//
//   auto f = ServicoFalso::iniciar();
//   f->responder("GET", "/api/v1/crm/os", {200, R"({"os":[]})"});
//   ServicoZelk s{clienteHTTP(), f->base(), "codigo"};   // calls go to the fake
//   ... f->pedidos("GET", "/api/v1/crm/os") ...
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/servidor_http.h"  // CabecalhosHTTP

// How a scripted reply goes wrong. Each starts once the whole request was
// read (and recorded), after `demora`.
enum class Desvio {
  nenhum,
  calarAntes,     // no byte of answer; the connection stays open until the client leaves
  calarNoMeio,    // the header (Content-Length of the whole `corpo`) and half of `corpo`, then silence
  fecharJa,       // the connection is closed without an answer
  fecharNoMeio,   // the header and half of `corpo`, then the connection is closed
  enorme,         // `tamanho` bytes of `corpo` repeated, sent piece by piece (never held whole)
  semFim,         // chunked: `corpo`, then one blank every `intervalo`, never the last chunk
  tamanhoErrado,  // Content-Length says `tamanho`, `corpo` is sent as it is, then the connection is closed
};

struct RespostaFalsa {
  int status = 200;
  std::string corpo;
  std::chrono::milliseconds demora{0};  // answered this much later (no thread waits)
  std::string tipo = "application/json";
  Desvio desvio = Desvio::nenhum;
  std::size_t tamanho = 0;                      // enorme, tamanhoErrado
  std::chrono::milliseconds intervalo{200};     // semFim
  bool emPedacos = false;                       // enorme: chunked instead of Content-Length
};

// A request as the fake service received it.
struct PedidoFalso {
  std::string metodo;
  std::string caminho;   // after the base address: "/api/v1/crm/os"
  std::string consulta;  // after "?", without it
  CabecalhosHTTP cabecalhos;  // names in lower case
  std::string corpo;
  /// First value of a header (any case); empty when absent.
  std::string cabecalho(std::string_view nome) const;
};

class ServicoFalso {
 public:
  /// Starts listening on loopback; an error when it cannot.
  static Resultado<std::unique_ptr<ServicoFalso>> iniciar();

  /// The base address to give the code under test ("http://127.0.0.1:PORT/TOKEN", no trailing "/").
  std::string base() const;
  /// Every later request to `metodo` + `caminho` gets `r` (until changed).
  void responder(const std::string& metodo, const std::string& caminho, RespostaFalsa r);
  /// A reply used once, before the fixed one; several are used in order.
  void enfileirar(const std::string& metodo, const std::string& caminho, RespostaFalsa r);
  /// Everything received so far, in order of arrival.
  std::vector<PedidoFalso> pedidos() const;
  /// Only those to `metodo` + `caminho`.
  std::vector<PedidoFalso> pedidos(std::string_view metodo, std::string_view caminho) const;
  void esquecerPedidos();

  /// Connections open right now (a stalled reply keeps its own until the client leaves).
  int conexoesAbertas() const;

  /// Unscripted routes get 404 with this body.
  static constexpr const char* semRota = R"({"erro":"rota sem resposta no serviço falso"})";

  /// `niveis` arrays inside each other, "[[[...]]]": JSON nested deeper than any reader should follow.
  static std::string jsonAninhado(std::size_t niveis);

  ~ServicoFalso();  // closes every connection and waits for the server threads
  ServicoFalso(const ServicoFalso&) = delete;
  ServicoFalso& operator=(const ServicoFalso&) = delete;

  struct Servidor;

 private:
  ServicoFalso() = default;
  /// Records the request and picks its reply.
  RespostaFalsa atender(PedidoFalso p);

  mutable std::mutex mu_;
  std::map<std::pair<std::string, std::string>, RespostaFalsa> fixas_;
  std::map<std::pair<std::string, std::string>, std::deque<RespostaFalsa>> filas_;
  std::vector<PedidoFalso> recebidos_;
  std::unique_ptr<Servidor> srv_;  // last: stops before the rest goes away
};
