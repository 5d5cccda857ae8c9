#include "base/formato.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <fmt/args.h>
#include <fmt/format.h>
#include <fmt/printf.h>

#include "base/texto.h"

namespace formato_detalhe {

namespace {
constexpr std::string_view bandeiras = "-+ #0123456789.*";

std::string trocarV(std::string_view f) {
  std::string r;
  r.reserve(f.size());
  for (std::size_t i = 0; i < f.size(); ++i) {
    r.push_back(f[i]);
    if (f[i] != '%') continue;
    std::size_t j = i + 1;
    if (j < f.size() && f[j] == '%') {
      r.push_back('%');
      i = j;
      continue;
    }
    while (j < f.size() && bandeiras.find(f[j]) != std::string_view::npos) r.push_back(f[j++]);
    if (j < f.size()) r.push_back(f[j] == 'v' ? 's' : f[j]);
    i = j;
  }
  return r;
}

std::vector<char> conversoes(std::string_view f) {
  std::vector<char> r;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') continue;
    std::size_t j = i + 1;
    if (j < f.size() && f[j] == '%') {
      i = j;
      continue;
    }
    while (j < f.size() && bandeiras.find(f[j]) != std::string_view::npos) ++j;
    if (j < f.size()) r.push_back(f[j]);
    i = j;
  }
  return r;
}

using Args = fmt::dynamic_format_arg_store<fmt::printf_context>;

// "%v" and "%s" print a number or a truth value in its natural form; the other
// conversions take the value as it is.
template <typename T>
void empurrar(Args& args, char conversao, const T& v) {
  if (conversao == 'v' || conversao == 's') {
    if constexpr (std::is_same_v<T, bool>) args.push_back(std::string(v ? "true" : "false"));
    else args.push_back(fmt::format("{}", v));
  } else {
    args.push_back(v);
  }
}
}  // namespace

std::string aplicar(std::string_view f, const Valor* valores, std::size_t n) {
  using Tp = Valor::Tipo;
  auto tipos = conversoes(f);
  Args args;
  for (std::size_t k = 0; k < n; ++k) {
    const Valor& v = valores[k];
    char c = k < tipos.size() ? tipos[k] : 'v';
    switch (v.tipo) {
      case Tp::Texto: args.push_back(std::string(v.texto)); break;
      case Tp::Logico: empurrar(args, c, v.b); break;
      case Tp::Caractere: empurrar(args, c, v.c); break;
      case Tp::Int: empurrar(args, c, v.i); break;
      case Tp::UInt: empurrar(args, c, v.u); break;
      case Tp::LongLong: empurrar(args, c, v.ll); break;
      case Tp::ULongLong: empurrar(args, c, v.ull); break;
      case Tp::Float: empurrar(args, c, v.f); break;
      case Tp::Double: empurrar(args, c, v.d); break;
    }
  }
  try {
    return fmt::vsprintf(std::string_view(trocarV(f)), args);
  } catch (const std::exception&) {
    // A format that does not fit its values is our mistake; show the text
    // rather than stop the run.
    return std::string(f);
  }
}

}  // namespace formato_detalhe

std::string mmss(double segundos) {
  if (!(segundos > 0)) segundos = 0;
  auto s = static_cast<int64_t>(std::floor(segundos + 0.5));
  return formatar("%d:%02d", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
}
