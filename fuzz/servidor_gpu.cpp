// The video test page's reports (POST estado), over a real connection to
// the video server, and the adapter name in them. Inputs beginning with
// "@@" are sent as a whole request of their own ("@T@" is the token, "@H@"
// the expected Host); anything else is the body of a report.
#include <nlohmann/json.hpp>

#include "base/texto.h"
#include "fuzz/comum.h"
#include "fuzz/loopback.h"
#include "checks/video.h"

namespace {

constexpr std::size_t tetoRelato = 8192;

servidorGPU& servidor() {
  static std::unique_ptr<servidorGPU> s = [] {
    // A clock that stands still: the staleness rule and the counters' bound
    // then depend on the input alone, never on how long earlier inputs took
    // (a report turning stale between the two reads looked like a change).
    ConfigServidorGPU c;
    const auto parado = std::chrono::steady_clock::now();
    c.relogio = [parado] { return parado; };
    auto r = iniciarServidorGPU(c);
    if (!r) __builtin_trap();
    (*r)->ligar();
    return std::move(*r);
  }();
  return *s;
}

bool igual(const estadoGPU& a, const estadoGPU& b) {
  return a.Quadros == b.Quadros && a.Erros == b.Erros && a.Perdas == b.Perdas && a.Conferidos == b.Conferidos &&
         a.Placa == b.Placa && a.Escondida == b.Escondida && a.Ultimo == b.Ultimo &&
         (a.FPS == b.FPS || (a.FPS != a.FPS && b.FPS != b.FPS)) &&
         (a.Mpix == b.Mpix || (a.Mpix != a.Mpix && b.Mpix != b.Mpix));
}

void nomeLimpo(const std::string& nome, std::size_t maximo) {
  if (nome.size() > maximo || nome != texto::aparar(nome) || nome.find("  ") != std::string::npos) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  auto t = fuzz::texto(dados, n);
  nomeLimpo(nomePlaca(t), 3 * t.size());  // stray bytes come out as U+FFFD

  auto& s = servidor();
  if (t.starts_with("@@")) {
    std::string r = fuzz::trocar(s.porta(), fuzz::comEndereco(t.substr(2), s.porta(), s.token()));
    if (!r.empty() && !r.starts_with("HTTP/1.")) __builtin_trap();
    nomeLimpo(s.estado().Placa, 1u << 20);
    return 0;
  }

  const estadoGPU antes = s.estado();
  std::string pedido = "POST /" + s.token() + "/estado HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(s.porta()) +
                       "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(t.size()) +
                       "\r\nConnection: close\r\n\r\n" + std::string(t);
  std::string r = fuzz::trocar(s.porta(), pedido);
  // Every report, read or not, gets exactly this answer.
  if (!r.starts_with("HTTP/1.1 200 ") || !r.ends_with("\r\n\r\n{\"parar\":false,\"rodar\":true}")) __builtin_trap();

  const estadoGPU depois = s.estado();
  auto j = nlohmann::json::parse(t, nullptr, false);
  if (t.size() > tetoRelato || j.is_discarded() || !j.is_object()) {
    // Not a report: nothing changes.
    if (!igual(antes, depois)) __builtin_trap();
  }
  nomeLimpo(depois.Placa, 3 * tetoRelato);
  return 0;
}
