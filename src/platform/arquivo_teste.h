// The disk test's file: opened for unbuffered, write-through I/O and gone
// from the disk as soon as it is closed (on Windows the system deletes it on
// close, also when the process dies; on the host it is unlinked right after
// it is opened), so nothing of it stays on the customer's disk.
//
// Unbuffered I/O wants the buffer, the length and the position on sector
// boundaries (`alinhamento`, at least 4096 bytes); the callers keep to that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/erro.h"

/// Name of the test file in the folder that holds it.
inline constexpr std::string_view nomeArquivoTeste = ".kestrum-teste.tmp";

class ArquivoTeste {
 public:
  virtual ~ArquivoTeste() = default;  // closes the file, which removes it

  /// Writes `n` bytes from `dados` at the current position; the bytes written.
  virtual Resultado<std::size_t> gravar(const void* dados, std::size_t n) = 0;
  /// Reads at most `n` bytes into `destino` from the current position; 0 at
  /// the end of the file.
  virtual Resultado<std::size_t> ler(void* destino, std::size_t n) = 0;
  /// Moves the current position to `deslocamento` bytes from the start.
  virtual Falha posicionar(uint64_t deslocamento) = 0;
  /// What buffers, lengths and positions must be multiples of: the volume's
  /// sector, at least 4096.
  virtual std::size_t alinhamento() const { return 4096; }
};

/// Creates the test file at `caminho` on the machine this build runs on, as
/// `Armazenamento::criarArquivoTeste` describes. On Windows: write-through,
/// no buffering, delete on close, hidden and temporary. On other systems:
/// direct and synchronous I/O, unlinked at once; where the file system
/// refuses direct I/O (tmpfs) it is opened synchronous only, so reads may
/// then come from the page cache.
Resultado<std::unique_ptr<ArquivoTeste>> abrirArquivoTeste(const std::string& caminho);

/// Fills `n` bytes with the system's cryptographic random source.
Falha preencherAleatorio(void* destino, std::size_t n);
