// Errors are values: a message for the technician, and the system error code
// when one caused it.
#pragma once

#include <expected>
#include <string>
#include <utility>

struct Erro {
  std::string mensagem;      // what "%v" prints
  long codigoSistema = 0;    // the operating system's error code, 0 when none

  Erro() = default;
  explicit Erro(std::string m, long codigo = 0) : mensagem(std::move(m)), codigoSistema(codigo) {}
  const std::string& texto() const { return mensagem; }
};

template <typename T>
using Resultado = std::expected<T, Erro>;

// Result of an operation that returns nothing but may fail.
using Falha = std::expected<void, Erro>;

inline std::unexpected<Erro> falha(std::string m, long codigo = 0) {
  return std::unexpected<Erro>(Erro(std::move(m), codigo));
}
