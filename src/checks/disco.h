// The disk speed test: on one partition of every internal disk, a temporary
// file is written and read back sequentially in 1 MB blocks, then read at
// random 4 KiB positions, with unbuffered write-through I/O so the figures
// are the disk's and not the system's cache.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/armazenamento.h"
#include "record/ficha.h"
#include "record/resultados.h"

/// Sizes and budgets of one run of the test.
struct LimitesDisco {
  int blocos;                              // 1 MB blocks written at most
  std::chrono::duration<double> orcamento;  // of the write phase and, apart, of the read phase
};
LimitesDisco limitesDisco(bool rapido);    // 512 blocks, 25 s; 128 blocks, 8 s

inline constexpr std::chrono::duration<double> duracaoAleatoria{5.0};
inline constexpr std::size_t bytesBlocoDisco = 1048576;
inline constexpr std::size_t bytesLeituraAleatoria = 4096;
inline constexpr int blocosPorAviso = 32;

/// What the test takes from outside besides the storage facility; tests
/// replace the clock.
struct RecursosDisco {
  std::function<std::chrono::steady_clock::time_point()> agora = std::chrono::steady_clock::now;
};

/// Free space available to this user on the letter ("C:"), in MB, integer
/// part; 0 when the system does not say.
int64_t espacoLivreMB(Armazenamento& armazenamento, const std::string& letra);

/// The three phases on the volume `letra` ("C:"). Never fails as a call:
/// problems go into `Erro` and `Erros`.
TesteDisco testarVolume(Armazenamento& armazenamento, const std::string& letra, int blocos,
                        std::chrono::duration<double> orcamento,
                        const std::function<void(const std::string&)>& progresso, const RecursosDisco& recursos = {});

/// Tests one partition of every internal disk of the record, printing a line
/// per disk, and sets each tested disk's `Teste`.
void testarDiscos(Ficha& ficha, Armazenamento& armazenamento, bool rapido, const RecursosDisco& recursos = {});

/// The partition of `disco` to test: the Windows one, else the one with most
/// stored free space (the earlier on a tie), among those on the disk, not
/// removable, with at least blocks + 1024 MB free now. Nothing when none.
std::optional<Volume> particaoParaTeste(const Ficha& ficha, const Disco& disco, Armazenamento& armazenamento,
                                        int blocos);

/// A model name for the disk line: up to 28 characters whole, else the first
/// 27 and "…".
std::string curto(std::string_view modelo);
