/*
 * Checks the ITE model table, the fan count conversion, detection and the readings against
 * simulated hardware. The hardware tests describe a chip in JSON, change the fields that matter,
 * build the hardware from it and run detectarITE on a port opened over it. The readings are then
 * taken through the shared entry points, so the common temperature filter is exercised as well.
 */
#include "sensors/superio.h"

#include <gtest/gtest.h>

#include "sensors/teste/superio.h"

namespace {

using namespace superio_teste;

// The last two ids are not in the table and must give an empty model with zero counts.
TEST(SensoresITE, Tabela) {
  struct Caso {
    uint16_t id;
    std::string modelo;
    int temps, fans;
    bool banco;
  } casos[] = {{0x8613, "IT8613E", 4, 5, false}, {0x8655, "IT8655E", 6, 3, true},   {0x8686, "IT8686E", 7, 6, false},
               {0x8695, "IT87952E", 3, 3, false}, {0x8733, "IT8792E", 3, 3, false}, {0x8790, "IT8790E", 3, 5, false},
               {0x8700, "", 0, 0, false},         {0xFFFF, "", 0, 0, false}};
  for (const auto& c : casos) {
    auto m = sensoresITE(c.id);
    EXPECT_EQ(m.modelo, c.modelo) << std::hex << c.id;
    EXPECT_EQ(m.temperaturas, c.temps) << c.modelo;
    EXPECT_EQ(ventoinhasITE(c.id), c.fans) << c.modelo;
    EXPECT_EQ(m.banco, c.banco) << c.modelo;
  }
}

// Covers both sides of the limit: 63 is the last count skipped and 64 the first converted.
TEST(ChipITE, ContagemDe16Bits) {
  EXPECT_EQ(rpmITE16(0xFFFF), 0);
  EXPECT_EQ(rpmITE16(63), std::nullopt);
  EXPECT_EQ(rpmITE16(64), 10547);
  EXPECT_EQ(rpmITE16(768), 879);
}

TEST(DetectarITE, NaPorta4ELeSemEntrarEValidaOFabricante) {
  auto h = hardware(json::array({it8792()}));
  auto c = detectarITE(porta(h, 0x4E));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Nome, "ITE IT8792E");
  EXPECT_EQ(c->tipo, chipITE);
  EXPECT_EQ(c->base, 0xA60);
  EXPECT_EQ(c->nTemps, 3);
  EXPECT_EQ(c->nFans, 3);
  // The id could be read at once, so no entry sequence was written, and sairITE writes nothing on
  // 4E.
  EXPECT_TRUE(escritosNaPorta(*h, 0x4E).empty());

  auto desalinhada = it8686();
  desalinhada["base"] = "A44";
  EXPECT_FALSE(detectarITE(porta(hardware(json::array({desalinhada})), 0x2E)));
  auto outro = it8686();
  // The vendor identifier must be 90 or 7F; any other value refuses a chip whose id and base are
  // fine.
  outro["registros"]["58"] = "12";
  EXPECT_FALSE(detectarITE(porta(hardware(json::array({outro})), 0x2E)));
  outro["registros"]["58"] = "7F";
  EXPECT_TRUE(detectarITE(porta(hardware(json::array({outro})), 0x2E)));
}

TEST(DetectarITE, IndiceSemEcoSoValeNoIT8688E) {
  auto semEco = it8686();
  semEco["semEco"] = true;
  // The vendor register is read with the echo check too, so a chip that never echoes its index
  // already fails in detection.
  EXPECT_FALSE(detectarITE(porta(hardware(json::array({semEco})), 0x2E)));
  // The same silent chip passes under this id, because the IT8688E is exempt from the echo check.
  semEco["id"] = "8688";
  auto h = hardware(json::array({semEco}));
  auto c = detectarITE(porta(h, 0x2E));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Nome, "ITE IT8688E");
  EXPECT_EQ(temperaturasDoChip(*c).size(), 4u);   // six inputs, two of them absent
}

TEST(ChipITE, NomesDaGigabyteE127Ausente) {
  auto h = hardware(json::array({it8686()}));
  auto c = detectarITE(porta(h, 0x2E));
  ASSERT_TRUE(c);
  // Inputs 2 and 4 give no reading, and the others keep their own numbers.
  EXPECT_EQ(nomesEValores(temperaturasDoChip(*c)),
            (std::vector<std::pair<std::string, double>>{
                {"Sensor 1", 30}, {"Sensor 3", 45}, {"Sensor 5", 60}, {"Sensor 6", 50}, {"Sensor 7", 40}}));
  // Set by hand because detectarITE leaves it false; only the names change, not the values.
  c->gigabyte = true;
  EXPECT_EQ(nomesEValores(temperaturasDoChip(*c)),
            (std::vector<std::pair<std::string, double>>{{"Sistema", 30},
                                                         {"Soquete do processador", 45},
                                                         {"VRM (MOS)", 60},
                                                         {"VSOC (MOS)", 50},
                                                         {"Sensor 7", 40}}));
  // A stopped fan stays in the list with 0 RPM, as fan 3 does, while fans 2 and 5 are left out
  // altogether.
  EXPECT_EQ(giros(ventoinhasDoChip(*c)),
            (std::vector<Giro>{{"Ventoinha 1 (normalmente a do processador)", 1000, true, false},
                               {"Ventoinha 3", 0, false, false},
                               {"Ventoinha 4", 1500, false, false},
                               {"Ventoinha 6", 879, false, false}}));
  // Fans 4 and 6 only with their enable bits.
  auto semBits = it8686();
  // 03 has bits 2, 4 and 5 clear, which leaves only fans 1 and 3.
  semBits["registros"]["0C"] = "03";
  auto d = detectarITE(porta(hardware(json::array({semBits})), 0x2E));
  ASSERT_TRUE(d);
  EXPECT_EQ(ventoinhasDoChip(*d).size(), 2u);
}

TEST(ChipITE, BancoDiferenteDeZeroEhDesligadoAntesDeLer) {
  auto chip = it8686();
  chip["id"] = "8665";   // IT8665E: bank bits in 06
  // E1 has bits 5 and 6 set, so a bank other than 0 is selected at the start.
  chip["registros"]["06"] = "E1";
  auto h = hardware(json::array({chip}));
  auto c = detectarITE(porta(h, 0x2E));
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->bancoITE);
  // One fewer than the five of the IT8686E, as this model has six inputs and Sensor 7 is not read.
  EXPECT_EQ(temperaturasDoChip(*c).size(), 4u);
  // E1 & 9F is 81: the bank bits are cleared and the others survive.
  EXPECT_EQ(h->registro(0x2E, 0x06), 0x81);
  // On the IT8665E fan 6 is read from 93/94 even without its enable bit.
  EXPECT_EQ(ventoinhasDoChip(*c).back().Nome, "Ventoinha 4");
  // 94 is the high byte and 93 the low one: 0300 is 768, or 879 RPM.
  chip["registros"]["93"] = "00";
  chip["registros"]["94"] = "03";
  chip["registros"]["0C"] = "03";
  auto d = detectarITE(porta(hardware(json::array({chip})), 0x2E));
  ASSERT_TRUE(d);
  temperaturasDoChip(*d);   // the temperature reading puts bank 0 back
  EXPECT_EQ(ventoinhasDoChip(*d).back().Nome, "Ventoinha 6");
  EXPECT_EQ(ventoinhasDoChip(*d).back().RPM, 879);
}

}  // namespace
