#include "checks/internet.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace {

using Relogio = std::chrono::steady_clock;

constexpr std::size_t bytesDownload = 25'000'000;
// The response-time reply should be empty; a service that sends more does
// not turn a response time into a download.
constexpr std::size_t tetoResposta = 64 * 1024;

struct Medida {
  bool respondeu = false;  // a reply came (any status)
  int status = 0;          // 0 when the transfer broke off before the end
  std::size_t bytes = 0;   // body bytes received
  Relogio::duration tempo{};
};

// One GET of "/__down?bytes=N", its body counted and thrown away as it
// arrives; the time runs from sending the request to the end of the body.
Medida baixar(ClienteHTTP& http, const OpcoesInternet& op, const std::string& base, std::size_t pedidos,
              std::size_t teto) {
  Medida m;
  PedidoHTTP p;
  p.url = base + "/__down?bytes=" + std::to_string(pedidos);
  p.cabecalhos.emplace_back("User-Agent", std::string(produtoNome) + "/" + produtoVersao);
  p.limite = op.limite;
  p.teto = teto;
  p.receber = [&m](std::string_view pedaco) {
    m.bytes += pedaco.size();
    return true;
  };
  const auto inicio = op.agora();
  auto r = http.pedir(p);
  m.tempo = op.agora() - inicio;
  if (r) {
    m.respondeu = true;
    m.status = r->status;
  }
  return m;
}

}  // namespace

TesteInternet testarInternet(ClienteHTTP& http) { return testarInternet(http, OpcoesInternet{}); }

TesteInternet testarInternet(ClienteHTTP& http, const OpcoesInternet& op) {
  TesteInternet t;
  std::string base = op.servico;
  while (!base.empty() && base.back() == '/') base.pop_back();

  std::optional<Relogio::duration> menor;
  for (int i = 0; i < 3; ++i) {
    Medida m = baixar(http, op, base, 0, tetoResposta);
    if (!m.respondeu) {
      if (i == 0) {
        t.Erro = erroSemInternet;
        return t;
      }
      continue;  // a later sample that fails is only left out
    }
    if (!menor || m.tempo < *menor) menor = m.tempo;
  }
  t.Conectado = true;
  t.PingMs = static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(*menor).count()) / 1000.0;

  Medida d = baixar(http, op, base, bytesDownload, bytesDownload);
  // A body cut short still measures what arrived. An error page is no
  // measurement: its bytes are not the download.
  bool mediu = d.respondeu ? d.status >= 200 && d.status < 300 : d.bytes > 0;
  if (!mediu) {
    t.Erro = erroSemVelocidade;
    return t;
  }
  const double segundos = std::chrono::duration<double>(d.tempo).count();
  if (segundos > 0 && d.bytes > 0) t.DownMbps = static_cast<double>(d.bytes) * 8 / 1e6 / segundos;
  return t;
}
