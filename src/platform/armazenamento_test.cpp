#include "platform/armazenamento.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string hex(std::span<const uint8_t> b) {
  static const char* d = "0123456789abcdef";
  std::string r;
  for (uint8_t x : b) {
    r += d[x >> 4];
    r += d[x & 15];
  }
  return r;
}

TEST(Armazenamento, ConsultasSaoOsBytesDasEstruturasDoWindows) {
  // STORAGE_PROPERTY_QUERY: PropertyId, QueryType, AdditionalParameters and padding.
  EXPECT_EQ(hex(armazenamento::consultaPadraoDe(armazenamento::propriedadeDispositivo)), "000000000000000000000000");
  EXPECT_EQ(hex(armazenamento::consultaPadraoDe(armazenamento::propriedadePenalidadeBusca)),
            "070000000000000000000000");

  auto q = armazenamento::consultaLogNVMe(armazenamento::logSaudeNVMe, armazenamento::tamanhoLogNVMe);
  ASSERT_EQ(q.size(), 560u);
  // Property 50, standard query; then STORAGE_PROTOCOL_SPECIFIC_DATA: NVMe,
  // log page, log 2, sub-value 0, offset 40, length 512, the rest zero.
  EXPECT_EQ(hex(std::span(q).first(48)),
            "3200000000000000"
            "03000000020000000200000000000000"
            "28000000000200000000000000000000"
            "0000000000000000");
  EXPECT_EQ(hex(std::span(q).subspan(48)), std::string(1024, '0'));
}

TEST(Armazenamento, LeiturasLittleEndianNuncaPassamDoFim) {
  const uint8_t b[] = {0x01, 0x02, 0x03, 0x04, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  EXPECT_EQ(armazenamento::le32(b, 0), 0x04030201u);
  EXPECT_EQ(armazenamento::lerLE(b, 4, 8), 0xffffffffffffffffull);
  EXPECT_EQ(armazenamento::lerLE(b, 10, 2), 0xffffu);
  EXPECT_FALSE(armazenamento::le32(b, 9));
  EXPECT_FALSE(armazenamento::lerLE(b, 5, 8));
  EXPECT_FALSE(armazenamento::lerLE(b, 13, 1));
  EXPECT_FALSE(armazenamento::lerLE(b, SIZE_MAX, 4));  // no wrap-around of the offset
  EXPECT_FALSE(armazenamento::lerLE(b, 0, 9));
  EXPECT_FALSE(armazenamento::le32({}, 0));
}

}  // namespace
