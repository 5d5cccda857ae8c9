#include "base/ed25519.h"

#include <cstring>
#include <optional>
#include <vector>

namespace {

using u64 = uint64_t;
using u128 = unsigned __int128;

// ---- SHA-512 (FIPS 180-4) ----

constexpr u64 K512[80] = {
    0x428a2f98d728ae22ULL, 0x7137449123ef65cdULL, 0xb5c0fbcfec4d3b2fULL, 0xe9b5dba58189dbbcULL,
    0x3956c25bf348b538ULL, 0x59f111f1b605d019ULL, 0x923f82a4af194f9bULL, 0xab1c5ed5da6d8118ULL,
    0xd807aa98a3030242ULL, 0x12835b0145706fbeULL, 0x243185be4ee4b28cULL, 0x550c7dc3d5ffb4e2ULL,
    0x72be5d74f27b896fULL, 0x80deb1fe3b1696b1ULL, 0x9bdc06a725c71235ULL, 0xc19bf174cf692694ULL,
    0xe49b69c19ef14ad2ULL, 0xefbe4786384f25e3ULL, 0x0fc19dc68b8cd5b5ULL, 0x240ca1cc77ac9c65ULL,
    0x2de92c6f592b0275ULL, 0x4a7484aa6ea6e483ULL, 0x5cb0a9dcbd41fbd4ULL, 0x76f988da831153b5ULL,
    0x983e5152ee66dfabULL, 0xa831c66d2db43210ULL, 0xb00327c898fb213fULL, 0xbf597fc7beef0ee4ULL,
    0xc6e00bf33da88fc2ULL, 0xd5a79147930aa725ULL, 0x06ca6351e003826fULL, 0x142929670a0e6e70ULL,
    0x27b70a8546d22ffcULL, 0x2e1b21385c26c926ULL, 0x4d2c6dfc5ac42aedULL, 0x53380d139d95b3dfULL,
    0x650a73548baf63deULL, 0x766a0abb3c77b2a8ULL, 0x81c2c92e47edaee6ULL, 0x92722c851482353bULL,
    0xa2bfe8a14cf10364ULL, 0xa81a664bbc423001ULL, 0xc24b8b70d0f89791ULL, 0xc76c51a30654be30ULL,
    0xd192e819d6ef5218ULL, 0xd69906245565a910ULL, 0xf40e35855771202aULL, 0x106aa07032bbd1b8ULL,
    0x19a4c116b8d2d0c8ULL, 0x1e376c085141ab53ULL, 0x2748774cdf8eeb99ULL, 0x34b0bcb5e19b48a8ULL,
    0x391c0cb3c5c95a63ULL, 0x4ed8aa4ae3418acbULL, 0x5b9cca4f7763e373ULL, 0x682e6ff3d6b2b8a3ULL,
    0x748f82ee5defb2fcULL, 0x78a5636f43172f60ULL, 0x84c87814a1f0ab72ULL, 0x8cc702081a6439ecULL,
    0x90befffa23631e28ULL, 0xa4506cebde82bde9ULL, 0xbef9a3f7b2c67915ULL, 0xc67178f2e372532bULL,
    0xca273eceea26619cULL, 0xd186b8c721c0c207ULL, 0xeada7dd6cde0eb1eULL, 0xf57d4f7fee6ed178ULL,
    0x06f067aa72176fbaULL, 0x0a637dc5a2c898a6ULL, 0x113f9804bef90daeULL, 0x1b710b35131c471bULL,
    0x28db77f523047d84ULL, 0x32caab7b40c72493ULL, 0x3c9ebe0a15c9bebcULL, 0x431d67c49c100d4cULL,
    0x4cc5d4becb3e42b6ULL, 0x597f299cfc657e2aULL, 0x5fcb6fab3ad6faecULL, 0x6c44198c4a475817ULL,
};

constexpr u64 H512[8] = {
    0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL, 0xa54ff53a5f1d36f1ULL,
    0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL, 0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL,
};

inline u64 rotr(u64 x, int n) { return (x >> n) | (x << (64 - n)); }

void bloco512(u64 h[8], const uint8_t* p) {
  u64 w[80];
  for (int i = 0; i < 16; ++i) {
    u64 x = 0;
    for (int j = 0; j < 8; ++j) x = (x << 8) | p[i * 8 + j];
    w[i] = x;
  }
  for (int i = 16; i < 80; ++i) {
    u64 s0 = rotr(w[i - 15], 1) ^ rotr(w[i - 15], 8) ^ (w[i - 15] >> 7);
    u64 s1 = rotr(w[i - 2], 19) ^ rotr(w[i - 2], 61) ^ (w[i - 2] >> 6);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  u64 a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
  for (int i = 0; i < 80; ++i) {
    u64 S1 = rotr(e, 14) ^ rotr(e, 18) ^ rotr(e, 41);
    u64 ch = (e & f) ^ (~e & g);
    u64 t1 = hh + S1 + ch + K512[i] + w[i];
    u64 S0 = rotr(a, 28) ^ rotr(a, 34) ^ rotr(a, 39);
    u64 maj = (a & b) ^ (a & c) ^ (b & c);
    u64 t2 = S0 + maj;
    hh = g; g = f; f = e; e = d + t1; d = c; c = b; b = a; a = t1 + t2;
  }
  h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += hh;
}

// ---- the field GF(2^255 - 19), five 51-bit limbs ----

constexpr u64 M51 = (u64{1} << 51) - 1;

struct Fe {
  u64 v[5];
};

Fe fe(u64 x) { return Fe{{x, 0, 0, 0, 0}}; }

Fe carregar(const Fe& a) {
  Fe r = a;
  for (int vez = 0; vez < 2; ++vez) {
    for (int i = 0; i < 4; ++i) {
      r.v[i + 1] += r.v[i] >> 51;
      r.v[i] &= M51;
    }
    r.v[0] += 19 * (r.v[4] >> 51);
    r.v[4] &= M51;
  }
  return r;
}

Fe soma(const Fe& a, const Fe& b) {
  Fe r;
  for (int i = 0; i < 5; ++i) r.v[i] = a.v[i] + b.v[i];
  return carregar(r);
}

// a - b + 2p keeps every limb positive.
Fe sub(const Fe& a, const Fe& b) {
  Fe r;
  r.v[0] = a.v[0] + 0xFFFFFFFFFFFDAULL - b.v[0];
  for (int i = 1; i < 5; ++i) r.v[i] = a.v[i] + 0xFFFFFFFFFFFFEULL - b.v[i];
  return carregar(r);
}

Fe mul(const Fe& a, const Fe& b) {
  const u64 *x = a.v, *y = b.v;
  u64 y19[5];
  for (int i = 0; i < 5; ++i) y19[i] = 19 * y[i];
  u128 r0 = (u128)x[0] * y[0] + (u128)x[1] * y19[4] + (u128)x[2] * y19[3] + (u128)x[3] * y19[2] + (u128)x[4] * y19[1];
  u128 r1 = (u128)x[0] * y[1] + (u128)x[1] * y[0] + (u128)x[2] * y19[4] + (u128)x[3] * y19[3] + (u128)x[4] * y19[2];
  u128 r2 = (u128)x[0] * y[2] + (u128)x[1] * y[1] + (u128)x[2] * y[0] + (u128)x[3] * y19[4] + (u128)x[4] * y19[3];
  u128 r3 = (u128)x[0] * y[3] + (u128)x[1] * y[2] + (u128)x[2] * y[1] + (u128)x[3] * y[0] + (u128)x[4] * y19[4];
  u128 r4 = (u128)x[0] * y[4] + (u128)x[1] * y[3] + (u128)x[2] * y[2] + (u128)x[3] * y[1] + (u128)x[4] * y[0];
  r1 += (u64)(r0 >> 51);
  r2 += (u64)(r1 >> 51);
  r3 += (u64)(r2 >> 51);
  r4 += (u64)(r3 >> 51);
  Fe r;
  r.v[0] = (u64)r0 & M51;
  r.v[1] = (u64)r1 & M51;
  r.v[2] = (u64)r2 & M51;
  r.v[3] = (u64)r3 & M51;
  r.v[4] = (u64)r4 & M51;
  r.v[0] += 19 * (u64)(r4 >> 51);
  return carregar(r);
}

// a^e, e as 32 little-endian bytes.
Fe potencia(const Fe& a, const uint8_t e[32]) {
  Fe r = fe(1);
  for (int i = 255; i >= 0; --i) {
    r = mul(r, r);
    if ((e[i / 8] >> (i % 8)) & 1) r = mul(r, a);
  }
  return r;
}

// Little-endian exponents: p - 2, (p - 5) / 8, (p - 1) / 4.
constexpr uint8_t expInverso[32] = {0xEB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
constexpr uint8_t expRaiz[32] = {0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
constexpr uint8_t expRaizMenosUm[32] = {0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F};

Fe inverso(const Fe& a) { return potencia(a, expInverso); }

u64 ler64(const uint8_t* p) {
  u64 x = 0;
  for (int i = 7; i >= 0; --i) x = (x << 8) | p[i];
  return x;
}

// Bit 255 is ignored.
Fe deBytes(const uint8_t s[32]) {
  Fe r;
  r.v[0] = ler64(s) & M51;
  r.v[1] = (ler64(s + 6) >> 3) & M51;
  r.v[2] = (ler64(s + 12) >> 6) & M51;
  r.v[3] = (ler64(s + 19) >> 1) & M51;
  r.v[4] = (ler64(s + 24) >> 12) & M51;
  return r;
}

// The canonical encoding (value reduced below p).
std::array<uint8_t, 32> paraBytes(const Fe& a) {
  Fe t = carregar(a);
  u64 q = (t.v[0] + 19) >> 51;
  q = (t.v[1] + q) >> 51;
  q = (t.v[2] + q) >> 51;
  q = (t.v[3] + q) >> 51;
  q = (t.v[4] + q) >> 51;
  t.v[0] += 19 * q;
  for (int i = 0; i < 4; ++i) {
    t.v[i + 1] += t.v[i] >> 51;
    t.v[i] &= M51;
  }
  t.v[4] &= M51;
  std::array<uint8_t, 32> s{};
  int bit = 0;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 51; ++j, ++bit)
      if ((t.v[i] >> j) & 1) s[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
  return s;
}

bool igual(const Fe& a, const Fe& b) { return paraBytes(a) == paraBytes(b); }
bool zero(const Fe& a) { return paraBytes(a) == std::array<uint8_t, 32>{}; }
bool impar(const Fe& a) { return paraBytes(a)[0] & 1; }

// ---- the curve -x^2 + y^2 = 1 + d x^2 y^2, extended coordinates ----

struct Ponto {
  Fe X, Y, Z, T;
};

struct Constantes {
  Fe d, d2, raizMenosUm;
};

const Constantes& constantes() {
  static const Constantes c = [] {
    Constantes k;
    k.d = sub(fe(0), mul(fe(121665), inverso(fe(121666))));
    k.d2 = soma(k.d, k.d);
    k.raizMenosUm = potencia(fe(2), expRaizMenosUm);
    return k;
  }();
  return c;
}

Ponto neutro() { return Ponto{fe(0), fe(1), fe(1), fe(0)}; }

// The unified addition (also right for doubling).
Ponto somar(const Ponto& p, const Ponto& q) {
  const Fe& d2 = constantes().d2;
  Fe a = mul(sub(p.Y, p.X), sub(q.Y, q.X));
  Fe b = mul(soma(p.Y, p.X), soma(q.Y, q.X));
  Fe c = mul(mul(p.T, d2), q.T);
  Fe dd = mul(soma(p.Z, p.Z), q.Z);
  Fe e = sub(b, a), f = sub(dd, c), g = soma(dd, c), h = soma(b, a);
  return Ponto{mul(e, f), mul(g, h), mul(f, g), mul(e, h)};
}

Ponto multiplicar(const Ponto& p, const uint8_t k[32]) {
  Ponto r = neutro();
  for (int i = 255; i >= 0; --i) {
    r = somar(r, r);
    if ((k[i / 8] >> (i % 8)) & 1) r = somar(r, p);
  }
  return r;
}

std::array<uint8_t, 32> codificar(const Ponto& p) {
  Fe zi = inverso(p.Z);
  Fe x = mul(p.X, zi), y = mul(p.Y, zi);
  auto s = paraBytes(y);
  if (impar(x)) s[31] |= 0x80;
  return s;
}

// Decoding with the RFC's refusals: y not below p, no square root, x = 0
// with the sign bit set.
std::optional<Ponto> decodificar(const uint8_t s[32]) {
  const Constantes& k = constantes();
  bool sinal = s[31] >> 7;
  Fe y = deBytes(s);
  auto volta = paraBytes(y);
  uint8_t copia[32];
  std::memcpy(copia, s, 32);
  copia[31] &= 0x7F;
  if (std::memcmp(volta.data(), copia, 32) != 0) return std::nullopt;
  Fe y2 = mul(y, y);
  Fe u = sub(y2, fe(1));
  Fe v = soma(mul(k.d, y2), fe(1));
  Fe v3 = mul(mul(v, v), v);
  Fe v7 = mul(mul(v3, v3), v);
  Fe x = mul(mul(u, v3), potencia(mul(u, v7), expRaiz));
  Fe vx2 = mul(v, mul(x, x));
  if (!igual(vx2, u)) {
    if (!igual(vx2, sub(fe(0), u))) return std::nullopt;
    x = mul(x, k.raizMenosUm);
  }
  if (zero(x) && sinal) return std::nullopt;
  if (impar(x) != sinal) x = sub(fe(0), x);
  return Ponto{x, y, fe(1), mul(x, y)};
}

// ---- scalars modulo L = 2^252 + 27742317777372353535851937790883648493 ----

constexpr u64 L[4] = {0x5812631a5cf5d3edULL, 0x14def9dea2f79cd6ULL, 0, 0x1000000000000000ULL};

bool maiorOuIgualL(const u64 r[4]) {
  for (int i = 3; i >= 0; --i) {
    if (r[i] != L[i]) return r[i] > L[i];
  }
  return true;
}

void subtrairL(u64 r[4]) {
  u64 emprestimo = 0;
  for (int i = 0; i < 4; ++i) {
    u128 t = (u128)r[i] - L[i] - emprestimo;
    r[i] = (u64)t;
    emprestimo = (u64)(t >> 64) ? 1 : 0;
  }
}

// A little-endian number of any length, reduced modulo L.
std::array<uint8_t, 32> reduzir(std::span<const uint8_t> n) {
  u64 r[4] = {0, 0, 0, 0};
  for (std::size_t i = n.size() * 8; i-- > 0;) {
    r[3] = (r[3] << 1) | (r[2] >> 63);
    r[2] = (r[2] << 1) | (r[1] >> 63);
    r[1] = (r[1] << 1) | (r[0] >> 63);
    r[0] = (r[0] << 1) | ((n[i / 8] >> (i % 8)) & 1);
    if (maiorOuIgualL(r)) subtrairL(r);
  }
  std::array<uint8_t, 32> s{};
  for (int i = 0; i < 32; ++i) s[i] = static_cast<uint8_t>(r[i / 8] >> (8 * (i % 8)));
  return s;
}

bool escalarCanonico(const uint8_t s[32]) {
  u64 r[4];
  for (int i = 0; i < 4; ++i) r[i] = ler64(s + 8 * i);
  return !maiorOuIgualL(r);
}

constexpr uint8_t baseCodificada[32] = {0x58, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66,
                                        0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66,
                                        0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66};

}  // namespace

std::array<uint8_t, 64> sha512(std::span<const uint8_t> dados) {
  u64 h[8];
  std::memcpy(h, H512, sizeof h);
  std::size_t n = dados.size();
  std::size_t i = 0;
  for (; i + 128 <= n; i += 128) bloco512(h, dados.data() + i);
  uint8_t resto[256] = {};
  std::size_t r = n - i;
  if (r) std::memcpy(resto, dados.data() + i, r);
  resto[r] = 0x80;
  std::size_t total = (r + 1 + 16 <= 128) ? 128 : 256;
  u128 bits = (u128)n * 8;
  for (int j = 0; j < 16; ++j) resto[total - 1 - j] = static_cast<uint8_t>(bits >> (8 * j));
  for (std::size_t j = 0; j < total; j += 128) bloco512(h, resto + j);
  std::array<uint8_t, 64> saida{};
  for (int j = 0; j < 64; ++j) saida[j] = static_cast<uint8_t>(h[j / 8] >> (56 - 8 * (j % 8)));
  return saida;
}

bool verificarEd25519(std::span<const uint8_t, 32> chave, std::span<const uint8_t> mensagem,
                      std::span<const uint8_t, 64> assinatura) {
  const uint8_t* R = assinatura.data();
  const uint8_t* S = assinatura.data() + 32;
  if (!escalarCanonico(S)) return false;
  auto A = decodificar(chave.data());
  if (!A) return false;
  if (!decodificar(R)) return false;
  std::vector<uint8_t> texto;
  texto.reserve(64 + mensagem.size());
  texto.insert(texto.end(), R, R + 32);
  texto.insert(texto.end(), chave.begin(), chave.end());
  texto.insert(texto.end(), mensagem.begin(), mensagem.end());
  auto h = reduzir(sha512(texto));
  auto B = decodificar(baseCodificada);
  Ponto menosA{sub(fe(0), A->X), A->Y, A->Z, sub(fe(0), A->T)};
  Ponto r = somar(multiplicar(*B, S), multiplicar(menosA, h.data()));
  return codificar(r) == std::array<uint8_t, 32>{R[0],  R[1],  R[2],  R[3],  R[4],  R[5],  R[6],  R[7],
                                                  R[8],  R[9],  R[10], R[11], R[12], R[13], R[14], R[15],
                                                  R[16], R[17], R[18], R[19], R[20], R[21], R[22], R[23],
                                                  R[24], R[25], R[26], R[27], R[28], R[29], R[30], R[31]};
}
