#include "base/json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

TEST(Json, TextoEscapaMenorMaiorEComercialSoDentroDeTextos) {
  ordered_json j = ordered_json::object();
  j["a<b>"] = "<script>alert('x & y')</script>";
  j["n"] = 1;
  std::string s = jsonTexto(j, -1);
  EXPECT_EQ(s, R"({"a\u003cb\u003e":"\u003cscript\u003ealert('x \u0026 y')\u003c/script\u003e","n":1})");
  // What was escaped reads back as the same text.
  auto lido = jsonLer(s);
  ASSERT_TRUE(lido);
  EXPECT_EQ(*lido, j);
}

TEST(Json, TextoIndentadoEUTF8Quebrado) {
  ordered_json j = ordered_json::object();
  j["nome"] = "Memória";
  j["lista"] = ordered_json::array({1, 2});
  EXPECT_EQ(jsonTexto(j, 2), "{\n  \"nome\": \"Memória\",\n  \"lista\": [\n    1,\n    2\n  ]\n}");
  // A name from a damaged source must not make the whole file fail.
  j["nome"] = "a\xff" "b";
  EXPECT_EQ(jsonTexto(j, -1), "{\"nome\":\"a\xEF\xBF\xBD" "b\",\"lista\":[1,2]}");
}

TEST(Json, LerDaErroClaroSemQuebrar) {
  struct Caso {
    std::string texto;
    std::string erro;
  };
  const Caso casos[] = {
      {"", "texto vazio, sem JSON"},
      {" \r\n\t", "texto vazio, sem JSON"},
      {"\xEF\xBB\xBF", "texto vazio, sem JSON"},
      {"{\"a\": [1, 2", "JSON incompleto: o texto acaba no meio"},
      {"{\n  \"a\": 1,\n  \"b\": x\n}", "JSON inválido na linha 3, coluna 8"},
      {"{\"ç\": ?}", "JSON inválido na linha 1, coluna 7"},  // columns count characters
      {"{} {}", "JSON inválido na linha 1, coluna 4"},
      {std::string(100000, '['), "JSON com níveis demais (mais de 512)"},
  };
  for (const auto& c : casos) {
    auto r = jsonLer(c.texto);
    ASSERT_FALSE(r) << c.texto.substr(0, 40);
    EXPECT_EQ(r.error().mensagem, c.erro) << c.texto.substr(0, 40);
  }
  // Brackets inside texts do not count as nesting.
  EXPECT_TRUE(jsonLer("{\"a\": \"" + std::string(2000, '[') + "\\\"[\"}"));
  EXPECT_TRUE(jsonLer(std::string(512, '[') + std::string(512, ']')));
  // A file saved by Notepad starts with a byte-order mark.
  auto bom = jsonLer("\xEF\xBB\xBF{\"nome\": \"Loja\"}");
  ASSERT_TRUE(bom);
  EXPECT_EQ((*bom)["nome"], "Loja");
}

TEST(Json, CamposLenientes) {
  auto j = *jsonLer(R"({
    "texto": "olá", "num": 7, "negativo": -3, "inteiroReal": 12.0, "quebrado": 12.5,
    "enorme": 18446744073709551615, "maximo": 9223372036854775807, "gigante": 1e300,
    "verdade": true, "tempo": "2026-03-07T09:05:00.5-03:00", "tempoRuim": "ontem",
    "lista": ["a", 1, "b", null], "nula": null, "vazia": [], "reais": [1, "x", 2.5],
    "mapa": {"0": 3, "12": 1, "x": 5, "3": "três", "-1": 2, "": 1, " 4": 1},
    "percentil": {"cpu1": 50.5, "geral": "x"}
  })");

  std::string s = "antes";
  EXPECT_TRUE(jsonCampo(j, "texto", s));
  EXPECT_EQ(s, "olá");
  EXPECT_FALSE(jsonCampo(j, "num", s));
  EXPECT_FALSE(jsonCampo(j, "falta", s));
  EXPECT_EQ(s, "olá");

  struct CasoInteiro {
    const char* chave;
    bool lido;
    int64_t valor;
  };
  const CasoInteiro inteiros[] = {
      {"num", true, 7},         {"negativo", true, -3},  {"inteiroReal", true, 12},
      {"quebrado", false, -99}, {"enorme", false, -99},  {"maximo", true, INT64_MAX},
      {"gigante", false, -99},  {"texto", false, -99},   {"verdade", false, -99},
      {"nula", false, -99},
  };
  for (const auto& c : inteiros) {
    int64_t n = -99;
    EXPECT_EQ(jsonCampo(j, c.chave, n), c.lido) << c.chave;
    EXPECT_EQ(n, c.valor) << c.chave;
  }

  double d = -1;
  EXPECT_TRUE(jsonCampo(j, "num", d));
  EXPECT_EQ(d, 7.0);
  EXPECT_TRUE(jsonCampo(j, "quebrado", d));
  EXPECT_EQ(d, 12.5);
  EXPECT_FALSE(jsonCampo(j, "texto", d));
  EXPECT_EQ(d, 12.5);

  bool b = false;
  EXPECT_FALSE(jsonCampo(j, "num", b));
  EXPECT_TRUE(jsonCampo(j, "verdade", b));
  EXPECT_TRUE(b);

  Tempo t;
  EXPECT_FALSE(jsonCampo(j, "tempoRuim", t));
  EXPECT_TRUE(t.ehZero());
  EXPECT_TRUE(jsonCampo(j, "tempo", t));
  EXPECT_EQ(t, *Tempo::deRFC3339("2026-03-07T12:05:00.5Z"));

  std::vector<std::string> lista{"velho"};
  EXPECT_TRUE(jsonCampo(j, "lista", lista));
  EXPECT_EQ(lista, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(jsonCampo(j, "nula", lista));
  EXPECT_TRUE(lista.empty());
  lista = {"velho"};
  EXPECT_TRUE(jsonCampo(j, "vazia", lista));
  EXPECT_TRUE(lista.empty());
  lista = {"velho"};
  EXPECT_FALSE(jsonCampo(j, "texto", lista));
  EXPECT_EQ(lista, std::vector<std::string>{"velho"});

  std::vector<double> reais;
  EXPECT_TRUE(jsonCampo(j, "reais", reais));
  EXPECT_EQ(reais, (std::vector<double>{1, 2.5}));

  std::map<int64_t, int64_t> mapa;
  EXPECT_TRUE(jsonCampo(j, "mapa", mapa));
  EXPECT_EQ(mapa, (std::map<int64_t, int64_t>{{-1, 2}, {0, 3}, {12, 1}}));
  std::map<std::string, double> percentil;
  EXPECT_TRUE(jsonCampo(j, "percentil", percentil));
  EXPECT_EQ(percentil, (std::map<std::string, double>{{"cpu1", 50.5}}));

  // Not an object at all: nothing is read.
  EXPECT_FALSE(jsonCampo(ordered_json::array({1}), "0", d));
  EXPECT_EQ(jsonMembro(ordered_json("x"), "x"), nullptr);
}

TEST(Json, EscritaDeTemposEListas) {
  ordered_json j = ordered_json::object();
  j["zero"] = Tempo();
  j["vazia"] = jsonTextos({});
  j["textos"] = jsonTextos({"a", "b"});
  j["nulo"] = jsonNuloSeVazio(ordered_json::array());
  j["cheio"] = jsonNuloSeVazio(ordered_json::array({1}));
  EXPECT_EQ(jsonTexto(j, -1),
            R"({"zero":"0001-01-01T00:00:00Z","vazia":null,"textos":["a","b"],"nulo":null,"cheio":[1]})");

  int vistos = 0;
  auto l = *jsonLer(R"({"itens": [{"a": 1}, 2, {"a": 3}], "nada": null, "objeto": {"a": 1}})");
  jsonCadaItem(l, "itens", [&](const ordered_json&) { ++vistos; });
  jsonCadaItem(l, "nada", [&](const ordered_json&) { ++vistos; });
  jsonCadaItem(l, "objeto", [&](const ordered_json&) { ++vistos; });
  jsonCadaItem(l, "falta", [&](const ordered_json&) { ++vistos; });
  EXPECT_EQ(vistos, 3);
}
