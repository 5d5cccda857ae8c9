#include "base/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The FIPS 180-4 examples, the million "a" vector, and lengths around the
// padding boundary.
TEST(SHA256, VetoresDoNIST) {
  struct Caso {
    std::string entrada;
    const char* esperado;
  };
  const Caso casos[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // 55, 56 and 64 bytes: the padding fits, spills into a second block, or takes a block of its own.
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  for (const auto& c : casos) EXPECT_EQ(hexSHA256(sha256(c.entrada)), c.esperado) << c.entrada.size() << " bytes";
}

// Fed in pieces of every size across the block boundary, the digest is the
// one of the whole text; finalizar leaves the object ready for a new text.
TEST(SHA256, EmPedacosDaOMesmoDigesto) {
  std::string texto;
  for (int i = 0; i < 300; ++i) texto += static_cast<char>((i * 37 + 11) & 0xff);
  const std::string inteiro = hexSHA256(sha256(texto));
  CalculoSHA256 h;
  for (std::size_t pedaco = 1; pedaco <= 130; ++pedaco) {
    for (std::size_t i = 0; i < texto.size(); i += pedaco)
      h.acrescentar(std::string_view(texto).substr(i, pedaco));
    ASSERT_EQ(hexSHA256(h.finalizar()), inteiro) << "pedaços de " << pedaco;
  }
  h.acrescentar("abc");
  EXPECT_EQ(hexSHA256(h.finalizar()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
