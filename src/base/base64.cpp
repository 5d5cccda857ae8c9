#include "base/base64.h"

#include <cstdint>

std::string base64(std::string_view dados) {
  static constexpr char alfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string r;
  r.reserve((dados.size() + 2) / 3 * 4);
  std::size_t i = 0;
  auto byte = [&](std::size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(dados[k])); };
  for (; i + 3 <= dados.size(); i += 3) {
    uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    for (int s = 18; s >= 0; s -= 6) r += alfabeto[(v >> s) & 63];
  }
  if (std::size_t resto = dados.size() - i; resto > 0) {
    uint32_t v = byte(i) << 16 | (resto == 2 ? byte(i + 1) << 8 : 0);
    r += alfabeto[(v >> 18) & 63];
    r += alfabeto[(v >> 12) & 63];
    r += resto == 2 ? alfabeto[(v >> 6) & 63] : '=';
    r += '=';
  }
  return r;
}
