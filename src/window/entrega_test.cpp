#include "window/entrega.h"

#include <gtest/gtest.h>

#include <random>

#include "base/arquivos.h"
#include "base/teste/pasta_temporaria.h"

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
  PastaTemporaria tmp("entrega-");
  const fs::path& pasta = tmp.caminho();
  auto nome = arquivoDeEntrega(textoDoCaminho(pasta));
  ASSERT_TRUE(nome) << nome.error().mensagem;
  const std::string p = *nome;
  // A name nobody can guess ahead: 16 hex digits of the secret source.
  const std::string arq = textoDoCaminho(caminho(p).filename());
  ASSERT_EQ(arq.size(), std::string("vurnac-.url").size() + 16) << arq;
  EXPECT_TRUE(arq.starts_with("vurnac-") && arq.ends_with(".url")) << arq;
  EXPECT_EQ(arq.substr(7, 16).find_first_not_of("0123456789abcdef"), std::string::npos) << arq;
  EXPECT_NE(arquivoDeEntrega(textoDoCaminho(pasta)).value_or(""), p);
  auto travada = [](unsigned char* d, std::size_t n) -> Falha {
    std::fill(d, d + n, 0xff);
    return {};
  };
  EXPECT_FALSE(arquivoDeEntrega(textoDoCaminho(pasta), travada));
  EXPECT_EQ(caminho(p).parent_path(), pasta);
  const std::string end = "http://127.0.0.1:4000/0123456789abcdef01234567/";
  ASSERT_TRUE(gravarEntrega(p, "http://127.0.0.1:1/velho000000000000000000/"));
  ASSERT_TRUE(gravarEntrega(p, end));
  auto lido = lerArquivo(caminho(p));
  ASSERT_TRUE(lido);
  EXPECT_EQ(enderecoDeEntrega(*lido), end);
  fs::remove_all(pasta);
}
