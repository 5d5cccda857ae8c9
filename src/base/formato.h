// The program's printf-style texts, used as they stand: "%v" prints a value in
// its natural form (an error prints its message). Widths count characters.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/args.h>
#include <fmt/format.h>
#include <fmt/printf.h>

#include "base/erro.h"

namespace formato_detalhe {
// "%v" becomes "%s"; "%%" stays.
std::string trocarV(std::string_view f);
// The conversion letter of each argument, in order ('v', 'd', 's', ...).
std::vector<char> conversoes(std::string_view f);

template <typename T>
std::string natural(const T& v) {
  if constexpr (std::is_same_v<T, Erro>) {
    return v.mensagem;
  } else if constexpr (std::is_same_v<T, bool>) {
    return v ? "true" : "false";
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return std::string(std::string_view(v));
  } else {
    return fmt::format("{}", v);
  }
}

using Args = fmt::dynamic_format_arg_store<fmt::printf_context>;

template <typename T>
void empurrar(Args& args, const std::vector<char>& tipos, std::size_t i, const T& v) {
  char c = i < tipos.size() ? tipos[i] : 'v';
  if constexpr (std::is_same_v<T, Erro>) {
    args.push_back(v.mensagem);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    args.push_back(std::string(std::string_view(v)));
  } else {
    if (c == 'v' || c == 's')
      args.push_back(natural(v));
    else
      args.push_back(v);
  }
}

std::string aplicar(std::string_view f, const Args& args);
}  // namespace formato_detalhe

template <typename... A>
std::string formatar(std::string_view f, const A&... a) {
  if constexpr (sizeof...(A) == 0) {
    return std::string(f);
  } else {
    auto tipos = formato_detalhe::conversoes(f);
    formato_detalhe::Args args;
    std::size_t i = 0;
    (formato_detalhe::empurrar(args, tipos, i++, a), ...);
    return formato_detalhe::aplicar(f, args);
  }
}
