// The memory test: known patterns written over a block of the computer's
// free memory and read back; every 64-bit word that comes back different
// counts as an error. It also gives a rough memory throughput.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/erro.h"
#include "platform/memoria_bloco.h"
#include "platform/sistema.h"
#include "record/resultados.h"

/// The patterns, in the order they are written.
inline constexpr uint64_t padroesMemoria[] = {0x5555555555555555ull, 0xAAAAAAAAAAAAAAAAull,
                                              0x0123456789ABCDEFull, 0xFFFFFFFF00000000ull};

/// Physical memory available now, in MB (1,048,576 bytes), integer part; 0
/// when the system does not say.
int64_t memoriaLivreMB(Sistema& sistema);

/// Tests min(1024 MB, or 128 MB when `rapido`; a third of the free memory),
/// at least 32 MB. Never fails as a call: when the block cannot be obtained
/// the record has MBTestados 0, VelMBs 0 and the reason in Erro.
TesteMemoria testarMemoria(Sistema& sistema, bool rapido);

/// The line for a test that could not run: why the memory was not tested.
std::string textoMemoriaNaoTestada(const TesteMemoria& t);

/// What the test takes from the system besides the free memory; tests
/// replace pieces of it.
struct RecursosMemoria {
  std::function<Resultado<void*>(std::size_t)> obter = obterBlocoMemoria;
  std::function<void(void*, std::size_t)> devolver = devolverBlocoMemoria;
  std::function<std::chrono::steady_clock::time_point()> agora = std::chrono::steady_clock::now;
};
TesteMemoria testarMemoria(Sistema& sistema, bool rapido, const RecursosMemoria& recursos);

/// The write pass: word i = p XOR i, for i from 0 to n - 1.
void escreverPadrao(uint64_t* palavras, std::size_t n, uint64_t p);
/// The check pass: how many of the n words differ from p XOR i.
int64_t conferirPadrao(const uint64_t* palavras, std::size_t n, uint64_t p);
