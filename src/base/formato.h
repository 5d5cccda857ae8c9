// The program's printf-style texts, used as they stand: "%v" prints a value in
// its natural form (an error prints its message). Widths count characters.
//
// The values are handed over as plain tagged copies, so that this header (seen
// by most of the program) stays free of the formatting library; the work is
// done once, in formato.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/erro.h"

namespace formato_detalhe {

// One value to print. A text is only viewed: it lives until formatar returns.
struct Valor {
  enum class Tipo : unsigned char { Texto, Logico, Caractere, Int, UInt, LongLong, ULongLong, Float, Double };
  Tipo tipo;
  union {
    bool b;
    char c;
    int i;
    unsigned u;
    long long ll;
    unsigned long long ull;
    float f;
    double d;
  };
  std::string_view texto;
};

template <typename T>
Valor valor(const T& v) {
  using Tp = Valor::Tipo;
  Valor r{};
  if constexpr (std::is_same_v<T, Erro>) {
    r.tipo = Tp::Texto, r.texto = v.mensagem;
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    r.tipo = Tp::Texto, r.texto = std::string_view(v);
  } else if constexpr (std::is_same_v<T, bool>) {
    r.tipo = Tp::Logico, r.b = v;
  } else if constexpr (std::is_same_v<T, char>) {
    r.tipo = Tp::Caractere, r.c = v;
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    if constexpr (sizeof(T) <= sizeof(int)) r.tipo = Tp::Int, r.i = v;
    else r.tipo = Tp::LongLong, r.ll = v;
  } else if constexpr (std::is_integral_v<T>) {
    if constexpr (sizeof(T) <= sizeof(unsigned)) r.tipo = Tp::UInt, r.u = v;
    else r.tipo = Tp::ULongLong, r.ull = v;
  } else if constexpr (std::is_same_v<T, float>) {
    r.tipo = Tp::Float, r.f = v;
  } else if constexpr (std::is_same_v<T, double>) {
    r.tipo = Tp::Double, r.d = v;
  } else {
    static_assert(sizeof(T) == 0, "formatar: tipo de valor sem forma de texto");
  }
  return r;
}

std::string aplicar(std::string_view f, const Valor* valores, std::size_t n);
}  // namespace formato_detalhe

template <typename... A>
std::string formatar(std::string_view f, const A&... a) {
  if constexpr (sizeof...(A) == 0) {
    return std::string(f);
  } else {
    const formato_detalhe::Valor valores[] = {formato_detalhe::valor(a)...};
    return formato_detalhe::aplicar(f, valores, sizeof...(A));
  }
}

/// "%d:%02d", minutes and seconds rounded to the nearest second (halves up);
/// "0:00" for a negative or unknown time.
std::string mmss(double segundos);
