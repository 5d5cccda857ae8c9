#include "base/disco.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <random>
#include <thread>
#include <vector>

#include "base/arquivos.h"
#include "base/teste/pasta_temporaria.h"

namespace {

class PastaDisco : public ::testing::Test {
 protected:
  std::vector<std::string> nomes() const {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(pasta)) r.push_back(textoDoCaminho(e.path().filename()));
    std::sort(r.begin(), r.end());
    return r;
  }
  PastaTemporaria pasta{"zr-disco-", "-ção"};
};

}  // namespace

TEST_F(PastaDisco, GravarNoDiscoSoCriaArquivoNovo) {
  const fs::path p = pasta / caminho("loja.json");
  std::string grande(3u << 20, 'x');
  grande[12345] = '\0';
  ASSERT_TRUE(gravarArquivoNoDisco(p, grande));
  EXPECT_EQ(*lerArquivo(p), grande);
  // An existing file is never written into, and stays as it was.
  auto f = gravarArquivoNoDisco(p, "outro");
  ASSERT_FALSE(f);
  EXPECT_EQ(f.error().codigoSistema, EEXIST);
  EXPECT_EQ(*lerArquivo(p), grande);
  EXPECT_FALSE(gravarArquivoNoDisco(pasta / "nao-existe" / "x.json", "x"));
  EXPECT_EQ(nomes(), std::vector<std::string>{"loja.json"});
}

TEST_F(PastaDisco, GravarAtomicoTrocaInteiroESemRestos) {
  const fs::path p = pasta / caminho("dados 2026-03-07 09h05.json");
  ASSERT_TRUE(gravarAtomico(p, "primeiro"));
  ASSERT_TRUE(gravarAtomico(p, ""));
  EXPECT_EQ(*lerArquivo(p), "");
  ASSERT_TRUE(gravarAtomico(p, "segundo"));
  EXPECT_EQ(*lerArquivo(p), "segundo");
  EXPECT_EQ(nomes(), std::vector<std::string>{"dados 2026-03-07 09h05.json"});
  // A folder where the file should go: an error, the folder kept, no temporary file left.
  fs::create_directories(pasta / "ocupado" / "dentro");
  EXPECT_FALSE(gravarAtomico(pasta / "ocupado", "x"));
  EXPECT_TRUE(fs::is_directory(pasta / "ocupado" / "dentro"));
  EXPECT_EQ(nomes(), (std::vector<std::string>{"dados 2026-03-07 09h05.json", "ocupado"}));
}

// A secret goes through the same safe write, private to its owner from the start.
TEST_F(PastaDisco, GravarAtomicoPrivado) {
  const fs::path p = pasta / caminho("codigo-loja.txt");
  ASSERT_TRUE(gravarAtomico(p, "abc", true));
  ASSERT_TRUE(gravarAtomico(p, "def", true));
  EXPECT_EQ(*lerArquivo(p), "def");
  EXPECT_EQ(nomes(), std::vector<std::string>{"codigo-loja.txt"});
#ifndef _WIN32
  const auto outros = fs::perms::group_all | fs::perms::others_all;
  EXPECT_EQ(fs::status(p).permissions() & outros, fs::perms::none);
  ASSERT_TRUE(gravarAtomico(pasta / "comum.txt", "x"));
  EXPECT_NE(fs::status(pasta / "comum.txt").permissions() & fs::perms::others_read, fs::perms::none);
#endif
}

TEST_F(PastaDisco, CriarSeAusenteUmSoGanha) {
  const fs::path p = pasta / caminho("Laudo 2026-03-07 09h05.html");
  constexpr int n = 8;
  std::atomic<int> ganhos{0};
  std::vector<std::thread> fios;
  for (int i = 0; i < n; ++i)
    fios.emplace_back([&] {
      if (criarSeAusente(p)) ganhos.fetch_add(1);
    });
  for (auto& t : fios) t.join();
  EXPECT_EQ(ganhos.load(), 1);
  EXPECT_TRUE(fs::is_regular_file(p));
  EXPECT_EQ(fs::file_size(p), 0u);
  EXPECT_FALSE(criarSeAusente(pasta / "nao-existe" / "x"));
}
