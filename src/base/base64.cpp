#include "base/base64.h"

#include <cstdint>

namespace {

constexpr char padrao[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char seguro[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string codificar(std::string_view dados, const char* alfabeto, bool preencher) {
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
    if (resto == 2) r += alfabeto[(v >> 6) & 63];
    if (preencher) r.append(resto == 2 ? 1 : 2, '=');
  }
  return r;
}

int valor(char c, const char* alfabeto) {
  for (int i = 0; i < 64; ++i)
    if (alfabeto[i] == c) return i;
  return -1;
}

// Decodes characters of the alphabet only; the length must leave 0, 2 or 3
// characters in the last group.
std::optional<std::string> decodificar(std::string_view t, const char* alfabeto) {
  if (t.size() % 4 == 1) return std::nullopt;
  std::string r;
  r.reserve(t.size() * 3 / 4);
  uint32_t acc = 0;
  int bits = 0;
  for (char c : t) {
    int v = valor(c, alfabeto);
    if (v < 0) return std::nullopt;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      r += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return r;
}

}  // namespace

std::string base64(std::string_view dados) { return codificar(dados, padrao, true); }
std::string base64url(std::string_view dados) { return codificar(dados, seguro, false); }

std::optional<std::string> deBase64(std::string_view texto) {
  if (texto.size() % 4 != 0) return std::nullopt;
  std::size_t fim = texto.size();
  if (fim > 0 && texto[fim - 1] == '=') --fim;
  if (fim > 0 && texto[fim - 1] == '=' && fim + 1 == texto.size()) --fim;
  return decodificar(texto.substr(0, fim), padrao);
}

std::optional<std::string> deBase64url(std::string_view texto) { return decodificar(texto, seguro); }
