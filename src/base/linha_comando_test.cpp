#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/linha_comando.h"

using Lista = std::vector<std::string>;

TEST(LinhaDeComando, CitaSoQuandoPrecisa) {
  EXPECT_EQ(citarArgumento("-auto"), "-auto");
  EXPECT_EQ(citarArgumento(R"(C:\Pasta\sem\espaco\)"), R"(C:\Pasta\sem\espaco\)");
  EXPECT_EQ(citarArgumento(""), R"("")");
  EXPECT_EQ(citarArgumento("HISTÓRICO DE ATENDIMENTOS"), R"("HISTÓRICO DE ATENDIMENTOS")");
  // A trailing backslash would escape the closing quote unless doubled.
  EXPECT_EQ(citarArgumento(R"(C:\Meus Arquivos\)"), R"("C:\Meus Arquivos\\")");
  // Backslashes before a quote are doubled, the quote escaped; others stay.
  EXPECT_EQ(citarArgumento(R"(a\"b)"), R"("a\\\"b")");
  EXPECT_EQ(citarArgumento(R"(a\b c)"), R"("a\b c")");
  EXPECT_EQ(juntarArgumentos({"-pasta", R"(D:\OS 12\)", "-elevado"}), R"(-pasta "D:\OS 12\\" -elevado)");
}

TEST(LinhaDeComando, DivideComoOWindows) {
  struct Caso {
    const char* linha;
    Lista args;
  };
  // Known readings of CommandLineToArgvW.
  const Caso casos[] = {
      {R"("abc" d e)", {"abc", "d", "e"}},
      {R"(a\\b d"e f"g h)", {R"(a\\b)", "de fg", "h"}},
      {R"(a\\\"b c d)", {R"(a\"b)", "c", "d"}},
      {R"(a\\\\"b c" d e)", {R"(a\\b c)", "d", "e"}},
      {R"(a"b"" c d)", {R"(ab")", "c", "d"}},
      {R"("a b"""c d)", {R"(a b"c d)"}},
      {"", {}},
      {" \t  ", {}},
      {R"("" x "")", {"", "x", ""}},
      {"  um\t dois  ", {"um", "dois"}},
      {R"("sem fim)", {"sem fim"}},
      {R"(C:\Program Files\x)", {R"(C:\Program)", R"(Files\x)"}},
  };
  for (const auto& c : casos) EXPECT_EQ(dividirLinhaDeComando(c.linha), c.args) << c.linha;
}

TEST(LinhaDeComando, IdaEVoltaComTextosHostis) {
  const Lista hostis = {
      "", " ", "\t", "\"", "\"\"", "\"\"\"", "\\", "\\\\", "\\\"", "a\\", "a\\\\", "a b\\", "a b\\\\",
      "\\\"\\\"", "fim com \\\"", "\" aspas no começo", "meio\"de\"texto", "-maquina=C:\\x y\\",
      R"(C:\Users\Técnico\AppData\Local\Temp\)", "linha\nquebrada", "ç ã 🔥", "a\"\"\"b", "\\\\servidor\\pasta",
      "   ", "x\"", "\"x", "\\\\\"\\\\",
  };
  // One argument at a time, and all of them in one line.
  for (const auto& a : hostis) EXPECT_EQ(dividirLinhaDeComando(citarArgumento(a)), Lista{a}) << a;
  EXPECT_EQ(dividirLinhaDeComando(juntarArgumentos(hostis)), hostis);
  // Every pair, so that what ends one argument cannot leak into the next.
  for (const auto& a : hostis)
    for (const auto& b : hostis) {
      Lista par = {a, b};
      EXPECT_EQ(dividirLinhaDeComando(juntarArgumentos(par)), par) << a << " | " << b;
    }
}
