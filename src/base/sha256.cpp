#include "base/sha256.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

inline uint32_t lerBE(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

}  // namespace

void CalculoSHA256::reiniciar() {
  static constexpr uint32_t inicio[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::memcpy(h_, inicio, sizeof h_);
  noResto_ = 0;
  total_ = 0;
}

void CalculoSHA256::bloco(const uint8_t* p) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) w[i] = lerBE(p + 4 * i);
  for (int i = 16; i < 64; ++i) {
    uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6], h = h_[7];
  for (int i = 0; i < 64; ++i) {
    uint32_t S1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
    uint32_t ch = (e & f) ^ (~e & g);
    uint32_t t1 = h + S1 + ch + K[i] + w[i];
    uint32_t S0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
    uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
    uint32_t t2 = S0 + maj;
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  h_[0] += a;
  h_[1] += b;
  h_[2] += c;
  h_[3] += d;
  h_[4] += e;
  h_[5] += f;
  h_[6] += g;
  h_[7] += h;
}

void CalculoSHA256::acrescentar(const void* dados, std::size_t n) {
  const auto* p = static_cast<const uint8_t*>(dados);
  total_ += n;
  if (noResto_ > 0) {
    std::size_t k = std::min(n, sizeof resto_ - noResto_);
    std::memcpy(resto_ + noResto_, p, k);
    noResto_ += k;
    p += k;
    n -= k;
    if (noResto_ < sizeof resto_) return;
    bloco(resto_);
    noResto_ = 0;
  }
  for (; n >= 64; p += 64, n -= 64) bloco(p);
  if (n > 0) {
    std::memcpy(resto_, p, n);
    noResto_ = n;
  }
}

DigestoSHA256 CalculoSHA256::finalizar() {
  uint64_t bits = total_ * 8;
  uint8_t fim[72] = {0x80};
  // Padding up to 56 bytes modulo 64, then the length in bits, big-endian.
  std::size_t zeros = (noResto_ < 56 ? 56 - noResto_ : 120 - noResto_);
  for (int i = 0; i < 8; ++i) fim[zeros + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  acrescentar(fim, zeros + 8);
  DigestoSHA256 d;
  for (int i = 0; i < 8; ++i) {
    d[4 * i] = static_cast<uint8_t>(h_[i] >> 24);
    d[4 * i + 1] = static_cast<uint8_t>(h_[i] >> 16);
    d[4 * i + 2] = static_cast<uint8_t>(h_[i] >> 8);
    d[4 * i + 3] = static_cast<uint8_t>(h_[i]);
  }
  reiniciar();
  return d;
}

DigestoSHA256 sha256(const void* dados, std::size_t n) {
  CalculoSHA256 h;
  h.acrescentar(dados, n);
  return h.finalizar();
}

DigestoSHA256 sha256(std::string_view s) { return sha256(s.data(), s.size()); }

std::string hexSHA256(const DigestoSHA256& d) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string r;
  r.reserve(64);
  for (uint8_t b : d) {
    r += hex[b >> 4];
    r += hex[b & 15];
  }
  return r;
}
