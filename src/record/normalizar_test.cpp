/*
 * Pins down the text normalisers with tables of inputs and exact results, then the soldered-memory
 * rule and the date parser. The tables hold near misses next to the matches, since the code works
 * by prefixes, endings and words found inside a text. A failing table row prints its input. The
 * leitura functions are not exercised here.
 */
#include "record/normalizar.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(Normalizar, Limpar) {
  const std::vector<std::pair<std::string, std::string>> casos{
      {"  Intel(R)  Core(TM) i5-8250U CPU @ 1.60GHz  ", "Intel Core i5-8250U CPU @ 1.60GHz"},
      {"AMD Ryzen(tm) 5\t3500U with Radeon(r) Vega", "AMD Ryzen 5 3500U with Radeon Vega"},
      {"(R)(TM)", ""},
      {"Realtek (Tm) RTL8821CE", "Realtek (Tm) RTL8821CE"},  // only the four exact marks
      {"", ""},
  };
  for (const auto& [entrada, esperado] : casos) EXPECT_EQ(limpar(entrada), esperado) << entrada;
}

// Rows fall in three groups: makers found in the table, placeholders that give an empty name, and
// unknown makers that only lose their company endings. "Foxconn International Inc." loses " Inc."
// first and " International" after it, while "Daten Ltda. Ltda." keeps one ending because the list
// is walked once.
TEST(Normalizar, NomeFabricante) {
  const std::vector<std::pair<std::string, std::string>> casos{
      {"Hewlett-Packard", "HP"},
      {"HP", "HP"},
      {" hp ", "HP"},
      {"HP Inc.", "HP"},
      {"ASUSTeK COMPUTER INC.", "ASUS"},
      {"ASUS", "ASUS"},
      {"Micro-Star International Co., Ltd.", "MSI"},
      {"Dell Inc.", "Dell"},
      {"LENOVO", "Lenovo"},
      {"Positivo Tecnologia SA", "Positivo"},
      {"Grupo Multilaser", "Multilaser"},           // a blank before the key
      {"LG Electronics", "LG"},
      {"Intel Corporation", "Intel"},
      {"HPE", "HPE"},                                // neither "hp" nor "hp "
      {"To Be Filled By O.E.M.", ""},
      {"System manufacturer", ""},
      {"Default string", ""},
      {"", ""},
      {"Shenzhen Xunlong Technology Co., Ltd.", "Shenzhen Xunlong"},
      {"Foxconn International Inc.", "Foxconn"},
      {"Quanta Computer Inc", "Quanta"},
      {"Wistron Corporation", "Wistron"},
      {"Clevo Co.", "Clevo"},
      {"Fabrica Ltda", "Fabrica"},
      {"Daten Ltda. Ltda.", "Daten Ltda."},          // each ending once
      {"ACME inc.", "ACME inc."},                    // letter case must match
  };
  for (const auto& [entrada, esperado] : casos) EXPECT_EQ(nomeFabricante(entrada), esperado) << entrada;
}

TEST(Normalizar, ModeloGenerico) {
  // "xOeMx" shows that a placeholder word counts anywhere in the text and in any letter case.
  for (const char* s : {"", "   ", "To Be Filled By O.E.M.", "System Product Name", "Default string",
                        "Not Applicable", "Type1ProductConfigId", "OEM", "xOeMx", "SYSTEM MANUFACTURER"})
    EXPECT_TRUE(modeloGenerico(s)) << s;
  // "Phoenix" comes close to "oem" without containing it.
  for (const char* s : {"Latitude 3420", "ThinkPad E14", "20TA0053BR", "Phoenix"})
    EXPECT_FALSE(modeloGenerico(s)) << s;
}

// Covers both ways to refuse a serial: a known placeholder phrase, or nothing but zeros, blanks,
// dots and hyphens. The first row also shows that a good serial comes back trimmed.
TEST(Normalizar, SerieValida) {
  const std::vector<std::pair<std::string, std::string>> casos{
      {"  5CD1234XYZ ", "5CD1234XYZ"},
      {"0000-0000", ""},
      {"00.00 00", ""},
      {"   ", ""},
      {"Default string", ""},
      {"To be filled by O.E.M.", ""},
      {"System Serial Number", ""},
      {"None", ""},
      {"0123456789", ""},
      {"Not Specified", ""},
      {"N/A", ""},
      {"1000-0000", "1000-0000"},
  };
  for (const auto& [entrada, esperado] : casos) EXPECT_EQ(serieValida(entrada), esperado) << entrada;
}

TEST(Normalizar, MemoriaSoldada) {
  // Form factor 12 and the label "DIMM 0" do not indicate soldering, so only the type decides in
  // these two checks.
  EXPECT_TRUE(memoriaSoldada("LPDDR4", 12, "DIMM 0"));
  EXPECT_FALSE(memoriaSoldada("lpddr4", 12, "DIMM 0"));
  // Plain DDR4 and an empty label leave the form factor as the only reason for a true result.
  for (int f : {6, 9, 14, 21, 22, 23}) EXPECT_TRUE(memoriaSoldada("DDR4", f, "")) << f;
  for (int f : {0, 8, 12, 13}) EXPECT_FALSE(memoriaSoldada("DDR4", f, "ChannelA-DIMM0")) << f;
  // Form factor 12 is not among the soldered ones, so here the label alone decides, whatever its
  // letter case.
  for (const char* s : {"OnBoard Memory", "On Board", "Soldered DIMM", "BGA-1"})
    EXPECT_TRUE(memoriaSoldada("DDR4", 12, s)) << s;
}

TEST(Normalizar, DataCIM) {
  auto t = dataCIM("20240315093005.123456-180");
  // An ASSERT, because the comparisons below mean nothing if the text was not read; it ends the
  // test at once.
  ASSERT_FALSE(t.ehZero());
  // The fraction and the offset are ignored: the digits are local wall-clock time.
  EXPECT_EQ(t, *Tempo::local({2024, 3, 15, 9, 30, 5, 0}));
  // Reads the fields back through local time, so the result does not depend on the time zone of
  // the machine running the test.
  auto c = t.emLocal().campos();
  EXPECT_EQ((std::vector<int>{c.ano, c.mes, c.dia, c.hora, c.minuto, c.segundo}),
            (std::vector<int>{2024, 3, 15, 9, 30, 5}));
  EXPECT_EQ(dataCIM("20240315093005"), t);  // 14 characters are enough

  // In order: empty, 13 digits, month 13, 30 February, all zeros, a letter in the seconds, a blank
  // in the hour, and hour 24. The length check stops the first two, the digit check stops the
  // letter and the blank, and the rest fail when the date is built.
  for (const char* s : {"", "2024031509300", "20241315093005.000000+000", "20240230000000.000000+000",
                        "00000000000000.000000+000", "2024031509300x.000000+000", "20240315 93005.000000+000",
                        "20240315240000.000000+000"})
    EXPECT_TRUE(dataCIM(s).ehZero()) << s;
}

}  // namespace
