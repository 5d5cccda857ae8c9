#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <tuple>

#include "base/excecao.h"
#include "base/formato.h"
#include "base/tempo.h"
#include "base/texto.h"

TEST(Texto, UTF16IdaEVolta) {
  std::string s = "Memória 🔥 ×";
  auto w = texto::paraUTF16(s);
  EXPECT_EQ(w.size(), 12u);  // the emoji takes a surrogate pair
  EXPECT_EQ(texto::deUTF16(w), s);
  // Broken input never throws: invalid bytes and lone surrogates become U+FFFD.
  EXPECT_EQ(texto::deUTF16(texto::paraUTF16("a\xff" "b")), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(texto::deUTF16(std::u16string{u'x', char16_t(0xD800)}), "x\xEF\xBF\xBD");
  EXPECT_EQ(texto::deUTF16(texto::paraUTF16("\xE2\x82")), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Texto, CaracteresEAlinhamento) {
  EXPECT_EQ(texto::caracteres("Memória"), 7u);
  EXPECT_EQ(texto::primeiros("ãéíõú", 3), "ãéí");
  EXPECT_EQ(texto::alinharEsquerda("Memória", 9), "Memória  ");
  EXPECT_EQ(texto::alinharDireita("7", 2), " 7");
  EXPECT_EQ(texto::aparar("\t  olá \r\n"), "olá");
  EXPECT_EQ(texto::aparar("\xC2\xA0x\xC2\xA0"), "x");
  EXPECT_EQ(texto::maiusculas("histórico de atendimentos"), "HISTÓRICO DE ATENDIMENTOS");
  EXPECT_EQ(texto::minusculas("ÁRVORE Ç"), "árvore ç");
  EXPECT_EQ(texto::campos("  a \t b  c "), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(texto::dividir("a,,b", ","), (std::vector<std::string>{"a", "", "b"}));
}

// Only A-Z and a-z change: Latin-1 letters and stray bytes stay, byte for byte.
TEST(Texto, CaixaSoDoASCII) {
  EXPECT_EQ(texto::minusculasASCII("HKU\\ÁRVORE\xff.EXE"), "hku\\Árvore\xff.exe");
  EXPECT_EQ(texto::maiusculasASCII("b760m ção\xc3"), "B760M çãO\xc3");
  EXPECT_TRUE(texto::igualSemCaixa("Pred Fail", "pred FAIL"));
  EXPECT_FALSE(texto::igualSemCaixa("ÁRVORE", "árvore"));
  EXPECT_FALSE(texto::igualSemCaixa("Error", "Errors"));
  EXPECT_TRUE(texto::comecaSemCaixa("HTTPS://loja.com.br", "https://"));
  EXPECT_TRUE(texto::comecaSemCaixa("hklm", "HKLM"));
  EXPECT_FALSE(texto::comecaSemCaixa("HK", "hku"));
  EXPECT_FALSE(texto::comecaSemCaixa("ÉLECTRON.app", "électron"));
}

TEST(Excecao, TextoDoQueFoiLancado) {
  EXPECT_EQ(textoDaExcecao(std::make_exception_ptr(std::out_of_range("índice fora do limite"))), "índice fora do limite");
  EXPECT_EQ(textoDaExcecao(std::make_exception_ptr(42)), "exceção desconhecida");
}

TEST(Formato, PercentVELarguraEmCaracteres) {
  EXPECT_EQ(formatar("Não li X: %v", Erro("acesso negado")), "Não li X: acesso negado");
  EXPECT_EQ(formatar("%v e %v", 3, std::string("três")), "3 e três");
  EXPECT_EQ(formatar("  %-34s ", "Memória"), "  Memória" + std::string(27, ' ') + " ");
  EXPECT_EQ(formatar("100%% %d", 5), "100% 5");
  EXPECT_EQ(formatar("%2d.", 7), " 7.");
  EXPECT_EQ(formatar("sem valores"), "sem valores");
}

TEST(Formato, CadaTipoDeValorNaSuaForma) {
  struct Caso {
    std::string obtido, esperado;
  } casos[] = {
      {formatar("%v|%s|%.1f|%5.2f", 2.5, 0.1, 2.25, 3.14159), "2.5|0.1|2.2| 3.14"},
      {formatar("%v", 0.1f), "0.1"},
      {formatar("%v %s %d", true, false, true), "true false 1"},
      {formatar("%v%c", 'a', 'b'), "ab"},
      {formatar("%x %X %08x", 255u, 0xABCDu, 0x1234u), "ff ABCD 00001234"},
      {formatar("%v %d", std::uint64_t{18446744073709551615u}, std::int64_t{-9000000000}), "18446744073709551615 -9000000000"},
      {formatar("%v %d", short{-3}, static_cast<unsigned char>(200)), "-3 200"},
      {formatar("%s/%v", std::string_view("vista"), "literal"), "vista/literal"},
      // A format that does not fit its values shows the text as it stands.
      {formatar("%d", std::string("x")), "%d"},
  };
  for (const auto& c : casos) EXPECT_EQ(c.obtido, c.esperado);
}

TEST(Formato, MinutosESegundos) {
  EXPECT_EQ(mmss(0), "0:00");
  EXPECT_EQ(mmss(59.4), "0:59");
  EXPECT_EQ(mmss(59.5), "1:00");
  EXPECT_EQ(mmss(725), "12:05");
  EXPECT_EQ(mmss(-3), "0:00");
  EXPECT_EQ(mmss(std::numeric_limits<double>::quiet_NaN()), "0:00");
}

TEST(Tempo, HoraLocalDoComputador) {
  // Whatever the zone of the machine running the test, wall-clock fields go
  // in and come out unchanged, and the offset is the zone's own.
  auto t = Tempo::local({2026, 3, 7, 9, 5, 0, 0});
  ASSERT_TRUE(t);
  auto c = t->campos();
  EXPECT_EQ(std::make_tuple(c.ano, c.mes, c.dia, c.hora, c.minuto), std::make_tuple(2026, 3, 7, 9, 5));
  EXPECT_EQ(t->deslocamento(), deslocamentoLocal(std::chrono::floor<std::chrono::seconds>(t->utc())));
  EXPECT_EQ(t->aaaammddHHhMM(), "2026-03-07 09h05");
  EXPECT_EQ(t->ddmmaaaaHHMM(), "07/03/2026 09:05");
  EXPECT_EQ(t->rfc3339().substr(0, 19), "2026-03-07T09:05:00");
  EXPECT_FALSE(Tempo::local({2026, 2, 30, 0, 0, 0, 0}));
  EXPECT_FALSE(Tempo::local({2026, 13, 1, 0, 0, 0, 0}));
  EXPECT_FALSE(Tempo::local({2026, 1, 1, 24, 0, 0, 0}));
  auto sp = Tempo::deRFC3339("2026-03-07T09:05:00-03:00");
  ASSERT_TRUE(sp);
  EXPECT_EQ(sp->aaaammddHHhMM(), "2026-03-07 09h05");
  EXPECT_EQ(sp->unixSegundos(), 1772885100);
}

TEST(Tempo, RFC3339IdaEVolta) {
  EXPECT_EQ(Tempo().rfc3339(), "0001-01-01T00:00:00Z");
  auto z = Tempo::deRFC3339("0001-01-01T00:00:00Z");
  ASSERT_TRUE(z);
  EXPECT_TRUE(z->ehZero());
  for (const char* s : {"2026-03-07T09:05:00.5-03:00", "2025-12-31T23:59:59Z",
                        "2024-02-29T12:00:00.123456789+05:30"}) {
    auto t = Tempo::deRFC3339(s);
    ASSERT_TRUE(t) << s;
    EXPECT_EQ(t->rfc3339(), s);
  }
  auto t = Tempo::deRFC3339("2026-03-07T09:05:00.500-03:00");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->rfc3339(), "2026-03-07T09:05:00.5-03:00");
  for (const char* s : {"", "2026-03-07", "2026-03-07T09:05:00", "2026-02-30T00:00:00Z", "xxxx-03-07T09:05:00Z",
                        "2026-03-07T09:05:00+0300",
                        // outside what 64-bit nanoseconds hold (a damaged file, an event dated 1450)
                        "1450-02-01T02:10:00Z", "2300-01-01T00:00:00Z"})
    EXPECT_FALSE(Tempo::deRFC3339(s)) << s;
}

#include "base/base64.h"

TEST(Base64, VetoresDaRFC4648) {
  const std::pair<const char*, const char*> casos[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                                       {"foobar", "Zm9vYmFy"}};
  for (auto [entrada, saida] : casos) {
    EXPECT_EQ(base64(entrada), saida) << entrada;
    EXPECT_EQ(deBase64(saida), std::string(entrada)) << saida;
    std::string semSinal(saida);
    while (!semSinal.empty() && semSinal.back() == '=') semSinal.pop_back();
    EXPECT_EQ(base64url(entrada), semSinal);
    EXPECT_EQ(deBase64url(semSinal), std::string(entrada)) << semSinal;
  }
  EXPECT_EQ(base64(std::string("\xff\x00\xfe", 3)), "/wD+");
  EXPECT_EQ(base64url(std::string("\xff\x00\xfe", 3)), "_wD-");
  EXPECT_EQ(deBase64url("_wD-"), std::string("\xff\x00\xfe", 3));
}

TEST(Base64, RecusaTextoMalFormado) {
  // Padding in the URL form, the other alphabet, a lone last character, blanks.
  for (const char* t : {"Zg==", "/wD+", "Zm9vY", "Zm9 v", "Zg=\n"}) EXPECT_FALSE(deBase64url(t)) << t;
  for (const char* t : {"Zg", "Zg=", "Z===", "_wD-", "Zm9v\n", "Zg==Zg=="}) EXPECT_FALSE(deBase64(t)) << t;
}
