#include "knowledge/chipset.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "knowledge/chipset_busca.h"
#include "knowledge/chipset_linha.h"
#include "dialogo/dialogo.h"
#include "dialogo/teste/console.h"

namespace {

std::string nomeAchado(const std::vector<std::string>& textos) {
  auto c = acharChipset(textos);
  return c ? c->Nome : "";
}

}  // namespace

TEST(TabelaChipsets, CodigosPorPlataforma) {
  const auto& t = tabelaChipsets();
  EXPECT_EQ(t.size(), 69u);
  // A code typed into the wrong group shows up as a wrong count per socket.
  std::map<std::string, int> porSoquete;
  for (const auto& [chave, c] : t) {
    EXPECT_EQ(chave, c.Nome);
    porSoquete[c.Marca + " " + c.Soquete]++;
  }
  EXPECT_EQ(porSoquete, (std::map<std::string, int>{{"intel LGA1155", 6},
                                                    {"intel LGA1150", 7},
                                                    {"intel LGA1151", 9},
                                                    {"intel LGA1151 v2", 7},
                                                    {"intel LGA1200", 10},
                                                    {"intel LGA1700", 9},
                                                    {"intel LGA1851", 4},
                                                    {"amd AM4", 8},
                                                    {"amd AM5", 9}}));
}

TEST(TabelaChipsets, LinhasInteiras) {
  struct Caso {
    std::string nome, soquete, memoria;
    int64_t maxGB;
    std::string m2, cpuMax, obs;
    bool win11;
  };
  const std::vector<Caso> casos{
      {"H61", "LGA1155", "DDR3", 16, "nao", "Core i7-3770",
       "3ª geração precisa da BIOS atualizada antes de trocar em placas H61 antigas", false},
      {"Z75", "LGA1155", "DDR3", 32, "nao", "Core i7-3770", "", false},
      {"Q87", "LGA1150", "DDR3", 32, "nao", "Core i7-4790", "precisa da BIOS atualizada antes de trocar", false},
      {"Z97", "LGA1150", "DDR3", 32, "asvezes", "Core i7-4790", "", false},
      {"Z170", "LGA1151", "DDR4", 64, "asvezes", "Core i7-7700",
       "7ª geração precisa da BIOS atualizada antes de trocar", false},
      {"H310", "LGA1151 v2", "DDR4", 32, "asvezes", "Core i7-9700",
       "9ª geração precisa da BIOS atualizada antes de trocar", true},
      {"Z390", "LGA1151 v2", "DDR4", 64, "quase", "Core i7-9700",
       "9ª geração precisa da BIOS atualizada antes de trocar nas placas mais antigas", true},
      {"B460", "LGA1200", "DDR4", 128, "quase", "Core i7-10700", "não aceita 11ª geração", true},
      {"Q470", "LGA1200", "DDR4", 128, "quase", "Core i7-11700",
       "11ª geração precisa da BIOS atualizada antes de trocar", true},
      {"H610", "LGA1700", "DDR4 ou DDR5", 64, "sempre", "Core i5-14400",
       "13ª/14ª geração precisa da BIOS atualizada antes de trocar", true},
      {"Z790", "LGA1700", "DDR4 ou DDR5", 128, "sempre", "Core i7-14700", "", true},
      {"H810", "LGA1851", "DDR5", 192, "sempre", "Core Ultra 7 265K", "", true},
      {"A320", "AM4", "DDR4", 32, "asvezes", "Ryzen 5 5600",
       "Ryzen 5000 precisa da BIOS atualizada antes de trocar (algumas A320 antigas não recebem)", true},
      {"X470", "AM4", "DDR4", 128, "quase", "Ryzen 7 5700X", "Ryzen 5000 precisa da BIOS atualizada antes de trocar",
       true},
      {"X570", "AM4", "DDR4", 128, "sempre", "Ryzen 7 5700X3D", "", true},
      {"A620", "AM5", "DDR5", 96, "sempre", "Ryzen 7 7700", "", true},
      {"X870E", "AM5", "DDR5", 192, "sempre", "Ryzen 7 9800X3D", "", true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto i = tabelaChipsets().find(c.nome);
    ASSERT_NE(i, tabelaChipsets().end());
    const InfoChipset& r = i->second;
    EXPECT_EQ(r.Soquete, c.soquete);
    EXPECT_EQ(r.Memoria, c.memoria);
    EXPECT_EQ(r.MaxGB, c.maxGB);
    EXPECT_EQ(r.M2, c.m2);
    EXPECT_EQ(r.CPUMax, c.cpuMax);
    EXPECT_EQ(r.Obs, c.obs);
    EXPECT_EQ(r.Win11, c.win11);
  }
}

TEST(TabelaChipsets, ChSeparaEmBrancosQuaisquer) {
  auto r = ch("  B650\tB650E \n X670 ", "amd", "AM5", "DDR5", 192, "sempre", "Ryzen 7 9800X3D", "", true);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].Nome, "B650");
  EXPECT_EQ(r[1].Nome, "B650E");
  EXPECT_EQ(r[2].Nome, "X670");
  EXPECT_EQ(r[2].Soquete, "AM5");
  EXPECT_TRUE(ch(" \t ", "amd", "AM5", "DDR5", 0, "", "", "", false).empty());
}

TEST(AcharChipset, Casos) {
  struct Caso {
    std::vector<std::string> textos;
    std::string esperado;  // empty: nothing found
  };
  const std::vector<Caso> casos{
      {{"B450M DS3H"}, "B450"},                     // M is no digit
      {{"b450m-a pro max"}, "B450"},                // any case
      {{"PRIME B550E-PLUS"}, "B550"},               // no B550E row: the E goes
      {{"ROG STRIX B650E-F GAMING WIFI"}, "B650E"}, // B650E has its own row
      {{"X870E"}, "X870E"},
      {{"Z97E"}, "Z97"},
      {{"XB450"}, ""},                              // glued to a letter
      {{"xb450 zb550m"}, ""},                       // lower-case letters count as letters
      {{"9B450"}, ""},                              // glued to a digit
      {{"H3101"}, ""},                              // followed by a digit
      {{"Z1234"}, ""},
      {{"Placa-mãe B365M Pro4"}, "B365"},           // accents before it
      {{"POS-MIH61CF", "POSITIVO MASTER D3200", "Intel(R) H310 Chipset LPC Controller - A303"}, "H310"},
      {{"H81M-K", "OptiPlex Z390", "Intel(R) B360 Chipset LPC Controller"}, "H81"},  // board first
      {{"", "ThinkCentre B75", "Intel(R) H61 Express Chipset"}, "B75"},             // then the model
      {{"H61 B450"}, "H61"},                                                        // left to right
      {{"A55 H310"}, "H310"},          // a code not in the table hides nothing after it
      {{"A88X", "Z68"}, ""},           // codes that are not in the table
      {{}, ""},
      {{"", "", ""}, ""},
  };
  for (const auto& c : casos) {
    std::string lista;
    for (const auto& t : c.textos) lista += "[" + t + "]";
    EXPECT_EQ(nomeAchado(c.textos), c.esperado) << lista;
  }
}

TEST(AcharChipset, TextoEnormeSemCodigo) {
  std::string t(1 << 20, 'B');
  for (std::size_t i = 0; i < t.size(); i += 3) t[i] = '4';
  EXPECT_EQ(nomeAchado({t, "ASUS H510M-E"}), "H510");
}

TEST(DescChipset, Frases) {
  EXPECT_EQ(descChipset(tabelaChipsets().at("H81")),
            "H81 · soquete LGA1150 · DDR3 até 16 GB · não tem encaixe M.2 · aceita até o Core i7-4790");
  EXPECT_EQ(descChipset(tabelaChipsets().at("H610")),
            "H610 · soquete LGA1700 · DDR4 ou DDR5 até 64 GB · tem encaixe M.2 NVMe · aceita até o Core i5-14400");
  EXPECT_EQ(descChipset(tabelaChipsets().at("Z270")),
            "Z270 · soquete LGA1151 · DDR4 até 64 GB · quase sempre tem encaixe M.2 · aceita até o Core i7-7700");
  EXPECT_EQ(descChipset(tabelaChipsets().at("A320")),
            "A320 · soquete AM4 · DDR4 até 32 GB · algumas placas têm encaixe M.2 · aceita até o Ryzen 5 5600");
  InfoChipset estranho = tabelaChipsets().at("H81");
  estranho.M2 = "talvez";
  EXPECT_EQ(descChipset(estranho), "H81 · soquete LGA1150 · DDR3 até 16 GB · aceita até o Core i7-4790");
}

TEST(LinhaChipset, SoComChipset) {
  Ficha f;
  EXPECT_FALSE(linhaChipset(f));
  f.Chipset = std::make_shared<InfoChipset>(tabelaChipsets().at("H81"));
  EXPECT_EQ(linhaChipset(f),
            "  Chipset H81: H81 · soquete LGA1150 · DDR3 até 16 GB · não tem encaixe M.2 · aceita até o Core i7-4790");
}
