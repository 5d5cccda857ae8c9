/*
 * Checks the path from chip ID bytes to temperature and fan lists for two chip layouts, banked and
 * paged. The first two tests call the ID lookup, the base-address check and the fan-count
 * conversion directly. The others build emulated chips from JSON fixtures, run detection on one
 * configuration port and read through the chip it returns. Each test alters its own copy of a
 * fixture, so nothing is shared between them.
 */
#include "sensors/superio.h"

#include <gtest/gtest.h>

#include "sensors/teste/superio.h"

namespace {

using namespace superio_teste;

// An empty model with type 0 means no match. Type 1 marks the banked chips and type 2 the paged
// ones. C5 62 and C5 6F give the same model while C5 70 gives none, yet D4 2A and D4 2B are
// different chips, so the low digit of the second byte matters for some families. FF FF, which
// failed configuration reads produce, must match nothing.
TEST(IdentificarNuvoton, Tabela) {
  struct Caso {
    uint8_t r20, r21;
    std::string modelo;
    int tipo;
    bool novo;
  } casos[] = {
      {0xC5, 0x62, "NCT6779D", 1, false}, {0xC5, 0x6F, "NCT6779D", 1, false}, {0xC5, 0x70, "", 0, false},
      {0xC7, 0x32, "NCT6683D", 2, false}, {0xC9, 0x13, "NCT6792D", 1, true},  {0xD4, 0x2A, "NCT6796D-R", 1, true},
      {0xD4, 0x2B, "NCT6798D", 1, true},  {0xD4, 0x41, "NCT6686D", 2, false}, {0xD5, 0x92, "NCT6687D", 2, false},
      {0xD8, 0x02, "NCT6799D", 1, true},  {0xD4, 0x24, "", 0, false},         {0xFF, 0xFF, "", 0, false},
  };
  for (const auto& c : casos) {
    auto m = identificarNuvoton(c.r20, c.r21);
    EXPECT_EQ(m.modelo, c.modelo) << std::hex << int(c.r20) << " " << int(c.r21);
    EXPECT_EQ(m.tipo, c.tipo) << c.modelo;
    EXPECT_EQ(m.novo, c.novo) << c.modelo;
  }
}

// The count is a divisor: 1350000 / 1350 = 1000 RPM. Count 21 gives 64285.7, rounded to 64286,
// while 20 would give 67500 and yields no value. 8191, with all 13 bits set, means a stopped fan
// and reads as 0.
TEST(ChipNuvoton, BaseEContagemDe13Bits) {
  EXPECT_TRUE(baseValida(0x290));
  EXPECT_TRUE(baseValida(0x107));
  EXPECT_TRUE(baseValida(0xFFF));
  EXPECT_FALSE(baseValida(0xFF));
  EXPECT_FALSE(baseValida(0x1000));
  EXPECT_FALSE(baseValida(0));

  EXPECT_EQ(rpm13bits(8191), 0);
  EXPECT_EQ(rpm13bits(20), std::nullopt);
  EXPECT_EQ(rpm13bits(21), 64286);
  EXPECT_EQ(rpm13bits(1350), 1000);
  EXPECT_EQ(rpm13bits(1351), 999);   // 999.26 + 0.5, truncated
}

TEST(DetectarNuvoton, DestravaOMonitorEConfereOFabricante) {
  auto h = hardware(json::array({nct6798()}));
  auto c = detectarNuvoton(porta(h, 0x2E));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Nome, "Nuvoton NCT6798D");
  EXPECT_EQ(c->tipo, nuvotonBancos);
  EXPECT_TRUE(c->novo);
  EXPECT_EQ(c->base, 0x290);   // 295 with the low three bits cleared
  // find_bars came before the first hardware-monitor access.
  bool bars = false;
  for (const auto& ch : h->chamadas()) {
    if (ch.funcao == "ioctl_find_bars") bars = true;
    // The monitor occupies ports 0x290 to 0x297. Only the first access to that window matters, so
    // the loop stops there.
    if (ch.funcao.starts_with("ioctl_pio") && ch.entradas[0] >= 0x290 && ch.entradas[0] < 0x298) {
      EXPECT_TRUE(bars);
      break;
    }
  }
  // Nothing on the other port, and an ITE chip is not taken for a Nuvoton.
  EXPECT_FALSE(detectarNuvoton(porta(h, 0x4E)));
  EXPECT_FALSE(detectarNuvoton(porta(hardware(json::array({it8686()})), 0x2E)));
}

TEST(DetectarNuvoton, RecusaBaseForaDaFaixaEFabricanteErrado) {
  auto baixa = nct6798();
  // 0xF8 lies below 0x100, the lowest base that is accepted.
  baixa["base"] = "0F8";
  EXPECT_FALSE(detectarNuvoton(porta(hardware(json::array({baixa})), 0x2E)));
  auto outro = nct6798();
  outro["registros"]["804F"] = "12";
  EXPECT_FALSE(detectarNuvoton(porta(hardware(json::array({outro})), 0x2E)));
  // The paged chips have no vendor check.
  auto paginado = nct6687(0);
  paginado["registros"]["804F"] = "12";
  EXPECT_TRUE(detectarNuvoton(porta(hardware(json::array({paginado})), 0x2E)));
}

// The third slot repeats CPUTIN with 50, and the 45 seen first wins. AUXTIN0 at -56 is dropped
// without claiming its source, so the dedicated register can still supply 38.
TEST(ChipNuvotonBancos, FonteRepetidaUmaVezEVagaAMenos56NaoTomaAFonte) {
  auto h = hardware(json::array({nct6798()}));
  auto c = detectarNuvoton(porta(h, 0x2E));
  ASSERT_TRUE(c);
  EXPECT_EQ(nomesEValores(temperaturasDoChip(*c)),
            (std::vector<std::pair<std::string, double>>{{"Placa-mãe (SYSTIN)", 33.5},
                                                         {"Soquete do processador (CPUTIN)", 45},
                                                         {"Auxiliar 0", 38},
                                                         {"Chipset (PCH)", 48}}));
  EXPECT_EQ(giros(ventoinhasDoChip(*c)), (std::vector<Giro>{{"SYS_FAN (gabinete)", 1000, false, false},
                                                            {"CPU_FAN (processador)", 1200, true, false}}));
}

// The fixture still holds the 38 and 48 of the dedicated registers, so their absence from the
// result shows they were not read. The third fan's bytes 255 and 31 combine as 255 * 32 + 31 =
// 8191, which is listed at 0 RPM.
TEST(ChipNuvotonBancos, ChipsAntigosNaoLemOsRegistrosExtras) {
  auto antigo = nct6798();
  antigo["id"] = "C562";   // NCT6779D
  antigo["bloqueado"] = false;
  antigo["registros"]["4B4"] = 255;   // SYS_FAN 2 reads as stopped
  antigo["registros"]["4B5"] = 31;
  auto c = detectarNuvoton(porta(hardware(json::array({antigo})), 0x2E));
  ASSERT_TRUE(c);
  EXPECT_FALSE(c->novo);
  EXPECT_EQ(nomesEValores(temperaturasDoChip(*c)),
            (std::vector<std::pair<std::string, double>>{{"Placa-mãe (SYSTIN)", 33.5},
                                                         {"Soquete do processador (CPUTIN)", 45}}));
  EXPECT_EQ(ventoinhasDoChip(*c).size(), 3u);
  EXPECT_EQ(ventoinhasDoChip(*c)[2].RPM, 0);
}

// The limits themselves are excluded, so the readings of exactly 120 and exactly 5 disappear. Fan
// speeds are two-byte RPM values: 3 * 256 + 132 = 900. A pump at 0 stays in the list, while
// channels reading FFFF are left out.
TEST(ChipNuvotonPaginas, NomesFixosFaixaAbertaEZeroRPMMantido) {
  auto c = detectarNuvoton(porta(hardware(json::array({nct6687(0)})), 0x2E));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->tipo, nuvotonPaginas);
  EXPECT_EQ(nomesEValores(temperaturasDoChip(*c)),
            (std::vector<std::pair<std::string, double>>{{"Processador", 52.5}, {"Sistema", 30}, {"VRM (MOS)", 70}}));
  EXPECT_EQ(giros(ventoinhasDoChip(*c)), (std::vector<Giro>{{"CPU_FAN (processador)", 150, true, false},
                                                            {"PUMP_FAN (bomba do water cooler)", 0, false, true},
                                                            {"SYS_FAN (canal 1)", 900, false, false}}));
}

}  // namespace
