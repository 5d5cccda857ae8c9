// How a module function is called through the driver: the input buffer
// holds the function name in its first 32 bytes (ASCII, zero-padded, cut to
// 31 bytes so the last is always 0) and then each input as a 64-bit
// little-endian word; the driver fills 8 bytes per output and reports how
// many bytes it wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "base/erro.h"
#include "platform/pawnio.h"
#include "platform/pawnio_modulo.h"

inline constexpr std::size_t tamanhoNomeFuncaoPawnIO = 32;
inline constexpr const char* erroRespostaCurta = "resposta curta";

/// The input buffer of one call.
std::vector<uint8_t> entradaDaChamada(std::string_view funcao, std::span<const uint64_t> entradas);
/// The outputs in the first `informados` bytes of `saida` (whole words only).
std::vector<uint64_t> saidasDaChamada(std::span<const uint8_t> saida, std::size_t informados);

/// A module loaded into its own device handle, called with the convention above.
class ModuloPawnIO final : public Modulo {
 public:
  explicit ModuloPawnIO(std::unique_ptr<DispositivoPawnIO> dispositivo);
  ~ModuloPawnIO() override;

  /// The device's error as it came; "resposta curta" when fewer than
  /// `saidas` values came back; after `fechar`, an error.
  Resultado<std::vector<uint64_t>> executar(std::string_view funcao, std::span<const uint64_t> entradas,
                                            std::size_t saidas) override;
  void fechar() override;

 private:
  std::unique_ptr<DispositivoPawnIO> d_;
};
