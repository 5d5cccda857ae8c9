#include "window/entrega.h"

#include <gtest/gtest.h>

#include <random>

#include "base/arquivos.h"

TEST(Entrega, SoAceitaOEnderecoDaJanela) {
  const std::string tok = "0123456789abcdef01234567";
  struct Caso {
    std::string conteudo;
    std::optional<std::string> esperado;
  };
  std::vector<Caso> casos = {
      {"http://127.0.0.1:51234/" + tok + "/", "http://127.0.0.1:51234/" + tok + "/"},
      {"  http://127.0.0.1:1/" + tok + "/\r\n", "http://127.0.0.1:1/" + tok + "/"},
      {"http://127.0.0.1:65535/" + tok + "/", "http://127.0.0.1:65535/" + tok + "/"},
      {"http://127.0.0.1:65536/" + tok + "/", std::nullopt},
      {"http://127.0.0.1:0/" + tok + "/", std::nullopt},
      {"http://127.0.0.1:080/" + tok + "/", std::nullopt},
      {"http://127.0.0.1:/" + tok + "/", std::nullopt},
      {"http://127.0.0.1:80/" + tok, std::nullopt},
      {"http://127.0.0.1:80/" + tok + "/x", std::nullopt},
      {"http://127.0.0.1:80/0123456789ABCDEF01234567/", std::nullopt},
      {"http://127.0.0.1:80/" + tok.substr(1) + "/", std::nullopt},
      {"https://127.0.0.1:80/" + tok + "/", std::nullopt},
      {"http://localhost:80/" + tok + "/", std::nullopt},
      {"http://127.0.0.1.evil.example:80/" + tok + "/", std::nullopt},
      {"http://127.0.0.1:80@evil.example/" + tok + "/", std::nullopt},
      {"file:///C:/Windows/System32/calc.exe", std::nullopt},
      {"http://127.0.0.1:80/" + tok + "/\nhttp://evil/", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(enderecoDeEntrega(c.conteudo), c.esperado) << c.conteudo;
}

TEST(Entrega, ArquivoNaPastaTemporaria) {
  std::random_device rd;
  auto pasta = fs::temp_directory_path() / ("entrega-" + std::to_string(rd()));
  fs::create_directories(pasta);
  const std::string p = arquivoDeEntrega(textoDoCaminho(pasta), 1766000000123456789);
  EXPECT_EQ(caminho(p).filename(), caminho("vurnac-1766000000123456789.url"));
  EXPECT_EQ(caminho(p).parent_path(), pasta);
  const std::string end = "http://127.0.0.1:4000/0123456789abcdef01234567/";
  ASSERT_TRUE(gravarEntrega(p, "http://127.0.0.1:1/velho000000000000000000/"));
  ASSERT_TRUE(gravarEntrega(p, end));
  auto lido = lerArquivo(caminho(p));
  ASSERT_TRUE(lido);
  EXPECT_EQ(enderecoDeEntrega(*lido), end);
  fs::remove_all(pasta);
}
