// The video test's server: a loopback page that draws a heavy 3D scene with
// WebGL 2, checks the card's arithmetic every 2 s and reports its figures
// once a second (src/checks/assets/video.html).
//
// Routes under "/" + token + "/": "estado" (POST: the page's report; any
// other method 405), "icone.png", and the page for every other path.
// Outside the token: 404; a foreign Host header: 403. Request headers must
// arrive within 5 s; report bodies are cut at 8192 bytes (a cut body
// decodes as nothing and changes nothing, as does a report with a figure
// that is not finite, is negative, or is more than a page can draw or count
// in the time the server has been up). Every report, decoded or not, is
// answered with exactly {"parar":B,"rodar":B}.
//
// Typical use (the stress test):
//
//   auto s = iniciarServidorGPU();           // error: run without video
//   show (*s)->endereco() in the window or a browser;
//   (*s)->esperarConexao(30s);
//   before the first video phase: (*s)->ligar();
//   once a second: estadoGPU e = (*s)->estado();
//   after the last phase: (*s)->parar();     // the server closes 6 s later
//
// Thread-safety: every method may be called from any thread; one mutex
// guards the state, the HTTP server answers on its own threads, and the
// delayed close runs on a thread of its own (joined by the destructor).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "base/erro.h"
#include "base/servidor_http.h"

/// The page's last report.
struct estadoGPU {
  double FPS = 0;
  double Mpix = 0;            // millions of pixels drawn per second
  int64_t Quadros = 0;        // frames drawn since the page loaded
  int64_t Erros = 0;          // self-check failures
  int64_t Perdas = 0;         // WebGL context losses
  int64_t Conferidos = 0;     // self-checks done
  std::string Placa;          // adapter name, cleaned (nomePlaca)
  bool Escondida = false;     // the page is hidden
  std::chrono::system_clock::time_point Ultimo;   // when the last report came
};

/// The durations, parameters so that tests stay short.
struct ConfigServidorGPU {
  std::chrono::milliseconds velho{4000};           // a report older than this reads as hidden, 0 FPS
  std::chrono::milliseconds atrasoFechar{6000};    // from parar to closing the server
  std::chrono::milliseconds limiteCabecalho{5000}; // to read a request's header
  std::chrono::milliseconds passoEspera{250};      // esperarConexao's polling step
  /// The clock of the staleness rule and of the counters' bound; empty:
  /// std::chrono::steady_clock.
  std::function<std::chrono::steady_clock::time_point()> relogio;
};

class servidorGPU {
 public:
  ~servidorGPU();   // closes the server at once
  servidorGPU(const servidorGPU&) = delete;
  servidorGPU& operator=(const servidorGPU&) = delete;

  /// The page: "http://127.0.0.1:%d/%s/" (port, token).
  std::string endereco() const;
  /// The page must draw (from its next report on). Never switched off.
  void ligar();
  /// A page has posted a valid report at least once.
  bool conectou() const;
  /// Polls conectou until it is true or `limite` has passed; its last answer.
  bool esperarConexao(std::chrono::milliseconds limite);
  /// A copy of the last report. When a report has come and the last one is
  /// older than the staleness limit: FPS and Mpix 0, Escondida true.
  estadoGPU estado() const;
  /// The test is over: the page learns it from its next report; the
  /// server closes after the delay, in the background. Idempotent.
  void parar();

  int porta() const;
  const std::string& token() const;

 private:
  friend Resultado<std::unique_ptr<servidorGPU>> iniciarServidorGPU(ConfigServidorGPU config);
  explicit servidorGPU(ConfigServidorGPU config);
  void tratar(const PedidoLocal& p, const RetornoLocal& r);
  std::chrono::steady_clock::time_point agora() const;

  ConfigServidorGPU config_;
  mutable std::mutex mu;
  estadoGPU e;
  std::chrono::steady_clock::time_point ultimoMonotonico_;
  std::chrono::steady_clock::time_point inicio_;   // the server started; bounds the page's counters
  bool ok = false;
  bool fim = false;
  bool rodar = false;
  int porta_ = 0;
  std::string token_;
  std::unique_ptr<ServidorHTTP> srv;

  std::mutex muFechar_;
  std::condition_variable cvFechar_;
  bool cancelarFechar_ = false;
  std::thread fechamento_;
};

/// Listens on 127.0.0.1 at a port the system picks, under a fresh token,
/// and serves in the background; the error is that of opening the socket.
Resultado<std::unique_ptr<servidorGPU>> iniciarServidorGPU(ConfigServidorGPU config = {});

/// The adapter name in a browser's renderer string: for "ANGLE (vendor,
/// name ..., api)" the name without the device id and the API suffix; then
/// without "(R)", "(TM)" and runs of blanks.
std::string nomePlaca(std::string_view renderer);

/// The reply to a report: {"parar":B,"rodar":B}.
std::string respostaEstadoGPU(bool parar, bool rodar);
