// The verification agrees with libsodium on many random, tampered and
// malformed signatures (host build only: libsodium is the oracle).
#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <random>
#include <vector>

#include "base/ed25519.h"

namespace {

bool nosso(const std::array<uint8_t, 32>& pk, const std::vector<uint8_t>& m, const std::array<uint8_t, 64>& sig) {
  return verificarEd25519(pk, m, sig);
}

bool sodio(const std::array<uint8_t, 32>& pk, const std::vector<uint8_t>& m, const std::array<uint8_t, 64>& sig) {
  return crypto_sign_verify_detached(sig.data(), m.data(), m.size(), pk.data()) == 0;
}

TEST(Ed25519Oraculo, ConcordaComLibsodium) {
  ASSERT_GE(sodium_init(), 0);
  std::mt19937_64 g(20261218);
  auto byte = [&] { return static_cast<uint8_t>(g()); };
  int validas = 0, recusadas = 0;
  for (int i = 0; i < 400; ++i) {
    std::array<uint8_t, 32> pk;
    std::array<uint8_t, 64> sk;
    crypto_sign_keypair(pk.data(), sk.data());
    std::vector<uint8_t> m(g() % 300);
    for (auto& b : m) b = byte();
    std::array<uint8_t, 64> sig;
    crypto_sign_detached(sig.data(), nullptr, m.data(), m.size(), sk.data());
    ASSERT_TRUE(nosso(pk, m, sig)) << i;

    // One change at a time: a bit of the signature, of the message, of the
    // key, or a whole random signature.
    for (int j = 0; j < 4; ++j) {
      auto pk2 = pk;
      auto m2 = m;
      auto sig2 = sig;
      switch ((i + j) % 4) {
        case 0: sig2[g() % 64] ^= static_cast<uint8_t>(1u << (g() % 8)); break;
        case 1:
          if (m2.empty()) m2.push_back(1);
          else m2[g() % m2.size()] ^= 0x80;
          break;
        case 2: pk2[g() % 32] ^= static_cast<uint8_t>(1u << (g() % 8)); break;
        case 3:
          for (auto& b : sig2) b = byte();
          break;
      }
      bool a = nosso(pk2, m2, sig2), b = sodio(pk2, m2, sig2);
      EXPECT_EQ(a, b) << "caso " << i << "/" << j;
      (a ? validas : recusadas)++;
    }
  }
  EXPECT_GT(recusadas, 1500);
}

}  // namespace
