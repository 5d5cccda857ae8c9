#include "base/formato.h"

#include "base/texto.h"

namespace formato_detalhe {

namespace {
constexpr std::string_view bandeiras = "-+ #0123456789.*";
}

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

std::string aplicar(std::string_view f, const Args& args) {
  try {
    return fmt::vsprintf(std::string_view(trocarV(f)), args);
  } catch (const std::exception&) {
    // A format that does not fit its values is our mistake; show the text
    // rather than stop the run.
    return std::string(f);
  }
}

}  // namespace formato_detalhe
