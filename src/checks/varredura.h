// The surface scan: each internal disk read from the first to the last byte
// through the raw physical drive, in 4 MB unbuffered reads, looking for
// areas that cannot be read or that read abnormally slowly, with a map of
// 200 cells for the report. It only reads: the drive is opened read-only.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/erro.h"
#include "platform/armazenamento.h"
#include "record/ficha.h"
#include "record/resultados.h"

inline constexpr std::chrono::seconds orcamentoVarredura{900};  // read time per disk
inline constexpr std::size_t bytesLeituraVarredura = 4194304;
inline constexpr int celulasVarredura = 200;
inline constexpr std::chrono::milliseconds lentoSSD{120}, lentoHD{400};
inline constexpr int64_t fatorLento = 8;         // times the running mean
inline constexpr int64_t errosParaParar = 20;

/// One read call: how long it took and, when it failed, why.
struct LeituraFeita {
  std::chrono::nanoseconds duracao{0};
  std::optional<Erro> erro;
};

/// Reads `buffer.size()` bytes at byte `posicao` into `buffer`.
using LerVarredura = std::function<LeituraFeita(uint64_t posicao, std::span<unsigned char> buffer)>;
/// Progress: errors so far, percent of the cells begun, MB/s so far.
using ProgressoVarredura = std::function<void(int64_t erros, double pct, double mbs)>;

/// The scan of a disk of `tamanho` bytes with `ler`, within `orcamento` of
/// read time, into `buffer` (4 MB; chunks use its beginning). What is left of
/// the budget is shared evenly among the cells still to come, so a disk too
/// big for the budget is read as a sample spread over its whole surface.
/// `progresso` may be empty. Sizes and positions are multiples of
/// `alinhamento` (the device's sector, at least 4096), the buffer's start too.
VarreduraDisco varrer(const LerVarredura& ler, uint64_t tamanho, bool ssd, std::chrono::nanoseconds orcamento,
                      std::span<unsigned char> buffer, const ProgressoVarredura& progresso,
                      uint64_t alinhamento = 4096);

/// What the scan takes from outside besides the storage facility; tests
/// replace the clock.
struct RecursosVarredura {
  std::function<std::chrono::steady_clock::time_point()> agora = std::chrono::steady_clock::now;
};

/// Opens physical drive `numero` read-only and unbuffered, asks its length
/// and scans it in a 4096-aligned 4 MB buffer; the drive is closed on every
/// way out. A read that brings fewer bytes than asked is an error.
VarreduraDisco varrerDisco(Armazenamento& armazenamento, int64_t numero, bool ssd,
                           std::chrono::nanoseconds orcamento, const ProgressoVarredura& progresso,
                           const RecursosVarredura& recursos = {});

struct EstimativaVarredura {
  int64_t minutos = 0;
  bool grande = false;  // some disk needs more than the 15 minutes of its budget
};

/// Minutes the scan of the internal disks should take at the usual speed of
/// each kind (NVMe 1500, other SSD 450, else 120 MB/s), each disk at most 15.
EstimativaVarredura minutosEstimados(const std::vector<std::shared_ptr<Disco>>& discos);

/// Whether to scan: yes with the option `varredura` (`semPerguntar`), no in
/// auto mode or without internal disks, otherwise the technician's answer
/// (default no).
bool perguntarVarredura(const Ficha& ficha, bool semPerguntar);

/// Scans every internal disk in list order, printing a line per disk, and
/// sets each one's `Varredura`.
void fazerVarredura(Ficha& ficha, Armazenamento& armazenamento, const RecursosVarredura& recursos = {});
