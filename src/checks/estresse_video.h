// What the stress test needs of the performance counters (sensors/medidor.h)
// and of the video test server (tests/video.h): two small interfaces, so
// that tests can hand it samplers and pages of their own.
// recursosDoComputador (tests/estresse.h) plugs the real ones in.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "sensors/medidor.h"
#include "checks/video.h"

/// The sampler of clock, use and processor temperature (0 = no reading).
/// Used from one thread at a time.
class AmostradorEstresse {
 public:
  virtual ~AmostradorEstresse() = default;
  virtual LeituraMedidor ler() = 0;
};

/// The video test server. Its methods may be called from any thread.
class VideoEstresse {
 public:
  virtual ~VideoEstresse() = default;
  /// "http://127.0.0.1:%d/%s/" with the port and the token.
  virtual std::string endereco() = 0;
  /// The page must draw from now on.
  virtual void ligar() = 0;
  /// A page has reported at least once.
  virtual bool conectou() = 0;
  /// Waits up to `limite` for a page; whether one came.
  virtual bool esperarConexao(std::chrono::milliseconds limite) = 0;
  virtual estadoGPU estado() = 0;
  /// The test is over: the page stops, the server closes a little later.
  virtual void parar() = 0;
};
