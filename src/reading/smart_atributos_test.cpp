// The ATA SMART attribute table: parsing within its bytes and the use of
// each attribute, on the sectors of a real SSD and HD and on edge cases.
#include <gtest/gtest.h>

#include <cmath>

#include "reading/teste/discos.h"
#include "reading/smart.h"

namespace {

AtributoSMART at(uint8_t id, uint8_t atual, int64_t cru) { return {id, atual, atual, cru}; }

AtributosSMART mapa(std::initializer_list<AtributoSMART> l) {
  AtributosSMART r;
  for (const auto& a : l) r[a.ID] = a;
  return r;
}

// A table of raw bytes: revision, then the given entries.
std::vector<uint8_t> tabela(std::initializer_list<AtributoSMART> l, std::size_t tamanho = 512) {
  std::vector<uint8_t> b(tamanho, 0);
  b[0] = 16;
  std::size_t e = 2;
  for (const auto& a : l) {
    b[e] = a.ID;
    b[e + 3] = a.Atual;
    b[e + 4] = a.Pior;
    for (int i = 0; i < 6; ++i) b[e + 5 + i] = static_cast<uint8_t>(static_cast<uint64_t>(a.Cru) >> (8 * i));
    e += 12;
  }
  return b;
}

TEST(SmartAtributos, SSDSataDeVerdade) {
  auto bytes = discos_teste::bytesDe("sata-ssd-samsung-860evo-500gb.hex");
  ASSERT_EQ(bytes.size(), 512u);
  auto a = lerAtributosSMART(bytes);
  ASSERT_EQ(a.size(), 14u);
  EXPECT_EQ(a.at(190).Atual, 67);
  EXPECT_EQ(a.at(190).Pior, 50);
  EXPECT_EQ(a.at(241).Cru, 34225480130);

  SaudeDisco s;
  aplicarAtributos(s, a, true, "Samsung SSD 860 EVO 500GB", 500.107862016);
  EXPECT_EQ(s.Fontes, std::vector<std::string>{"SMART"});
  EXPECT_EQ(s.Realocados, 0);
  EXPECT_EQ(s.Pendentes, -1);
  EXPECT_EQ(s.Incorrigiveis, -1);  // 187 at 0 says nothing
  EXPECT_EQ(s.HorasLigado, 21803);
  EXPECT_EQ(s.Temperatura, 33);  // no 194 on this drive: 190
  EXPECT_EQ(s.Desgaste, 4);
  EXPECT_EQ(s.ReservaDisp, -1);
  EXPECT_NEAR(s.TBGravados, 17.5234, 1e-4);  // Samsung counts 241 in sectors
  EXPECT_FALSE(s.PrevFalha);
}

TEST(SmartAtributos, HDSataDeVerdade) {
  auto a = lerAtributosSMART(discos_teste::bytesDe("sata-hd-wd-blue-1tb.hex"));
  ASSERT_EQ(a.size(), 17u);
  SaudeDisco s;
  aplicarAtributos(s, a, false, "WDC WD10EZEX-08WN4A0", 1000.204886016);
  EXPECT_EQ(s.Realocados, 16);
  EXPECT_EQ(s.Pendentes, 3);
  EXPECT_EQ(s.Incorrigiveis, 0);
  EXPECT_EQ(s.HorasLigado, 21364);
  EXPECT_EQ(s.Temperatura, 37);
  EXPECT_EQ(s.Desgaste, -1);
  EXPECT_EQ(s.TBGravados, -1.0);
}

TEST(SmartAtributos, TabelaCurtaOuLongaLidaSoDentroDosBytes) {
  auto cheia = discos_teste::bytesDe("sata-ssd-samsung-860evo-500gb.hex");
  // Entry i needs 14 + 12 i bytes: 37 bytes hold entries 0 and 1 only.
  auto a = lerAtributosSMART(std::span(cheia).first(37));
  EXPECT_EQ(a.size(), 2u);
  EXPECT_TRUE(a.count(5) && a.count(9));
  EXPECT_EQ(lerAtributosSMART(std::span(cheia).first(38)).size(), 3u);
  EXPECT_TRUE(lerAtributosSMART(std::span(cheia).first(13)).empty());
  EXPECT_TRUE(lerAtributosSMART({}).empty());

  // Thirty entries at most, however many bytes follow.
  std::vector<uint8_t> longa(2 + 12 * 31, 0);
  for (std::size_t i = 0; i < 31; ++i) longa[2 + 12 * i] = static_cast<uint8_t>(i + 1);
  a = lerAtributosSMART(longa);
  EXPECT_EQ(a.size(), 30u);
  EXPECT_FALSE(a.count(31));

  // A repeated identifier: the later entry wins.
  a = lerAtributosSMART(tabela({at(5, 100, 1), at(5, 90, 7)}));
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a.at(5).Cru, 7);

  // An empty table applies nothing, not even the source.
  SaudeDisco s;
  aplicarAtributos(s, {}, true, "X", 100);
  EXPECT_TRUE(s.Fontes.empty());
}

TEST(SmartAtributos, ValoresCrusNoMaximo) {
  const int64_t max48 = (int64_t{1} << 48) - 1;
  auto a = lerAtributosSMART(tabela(
      {at(5, 1, max48), at(9, 1, max48), at(187, 1, max48), at(194, 1, max48), at(190, 1, max48), at(241, 1, max48)}));
  EXPECT_EQ(a.at(5).Cru, max48);
  SaudeDisco s;
  aplicarAtributos(s, a, true, "ACME", 500);
  EXPECT_EQ(s.Realocados, 4294967295);  // low 32 bits
  EXPECT_EQ(s.HorasLigado, -1);         // beyond 200000 hours
  EXPECT_EQ(s.Incorrigiveis, 65535);    // low 16 bits
  EXPECT_EQ(s.Temperatura, -1);         // 255 in both temperature bytes
  EXPECT_EQ(s.TBGravados, -1.0);        // far beyond 5000 TB
  EXPECT_TRUE(std::isfinite(tbGravadosSATA(a, "ACME", 500)));
}

TEST(SmartAtributos, TemperaturaDe194Depois190) {
  struct Caso {
    std::initializer_list<AtributoSMART> atributos;
    int64_t temperatura;
  };
  const Caso casos[] = {
      {{at(194, 100, 0), at(190, 62, 38)}, 38},               // 194 with lowest byte 0
      {{at(194, 100, 0x002D00120025), at(190, 60, 40)}, 37},  // min/max in the upper bytes
      {{at(194, 100, 5), at(190, 60, 100)}, -1},              // both outside 6..99
      {{at(190, 60, 6)}, 6},
      {{at(194, 100, 99)}, 99},
  };
  for (const auto& c : casos) {
    SaudeDisco s;
    aplicarAtributos(s, mapa(c.atributos), false, "X", 500);
    EXPECT_EQ(s.Temperatura, c.temperatura);
  }
}

TEST(SmartAtributos, IncorrigiveisPor198E187) {
  struct Caso {
    std::initializer_list<AtributoSMART> atributos;
    int64_t incorrigiveis;
  };
  const Caso casos[] = {
      {{at(198, 100, 5), at(187, 100, 3)}, 5},
      {{at(198, 100, 2), at(187, 100, 0x10009)}, 9},  // 187 counts its low 16 bits
      {{at(187, 100, 0)}, -1},
      {{at(187, 100, 4)}, 4},
  };
  for (const auto& c : casos) {
    SaudeDisco s;
    aplicarAtributos(s, mapa(c.atributos), false, "X", 500);
    EXPECT_EQ(s.Incorrigiveis, c.incorrigiveis);
  }
}

TEST(SmartAtributos, AtributosDeSSDNumHDSaoIgnorados) {
  auto a = mapa({at(231, 90, 0), at(177, 80, 0), at(232, 95, 0), at(170, 99, 0), at(241, 100, 50000)});
  SaudeDisco hd;
  aplicarAtributos(hd, a, false, "ACME", 500);
  EXPECT_EQ(hd.Desgaste, -1);
  EXPECT_EQ(hd.ReservaDisp, -1);
  EXPECT_EQ(hd.TBGravados, -1.0);

  SaudeDisco ssd;
  aplicarAtributos(ssd, a, true, "ACME", 500);
  EXPECT_EQ(ssd.Desgaste, 10);  // 231 comes first
  EXPECT_EQ(ssd.ReservaDisp, 95);
  EXPECT_NEAR(ssd.TBGravados, 53.687, 1e-3);

  // A current value above 100 passes the turn to the next attribute; so
  // does a spare of 0.
  SaudeDisco s;
  aplicarAtributos(s, mapa({at(231, 200, 0), at(177, 101, 0), at(202, 97, 0), at(232, 0, 0), at(170, 88, 0)}), true,
                   "X", 500);
  EXPECT_EQ(s.Desgaste, 3);
  EXPECT_EQ(s.ReservaDisp, 88);
}

// Wear and writes of whole SMART tables: the drive families whose
// attributes mean something else, and drives the general rules read right.
TEST(SmartAtributos, DesgasteEGravacoesPorFamiliaDeDisco) {
  struct Caso {
    const char* modelo;
    double tamanhoGB;
    std::initializer_list<AtributoSMART> atributos;
    int64_t desgaste;
    double tb;  // -1: none
  };
  const double GiB = 1073741824.0, MiB32 = 33554432.0;
  const Caso casos[] = {
      // Kingston A400: 231 keeps the life left in its raw value (the maker's
      // tool: 87 % left); 246 is an erase count, the writes are 241 in GiB.
      {"KINGSTON SA400S37120G", 120.0, {at(9, 100, 3120), at(231, 14, 86), at(241, 100, 5597), at(246, 100, 508360)},
       14, 5597 * GiB / 1e12},
      {"SA400S37240G", 240.0, {at(231, 97, 97), at(241, 100, 120)}, 3, 120 * GiB / 1e12},
      // Without 241 the erase count still is not taken for writes.
      {"KINGSTON SA400S37480G", 480.0, {at(231, 90, 90), at(246, 100, 508360)}, 10, -1},
      // A raw 0 says nothing there: the current value decides.
      {"KINGSTON SA400S37120G", 120.0, {at(231, 100, 0)}, 0, -1},
      {"KINGSTON SA400S37120G", 120.0, {at(231, 0, 0)}, 100, -1},
      // A worn-out Kingston: life attributes at 0 are fully worn.
      {"KINGSTON SV300S37A120G", 120.0, {at(169, 0, 0), at(231, 0, 0)}, 100, -1},
      {"ACME SSD 256GB", 256.0, {at(169, 0, 0)}, 100, -1},
      {"ACME SSD 256GB", 256.0, {at(233, 0, 0), at(241, 100, 50)}, 100, 50 * GiB / 1e12},
      // Intel SATA: 241 and 225 count 32 MiB; 249 (NAND writes) is not host writes.
      {"INTEL SSDSC2BW240A4", 240.0, {at(233, 95, 0), at(241, 100, 367436), at(249, 100, 19609)}, 5,
       367436 * MiB32 / 1e12},
      {"INTEL SSDSA2M160G2GC", 160.0, {at(225, 200, 148487), at(233, 98, 0)}, 2, 148487 * MiB32 / 1e12},
      // Read as always: Samsung 850 PRO (177, 241 in sectors), Crucial MX500
      // (246 in sectors before 241).
      {"Samsung SSD 850 PRO 512GB", 512.1, {at(177, 2, 5870), at(241, 99, 62'578'693'422)}, 98,
       62'578'693'422 * 512.0 / 1e12},
      {"CT500MX500SSD1", 500.1, {at(202, 92, 8), at(241, 100, 9'000'000'000), at(246, 100, 23'996'625'190)}, 8,
       23'996'625'190 * 512.0 / 1e12},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.modelo);
    SaudeDisco s;
    aplicarAtributos(s, lerAtributosSMART(tabela(c.atributos)), true, c.modelo, c.tamanhoGB);
    EXPECT_EQ(s.Desgaste, c.desgaste);
    if (c.tb < 0) {
      EXPECT_EQ(s.TBGravados, -1.0);
    } else {
      EXPECT_NEAR(s.TBGravados, c.tb, 1e-9);
    }
  }
  // The figures the drives show: about 6 TB, 12.3 TB, 32 TB, 12.3 TB.
  EXPECT_NEAR(casos[0].tb, 6.01, 0.01);
  EXPECT_NEAR(casos[8].tb, 12.33, 0.01);
  EXPECT_NEAR(casos[10].tb, 32.04, 0.01);
  EXPECT_NEAR(casos[11].tb, 12.29, 0.01);
}

TEST(SmartAtributos, TerabytesGravadosPorFabricante) {
  struct Caso {
    AtributosSMART atributos;
    const char* modelo;
    double tamanhoGB;
    double tb;
  };
  const Caso casos[] = {
      {mapa({at(241, 100, 50000)}), "ACME SSD 500GB", 500, 50000 * 1073741824.0 / 1e12},     // ~53.7 TB, units of 2^30
      {mapa({at(241, 100, 20'000'000)}), "ACME SSD 500GB", 500, 20'000'000 * 512.0 / 1e12},  // sectors: 10.24 GB
      {mapa({at(241, 100, 2'000'000)}), "ACME SSD 500GB", 500, 2'000'000 * 512.0 / 1e12},  // 2147 TB: >3000 full writes
      {mapa({at(241, 100, 50000)}), "ACME", 0, 50000 * 1073741824.0 / 1e12},               // no size: taken as 0.5 TB
      {mapa({at(241, 100, 50000)}), "Samsung SSD 870 EVO", 500, 50000 * 512.0 / 1e12},
      {mapa({at(241, 100, 20'000'000)}), "KINGSTON SA400S37240G", 240, 20'000'000 * 1073741824.0 / 1e12},
      {mapa({at(241, 100, 20'000'000)}), "SA400S37", 240, 20'000'000 * 1073741824.0 / 1e12},
      {mapa({at(246, 100, 10'000'000'000), at(241, 100, 5)}), "Crucial CT500MX500SSD1", 500, 5.12},
      {mapa({at(246, 100, 0), at(241, 100, 100)}), "ACME", 500, 100 * 1073741824.0 / 1e12},
      {mapa({at(246, 100, 0)}), "ACME", 500, -1},
      {mapa({at(241, 100, 0)}), "ACME", 500, -1},
      {mapa({}), "ACME", 500, -1},
  };
  for (const auto& c : casos) EXPECT_NEAR(tbGravadosSATA(c.atributos, c.modelo, c.tamanhoGB), c.tb, 1e-9) << c.modelo;

  // Kept only strictly between 0 and 5000 TB.
  SaudeDisco s;
  aplicarAtributos(s, casos[5].atributos, true, casos[5].modelo, 240);
  EXPECT_EQ(s.TBGravados, -1.0);
}

}  // namespace
