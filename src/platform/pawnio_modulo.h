// One module loaded into the PawnIO driver, and how the sensor readers get
// one. Each module has its own handle to the device; the owner closes it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "base/erro.h"

class Modulo {
 public:
  virtual ~Modulo() = default;
  /// Calls a module function with 64-bit inputs and wants `saidas` outputs;
  /// fewer outputs than asked is the error "resposta curta".
  virtual Resultado<std::vector<uint64_t>> executar(std::string_view funcao, std::span<const uint64_t> entradas,
                                                    std::size_t saidas) = 0;
  /// Closes the handle; the module must not be used afterwards.
  virtual void fechar() = 0;
};

/// Which carried module to load.
enum class TipoModulo { intel, amd17, amd10, lpc };

/// Loads a carried module into the driver (a new handle each call). Tests
/// hand the readers an emulated one.
using CarregadorModulo = std::function<Resultado<std::unique_ptr<Modulo>>(TipoModulo)>;
