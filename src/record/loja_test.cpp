/*
 * Checks the logo search, the site link and the digit filter against fixed inputs and exact
 * outputs. The logo test works on real files in a temporary folder and builds up its state step by
 * step, so its checks depend on their order. The other two are independent of files and of each
 * other.
 */
#include "record/loja.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/arquivos.h"
#include "base/teste/pasta_temporaria.h"

namespace {

// A program folder of its own.
class LogoDaLoja : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so a test starts with a folder of its own.
  PastaTemporaria p{"zr-logo-"};

  std::string pasta() const { return textoDoCaminho(p); }
  static void gravar(const fs::path& arquivo, const std::string& conteudo) {
    // The temporary stream closes at the end of this statement, so the file is complete before
    // logoDaLoja reads it. Writing to an existing name replaces its content.
    std::ofstream(arquivo, std::ios::binary) << conteudo;
  }
};

}  // namespace

TEST_F(LogoDaLoja, PrimeiroArquivoQueServe) {
  EXPECT_EQ(logoDaLoja(pasta()), "");
  // Empty and too large are skipped, in the documented order.
  gravar(p / "logo.png", "");
  gravar(p / "logo.jpg", std::string(4u << 20, 'x'));
  // With the png empty and the jpg at 4 MiB, this is the first file that qualifies; its two bytes
  // encode to three characters and one "=".
  gravar(p / "logo.webp", "ab");
  EXPECT_EQ(logoDaLoja(pasta()), "data:image/webp;base64,YWI=");
  // The webp file is still there, so this shows that logo.jpeg comes before it in the search.
  gravar(p / "logo.jpeg", "a");
  EXPECT_EQ(logoDaLoja(pasta()), "data:image/jpeg;base64,YQ==");
  gravar(p / "logo.jpg", std::string(3u << 20, '\xff'));  // exactly 3 MiB is allowed
  auto r = logoDaLoja(pasta());
  EXPECT_TRUE(r.starts_with("data:image/jpeg;base64,////")) << r.substr(0, 40);
  // 3,145,728 bytes divide evenly by three, giving 4,194,304 characters and no padding.
  EXPECT_EQ(r.size(), std::string("data:image/jpeg;base64,").size() + (3u << 20) / 3 * 4);
  gravar(p / "logo.png", "abc\x01");
  EXPECT_EQ(logoDaLoja(pasta()), "data:image/png;base64,YWJjAQ==");
  // The svg name is tried last, so the others must go before it can be chosen.
  for (const char* n : {"logo.png", "logo.jpg", "logo.jpeg", "logo.webp"}) fs::remove(p / n);
  gravar(p / "logo.svg", "<svg/>");
  EXPECT_EQ(logoDaLoja(pasta()), "data:image/svg+xml;base64,PHN2Zy8+");
}

TEST(SiteDaLoja, Casos) {
  struct Caso {
    const char* entrada;
    const char* link;
    const char* texto;
  };
  const Caso casos[] = {
      {"www.loja.com.br/", "https://www.loja.com.br", "www.loja.com.br"},
      {"  loja.com.br///  ", "https://loja.com.br", "loja.com.br"},
      {"HTTP://Loja.com.br", "http://Loja.com.br", "Loja.com.br"},
      {"Https://loja.com.br/contato?x=1", "https://loja.com.br/contato?x=1", "loja.com.br/contato?x=1"},
      {"https://http://loja.com", "https://loja.com", "loja.com"},
      {"localhost", "", ""},
      {".loja.com", "", ""},
      {"loja.com.", "", ""},
      {"https:///caminho.com", "", ""},
      {"", "", ""},
      {"   ", "", ""},
      // Hostile texts never become a link that runs or breaks out of its attribute.
      {"javascript:alert(1)", "", ""},
      {"javascript:alert(document.cookie)//x", "https://javascript:alert(document.cookie)//x",
       "javascript:alert(document.cookie)//x"},
      {"\"><script>alert(1)</script>", "", ""},
      {"loja.com\" onclick=\"x", "", ""},
      {"loja.com'x", "", ""},
      {"loja.com\tx", "", ""},
      {"loja.com\nx", "", ""},
      {"loja.com\xC2\xA0x", "", ""},
      {"data:text/html;base64,PHNjcmlwdD4=", "", ""},
  };
  for (const auto& c : casos) {
    auto r = siteDaLoja(c.entrada);
    EXPECT_EQ(r.link, c.link) << c.entrada;
    EXPECT_EQ(r.texto, c.texto) << c.entrada;
    // Holds for each row whatever its expected values say: a link is either empty or starts with
    // one of the two web schemes.
    EXPECT_TRUE(r.link.empty() || r.link.starts_with("https://") || r.link.starts_with("http://")) << c.entrada;
  }
}

TEST(SoDigitos, Casos) {
  EXPECT_EQ(soDigitos("(21) 99999-0000"), "21999990000");
  // The expected text is split to set the extension's digit apart; the compiler joins both pieces
  // into one string.
  EXPECT_EQ(soDigitos("+55 (21) 3333-0000 ramal 2"), "552133330000" "2");
  EXPECT_EQ(soDigitos("sem número"), "");
  // Digits of other scripts (Arabic-Indic, full width) are dropped.
  EXPECT_EQ(soDigitos("\xD9\xA1\xD9\xA2" "3\xEF\xBC\x94"), "3");
}
