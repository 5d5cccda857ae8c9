// Finding the chipset code in the names Windows gives the board, the
// computer and the chipset devices. Header-only for the same reason as the
// table (see chipset.h); kept apart so that readers of the table alone do
// not pull in the regular-expression library.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <boost/regex.hpp>

#include "base/texto.h"
#include "knowledge/chipset.h"

namespace chipset_detalhe {

// A letter of the chipset families, two or three digits and an optional E,
// with no letter or digit before it and no digit after it. The look-ahead
// leaves the character after a code unconsumed: it may be the one before
// the next code ("A55 H310"), which must still be seen.
inline const boost::regex& padraoCodigo() {
  static const boost::regex r("(?:^|[^A-Z0-9])([ABHQXZ][0-9]{2,3}E?)(?=[^0-9]|$)",
                              boost::regex::perl | boost::regex::icase);
  return r;
}

}  // namespace chipset_detalhe

/// The row of the first chipset code found, text by text in list order and
/// left to right inside a text; a code not in the table is tried once more
/// without a trailing E (B550E is a B550). Nothing when no text names one.
inline std::optional<InfoChipset> acharChipset(const std::vector<std::string>& textos) {
  const auto& tabela = tabelaChipsets();
  for (const auto& t : textos) {
    try {
      for (boost::sregex_iterator m(t.begin(), t.end(), chipset_detalhe::padraoCodigo()), fim; m != fim; ++m) {
        std::string chave = texto::maiusculasASCII((*m)[1].str());
        if (auto i = tabela.find(chave); i != tabela.end()) return i->second;
        if (chave.ends_with('E')) {
          chave.pop_back();
          if (auto i = tabela.find(chave); i != tabela.end()) return i->second;
        }
      }
    } catch (const std::runtime_error&) {
      // The matcher gave up on a pathological text: it names no chipset.
    }
  }
  return std::nullopt;
}
