// The stress test: processor, memory, video card and everything together,
// each loaded to its limit for a quarter of the time, sampled once a second
// (clock, use, temperatures, fans, the video page) while every worker checks
// its own results; then the hardware errors Windows logged meanwhile, and
// one overall result.
//
// Concurrency: during a phase the load workers run on threads of their own
// (tests/estresse_trabalho.h); the sampling, the dialogue and the marker file
// stay on the calling thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/erro.h"
#include "platform/memoria_bloco.h"
#include "platform/plataforma.h"
#include "record/ficha.h"
#include "reading/ler_sensores.h"
#include "record/resultados.h"
#include "checks/estresse_julgar.h"
#include "checks/estresse_marca.h"
#include "checks/estresse_trabalho.h"
#include "checks/estresse_video.h"

/// One phase of the plan.
struct PlanoFase {
  std::string nome;
  int processadores = 0;
  int memorias = 0;
  bool video = false;
  std::chrono::nanoseconds duracao{0};
};

/// The four phases for a total `total` and `logicos` logical processors:
/// processor, memory and video for a quarter each, then everything together
/// (half the processors each for processor and memory, at least one) for the
/// remainder.
std::vector<PlanoFase> planoEstresse(std::chrono::nanoseconds total, int logicos);

/// The longest stress test taken, in seconds: a day. Far beyond any bench
/// test, and far from what the clocks can hold.
inline constexpr int64_t maximoEstresseSegundos = 24 * 60 * 60;

/// The total duration asked for: `estresse` seconds when above 0 (at most
/// the maximum), nothing in auto mode, otherwise the technician's choice of
/// 4, 12 or 40 minutes or 0 (an answer beyond the maximum is 0).
std::chrono::seconds perguntarEstresse(int64_t opcaoEstresse);

/// What the stress test takes from the program and the computer. Tests
/// replace pieces of it.
struct RecursosEstresse {
  Plataforma plataforma;   // sistema (memory, power, host name), programas (the event log)
  std::vector<std::string> marcas;   // caminhosMarca
  bool semNavegador = false;
  /// The performance counters; null or a null result: no clock, use or processor temperature.
  std::function<std::unique_ptr<AmostradorEstresse>()> novoAmostrador;
  /// The video test server; null: the video phases run without video.
  std::function<Resultado<std::shared_ptr<VideoEstresse>>()> iniciarVideo;
  /// The video card's temperature in °C, 0 when unknown; null: none.
  std::function<double()> temperaturaVideo;
  /// Opens an address in the default browser.
  std::function<Falha(const std::string&)> abrirNavegador;
  /// The motherboard sensors (empty slot: no board readings).
  std::function<std::shared_ptr<SensoresDaPlaca>()> placa = sensoresDaPlaca;
  /// The memory block and the hand-back of freed memory.
  std::function<Resultado<void*>(std::size_t)> obter = obterBlocoMemoria;
  std::function<void(void*, std::size_t)> devolver = devolverBlocoMemoria;
  std::function<void()> devolverLivre = devolverMemoriaLivre;
  /// Cycle sources of the processor workers (number from 1); null: the real load.
  std::function<CicloCPU(int)> cicloDoTrabalhador;
  std::chrono::nanoseconds intervalo = std::chrono::seconds(1);
  std::chrono::milliseconds esperaConexao{20000};
  std::chrono::milliseconds esperaCarregador{2000};
};

/// The real facilities: the performance counters of `p`, the video test
/// server, the video temperature (graphics kernel or NVIDIA's tool), the
/// board sensors' slot, the marker beside the program or in Documents.
/// `abrirNavegador` opens an address in the default browser.
RecursosEstresse recursosDoComputador(const Plataforma& p, const std::string& pastaPrograma,
                                      const std::string& pastaDocumentos, bool semNavegador,
                                      std::function<Falha(const std::string&)> abrirNavegador);

/// The memory block for the memory workers, in MB: 99 % of the free memory,
/// at most 65,536 MB, at least 64 MB.
int64_t memoriaParaEstresse(Sistema& sistema);

/// "%d:%02d", the duration rounded to the nearest second (halves up).
std::string mmss(std::chrono::nanoseconds d);

/// The mean of the positive values among the elements from ⌊a·n⌋ up to but
/// excluding ⌊b·n⌋ (at least the one at ⌊a·n⌋; cut at n); 0 when there is none.
/// The fractions are taken to six decimals and the bounds computed exactly in
/// whole numbers (0.35 of 180 is 63, where floating point gives 62.999…).
double trecho(const std::vector<double>& serie, double a, double b);

/// One sample of a phase.
struct amostra {
  std::chrono::nanoseconds decorrido{0};
  double clockMHz = 0, uso = 0, cpuC = 0, videoC = 0, fps = 0, mpix = 0;
  bool escondida = false;
};

/// The progress line, from its leading carriage return to its trailing blanks.
std::string linhaAndamento(const std::string& nome, std::chrono::nanoseconds decorrido,
                           std::chrono::nanoseconds duracao, bool comProcessador, bool comVideo,
                           bool esperandoNavegador, const amostra& a, int64_t erros);

/// Prints phase `i` of `n` with its figures and reasons, in its verdict's colour.
void mostrarFase(const FaseEstresse& f, int i, int n);

/// Runs one phase of the plan and judges it. A phase that did not run for its
/// planned time (none at all, or cut short) is never "aprovado".
FaseEstresse rodarFase(const PlanoFase& plano, AmostradorEstresse& medidor, VideoEstresse* servidor,
                       const ResultadoCiclo& referencia, const RecursosEstresse& r);

/// "2026-03-07T12:05:09.000Z": the start in UTC as the event-log filters want it.
std::string inicioParaEventos(const Tempo& t);
/// The two WHEA filters since `inicio`: level 1 or 2, and level 3.
std::string filtroWHEAGraves(const Tempo& inicio);
std::string filtroWHEACorrigidos(const Tempo& inicio);

/// The WHEA counts applied to the last phase: serious errors fail it,
/// corrected ones turn an "aprovado" into "atencao".
void aplicarWHEA(ResultadoEstresse& r);

/// The worst of the phases, with "nao_testado" only over "aprovado".
std::string resultadoGeral(const std::vector<FaseEstresse>& fases);
/// Prints the overall result line.
void mostrarResultado(const std::string& resultado);

/// The whole test for the total duration.
ResultadoEstresse fazerEstresse(Ficha& f, std::chrono::nanoseconds total, const RecursosEstresse& r);
