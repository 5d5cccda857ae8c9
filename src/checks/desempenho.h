// The performance measurement: processor points with one and with all
// threads, the memory copy rate, the disk figures of the disk test and the
// video figure of the stress test, each scored from 0 to 10 on a logarithmic
// scale and combined into a general score; then the earlier visit's
// measurement of the same computer and the shop network's comparison.
//
// medirCPU and medirMemoria start their workers on threads of their own and
// wait for all of them. The workers share only an atomic counter, a deadline
// (read-only) and, for the processor, the atomically set start time (first
// writer wins); each owns its load object or its buffers.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/erro.h"
#include "base/tempo.h"
#include "platform/sistema.h"
#include "record/ficha.h"
#include "record/resultados.h"
#include "service/servico.h"

using Segundos = std::chrono::duration<double>;

/// Processor points: 10 × cycles per second of `trabalhadores` workers (below
/// 1 counts as 1) over `duracao`, the first eighth not counted; rounded to an
/// integer. 0 when no cycle was counted.
double medirCPU(int trabalhadores, Segundos duracao);

/// Memory copy rate in GB/s (10^9 bytes), one decimal, over `duracao`. The
/// buffers total an eighth of the memory (64 to 512 MB); 0 (not measured)
/// when they cannot be had.
double medirMemoria(Sistema& sistema, Segundos duracao);

/// Total physical memory in MB (1,048,576 bytes), integer part; 0 when the
/// system does not say.
int64_t memoriaTotalMB(Sistema& sistema);
/// On battery: the power status says off line and a battery that is known.
bool naBateria(Sistema& sistema);

/// Logical processors of this computer, at least 1.
int processadoresLogicos();

struct DuracoesDesempenho {
  Segundos cpu1, cpuN, memoria;
};
/// 3, 4 and 3 s; 1 s each when `rapido`.
DuracoesDesempenho duracoesDesempenho(bool rapido);

/// A new measurement without scores: when, the computer's code, processor and
/// memory figures, and the disk figures of the disk test.
Desempenho medirDesempenho(const Ficha& f, Sistema& sistema, bool rapido);
Desempenho medirDesempenho(const Ficha& f, Sistema& sistema, const DuracoesDesempenho& d);

/// The console line of a new measurement: processor points and, when it
/// was measured, the memory copy rate.
std::string textoDesempenho(const MedidasDesempenho& m);

/// The disk whose test figures are used: the first with a test that ran and
/// read above 0, replaced by a later one only when that one holds Windows and
/// the first does not. Leaves the figures as they are when none qualifies.
void pegarDisco(MedidasDesempenho& m, const Ficha& f);
/// The best drawing rate among the stress phases without driver losses and
/// hidden less than 5 s; the figures stay as they are when none qualifies.
void pegarVideo(MedidasDesempenho& m, const Ficha& f);

/// 64 lower-case hex digits identifying the computer: from the board serial
/// and model, or, without a serial, from the machine name, board model and
/// processor name.
std::string codigoDoPC(const Ficha& f);

/// 0 at `lo`, 10 at `hi`, logarithmic between, clamped; one decimal. -1 when
/// `v` is not above 0.
double notaLog(double v, double lo, double hi);
/// Fills `m.Notas` from the figures.
void calcularNotas(MedidasDesempenho& m);

/// Data files of earlier visits: "dados *.json" one folder below the history
/// root, under this size.
inline constexpr std::uintmax_t tetoArquivoDados = 20u << 20;
inline constexpr std::size_t maximoArquivosDados = 3000;

/// The newest data file under `raiz` holding a measurement of computer `pc`
/// made strictly before `medido`. Unreadable folders and files, damaged ones
/// and other computers' are skipped silently.
std::optional<DesempenhoAntes> procurarAnterior(const std::string& raiz, const std::string& pc,
                                                const Tempo& medido);

/// The request body of the comparison: keys in alphabetical order; the disk
/// and general scores (0 when missing), never a raw disk figure.
std::string corpoDaComparacao(const Desempenho& d);
/// Asks the maker's service how the computer ranks. Fails without sending
/// anything when the service has no address or the shop no access code.
Resultado<ComparacaoBase> compararNaBase(const Desempenho& d, const ServicoZelk& servico);

/// Completes `f.Desempenho` when it exists: the disk choice again if no disk
/// was chosen, the video figure of the stress test, the scores, the newest
/// earlier measurement under the history roots (rescored with today's
/// scales), and, unless `semInternet`, the comparison (any failure leaves
/// `Base` absent, silently). Never fails.
void fecharDesempenho(Ficha& f, const std::vector<std::string>& raizes, bool semInternet,
                      const ServicoZelk& servico);
