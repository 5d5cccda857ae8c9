#include "reading/ler_comum.h"

#include "base/texto.h"
#include "reading/normalizar.h"

namespace leitura {

std::string semControle(std::string_view s) {
  std::string r(s);
  for (std::size_t i = 0; i < r.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(r[i]);
    if (c < 0x20 || c == 0x7F) {
      r[i] = ' ';
    } else if (c == 0xC2 && i + 1 < r.size() && static_cast<unsigned char>(r[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(r[i + 1]) <= 0x9F) {
      // U+0080 to U+009F, two bytes in UTF-8: one blank in their place.
      r.replace(i, 2, " ");
    }
  }
  return r;
}

std::string limpo(std::string_view s) { return limpar(semControle(s)); }

std::string aparado(std::string_view s) { return texto::aparar(semControle(s)); }

}  // namespace leitura
