// The internet test: whether the computer reaches the internet, its response
// time and its download speed, against a public speed-test service over
// HTTPS (any service that answers "/__down?bytes=N" with N bytes).
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "base/config.h"
#include "platform/http.h"
#include "record/resultados.h"

inline constexpr const char* erroSemInternet = "sem acesso à internet";
inline constexpr const char* erroSemVelocidade = "não deu para medir a velocidade";

/// Three response-time requests, then one download of 25,000,000 bytes
/// counted while discarded. Never fails as a call: a failure is the record's
/// Erro.
TesteInternet testarInternet(ClienteHTTP& http);

/// Where and how; tests replace pieces of it.
struct OpcoesInternet {
  std::string servico = servicoVelocidade;    // base address; "/__down?bytes=N" is added
  std::chrono::milliseconds limite{20000};    // per request, body included
  std::function<std::chrono::steady_clock::time_point()> agora = std::chrono::steady_clock::now;
};
TesteInternet testarInternet(ClienteHTTP& http, const OpcoesInternet& opcoes);
