// The performance record: what was measured, the scores, the earlier visit's
// figures and the shop network's comparison. Stored in the computer record and
// read back from the data files of earlier visits.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/tempo.h"

// Scores from 0 to 10 with one decimal; -1 while the figure behind a score is
// missing (a new measurement has no scores until they are computed).
struct NotasDesempenho {
  double CPU1 = -1;
  double CPUN = -1;
  double Memoria = -1;
  double Disco = -1;
  double Video = -1;
  double Geral = -1;
};

// The figures of one measurement. Embedded in `Desempenho` and in
// `DesempenhoAntes` (their JSON objects hold these members directly).
struct MedidasDesempenho {
  double CPU1 = 0;           // points, one thread (integer value)
  double CPUN = 0;           // points, all threads (integer value)
  int64_t Threads = 0;       // logical processors used for CPUN
  double MemGBs = 0;         // memory copy rate, GB/s (10^9 bytes), one decimal
  std::string DiscoNome;     // model of the disk whose figures are used
  double DiscoLeitura = 0;   // MB/s
  double DiscoEscrita = 0;   // MB/s
  double DiscoIOPS = 0;      // random reads per second
  std::string GPUNome;
  double GPUMpix = 0;        // sustained drawing rate, millions of pixels/s
  NotasDesempenho Notas;
};

// The shop network's answer. Unlike the other records, its JSON keys are
// lower case: "total", "minimo", "percentil".
struct ComparacaoBase {
  int64_t Total = 0;                        // computers in the base
  int64_t Minimo = 0;                       // computers needed before percentiles are given
  std::map<std::string, double> Percentil;  // "cpu1", "cpun", "mem", "disco", "gpu", "geral"; empty when none
};

// The most recent earlier measurement of the same computer.
struct DesempenhoAntes : MedidasDesempenho {
  Tempo Quando;             // the earlier record's `Medido`
  std::string Atendimento;  // name of the service-call folder it was found in
};

// JSON member order: Medido, PC, the measures, Base, Antes.
struct Desempenho : MedidasDesempenho {
  Tempo Medido;                           // when the measurement started
  std::string PC;                         // the computer's code, 64 lower-case hex digits
  std::optional<ComparacaoBase> Base;     // only when the service answered
  std::optional<DesempenhoAntes> Antes;
};

// One line of the report's performance panel.
struct LinhaDesempenho {
  std::string Nome;
  std::string Detalhe;
  std::string Valor;
  double Nota = 0;
  double Percentil = -1;  // -1 when unknown
  std::string Antes;      // the earlier value's text
  std::string Ganho;
  bool Melhorou = false;
  bool Piorou = false;
};

// The report's performance panel; built when the report is written, never stored.
struct PainelDesempenho {
  double Geral = 0;
  double GeralAntes = -1;  // -1 when there is no earlier measurement
  std::vector<LinhaDesempenho> Linhas;
  std::string Base;        // sentence about the online comparison; empty when none
  double BaseGeral = -1;   // percentile of the general score; -1 when unknown
  std::string AntesQuando; // dd/mm/yyyy of the earlier measurement
  bool SemVideo = false;
};
