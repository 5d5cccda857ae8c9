#include "base/ed25519.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> hex(std::string_view h) {
  std::vector<uint8_t> r;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) r.push_back(static_cast<uint8_t>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
  return r;
}

std::string hexDe(std::span<const uint8_t> b) {
  static const char* d = "0123456789abcdef";
  std::string r;
  for (uint8_t x : b) {
    r += d[x >> 4];
    r += d[x & 15];
  }
  return r;
}

bool verifica(const std::vector<uint8_t>& chave, const std::vector<uint8_t>& msg, const std::vector<uint8_t>& sig) {
  return verificarEd25519(std::span<const uint8_t, 32>(chave.data(), 32), msg, std::span<const uint8_t, 64>(sig.data(), 64));
}

struct Vetor {
  const char* chave;
  const char* mensagem;
  const char* assinatura;
};

// RFC 8032, section 7.1, tests 1 to 3.
const Vetor rfc[] = {
    {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
};

TEST(Ed25519, VetoresDaRFCValemEAlteradosNao) {
  for (const auto& v : rfc) {
    auto k = hex(v.chave), m = hex(v.mensagem), s = hex(v.assinatura);
    EXPECT_TRUE(verifica(k, m, s)) << v.chave;
    auto s2 = s;
    s2[10] ^= 1;
    EXPECT_FALSE(verifica(k, m, s2)) << "R alterado";
    s2 = s;
    s2[40] ^= 0x20;
    EXPECT_FALSE(verifica(k, m, s2)) << "S alterado";
    auto m2 = m;
    m2.push_back(0);
    EXPECT_FALSE(verifica(k, m2, s)) << "mensagem alterada";
    auto k2 = k;
    k2[0] ^= 4;
    EXPECT_FALSE(verifica(k2, m, s)) << "chave alterada";
  }
}

TEST(Ed25519, RecusaFormasNaoCanonicas) {
  auto k = hex(rfc[0].chave), s = hex(rfc[0].assinatura);
  std::vector<uint8_t> m;
  // S + L is the same scalar but not the canonical one.
  const auto L = hex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
  auto s2 = s;
  unsigned vai = 0;
  for (int i = 0; i < 32; ++i) {
    unsigned t = s2[32 + i] + L[i] + vai;
    s2[32 + i] = static_cast<uint8_t>(t);
    vai = t >> 8;
  }
  EXPECT_FALSE(verifica(k, m, s2));
  // A key whose y is p (not below p) and a key that is no point at all.
  auto naoCanonica = hex("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f");
  EXPECT_FALSE(verifica(naoCanonica, m, s));
  auto semPonto = hex("0200000000000000000000000000000000000000000000000000000000000000");
  EXPECT_FALSE(verifica(semPonto, m, s));
  // x = 0 with the sign bit set (y = 1 encoded with bit 255).
  auto sinal = hex("0100000000000000000000000000000000000000000000000000000000000080");
  EXPECT_FALSE(verifica(sinal, m, s));
}

TEST(Sha512, VetoresConhecidos) {
  auto h = [](std::string_view t) {
    return hexDe(sha512(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(t.data()), t.size())));
  };
  EXPECT_EQ(h(""), "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e");
  EXPECT_EQ(h("abc"), "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
  // Two blocks: the padding does not fit after 112 bytes.
  EXPECT_EQ(h("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu"),
            "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909");
}

}  // namespace
