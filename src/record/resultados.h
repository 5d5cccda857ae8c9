// The result records that the tests, the stress test, the cleanup and the
// optimisation attach to the computer record. Plain data: each producer fills
// its own record; the evaluation and the report only read them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/tempo.h"
#include "record/resultados_conhecimento.h"
#include "record/resultados_desempenho.h"

// One motherboard temperature sensor. Also the per-sensor maximum of a stress phase.
struct LeituraPlaca {
  std::string Nome;  // the sensor's label
  double C = 0;      // °C
};

// One fan. Also the per-fan maximum of a stress phase.
struct Ventoinha {
  std::string Nome;
  int64_t RPM = 0;
  bool CPU = false;    // the processor fan
  bool Bomba = false;  // a pump header
};

// Disk speed test of one disk. Unmeasured figures stay 0.
struct TesteDisco {
  std::string Volume;        // drive letter tested, e.g. "C:"
  double EscritaMBs = 0;     // MB/s, 1 MB = 1,048,576 bytes
  double LeituraMBs = 0;
  double AleatorioIOPS = 0;  // random 4 KiB reads per second
  double LatenciaMs = 0;     // mean time of one random read
  std::string Erro;          // empty when the test ran
  int64_t Erros = 0;         // failed write/read operations
};

// Full-surface read of one disk.
struct VarreduraDisco {
  bool Completa = false;
  double PctLido = 0;
  double GBLidos = 0;   // 10^9 bytes
  double Segundos = 0;  // sum of the read calls' durations
  double MBs = 0;
  int64_t Lentos = 0;
  int64_t Erros = 0;    // reads that failed twice
  std::string Mapa;     // 200 cells: "-" not read, "o" normal, "l" slow, "e" error
  std::string Parou;    // why the scan stopped early
  std::string Erro;     // why the scan could not run
};

struct TesteMemoria {
  int64_t MBTestados = 0;  // 0 when the test failed
  int64_t Erros = 0;       // 64-bit words that read back wrong
  double VelMBs = 0;       // MB written plus MB read, per second
  std::string Erro;        // why the memory could not be tested, or empty
};

struct TesteInternet {
  bool Conectado = false;
  double PingMs = 0;
  double DownMbps = 0;  // 10^6 bits per second
  std::string Erro;
};

struct TesteTeclado {
  int64_t Funcionaram = 0;          // distinct keys seen working; 0 when not counted
  std::vector<std::string> Defeito; // labels of keys that do not work
  std::vector<std::string> Presas;  // keys that repeat by themselves
  std::string Obs;

  bool comDefeito() const { return !Defeito.empty() || !Presas.empty(); }
};

struct TesteTela {
  std::vector<std::string> Defeitos;
  std::string Obs;

  bool comDefeito() const { return !Defeitos.empty(); }
};

// Keyboard and screen test; a part that was skipped or not tested is absent.
struct TestePecas {
  std::optional<TesteTeclado> Teclado;
  std::optional<TesteTela> Tela;
};

// One phase of the stress test. The lower-case fields are working values of
// the test and are not written to the data file.
struct FaseEstresse {
  std::string Nome;       // "Processador", "Memória", "Placa de vídeo" or "Tudo junto"
  int64_t Segundos = 0;   // planned duration
  std::string Resultado;  // the phase verdict
  std::vector<std::string> Motivos;
  int64_t Erros = 0;      // processor + memory + video self-check
  double ClockInicioMHz = 0;
  double ClockFimMHz = 0;
  double ClockMinMHz = 0;
  double ClockMedioMHz = 0;
  double UsoMedio = 0;    // %
  double TempMaxCPU = 0;  // °C
  int64_t MBTestados = 0;
  int64_t MBTotal = 0;
  double MBps = 0;        // 10^6 bytes per second
  std::string GPUNome;
  double FPSInicio = 0;
  double FPSFim = 0;
  double FPSMedio = 0;
  double MpixSustentado = 0;
  double mpixAntes = 0;   // drawing rate in the middle of the phase
  double mpixFim = 0;     // drawing rate at the end
  double TempMaxGPU = 0;
  int64_t PerdasDriver = 0;
  int64_t QuadrosGPU = 0;
  int64_t SegEscondida = 0;  // samples during which the test page was hidden
  std::vector<LeituraPlaca> PlacaMax;
  std::vector<Ventoinha> VentMax;
  bool CoolerParado = false;
  double ClockSustentado = 0;
  double FPSSustentado = 0;
  int64_t WHEA = 0;          // last phase only
};

struct ResultadoEstresse {
  int64_t Minutos = 0;
  Tempo Inicio;
  std::vector<FaseEstresse> Fases;
  std::string Resultado;  // "aprovado", "atencao", "reprovado" or "nao_testado"
  int64_t WHEAGraves = 0;
  int64_t WHEACorrig = 0;
  bool NaBateria = false;
};

// One cleanup category, cleaned or held back.
struct ItemLimpo {
  std::string Nome;
  int64_t Bytes = 0;
  int64_t Arquivos = 0;  // files deleted
  int64_t Presos = 0;    // files that could not be deleted
  std::string Obs;
};

struct ResultadoLimpeza {
  bool Feita = false;
  bool Simulada = false;
  std::vector<ItemLimpo> Itens;  // largest first
  int64_t Total = 0;             // bytes, recycle bin included
  std::string Letra;             // the system drive, e.g. "C:"
  double LivreAntesGB = 0;       // 10^9 bytes
  double LivreDepoisGB = 0;
  int64_t Lixeira = 0;           // bytes removed by emptying the recycle bin
  std::string TRIM;              // outcome of the SSD re-trim; empty when not run
};

struct ResultadoOtimizacao {
  bool Simulada = false;
  std::vector<std::string> Desligados;
  std::vector<std::string> FalhaDesligar;
  std::string PlanoAntes;
  std::string PlanoDepois;
  bool TRIMLigado = false;
  std::vector<std::string> Removidos;
  std::string Restaurar;  // the undo file's content; empty when nothing was deleted
  // The undo file this run wrote in the service-call folder (an earlier
  // run's file is never written over). Not in the data file.
  std::string ArquivoRestaurar;
};
