#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/arquivo_teste.h"

namespace {

namespace fs = std::filesystem;

// One aligned block written, read back and checked, in a folder where the
// file system takes direct I/O (/tmp here) and in one that refuses it
// (tmpfs, /dev/shm); the name is gone from the folder while the file is open.
TEST(ArquivoTesteHost, WritesReadsAndIsUnlinkedAtOnce) {
  for (const char* base : {"/tmp", "/dev/shm"}) {
    std::error_code ec;
    if (!fs::is_directory(base, ec)) continue;
    fs::path pasta = fs::path(base) / ("zr-arquivo-teste-" + std::to_string(::getpid()));
    fs::create_directories(pasta);
    std::string nome = (pasta / ".kestrum-teste.tmp").string();
    {
      auto a = abrirArquivoTeste(nome);
      ASSERT_TRUE(a) << base << ": " << a.error().mensagem;
      EXPECT_TRUE(fs::is_empty(pasta)) << base;
      alignas(4096) static unsigned char escrito[1 << 16], lido[1 << 16];
      ASSERT_TRUE(preencherAleatorio(escrito, sizeof escrito));
      auto g = (*a)->gravar(escrito, sizeof escrito);
      ASSERT_TRUE(g) << base << ": " << g.error().mensagem;
      EXPECT_EQ(*g, sizeof escrito);
      ASSERT_TRUE((*a)->posicionar(4096));
      auto l = (*a)->ler(lido, sizeof lido);
      ASSERT_TRUE(l) << l.error().mensagem;
      EXPECT_EQ(*l, sizeof lido - 4096);
      EXPECT_EQ(std::memcmp(escrito + 4096, lido, *l), 0) << base;
      auto fim = (*a)->ler(lido, 4096);
      ASSERT_TRUE(fim);
      EXPECT_EQ(*fim, 0u);
    }
    EXPECT_TRUE(fs::is_empty(pasta)) << base;
    fs::remove_all(pasta);
  }
}

TEST(ArquivoTesteHost, MissingFolderGivesTheSystemText) {
  auto a = abrirArquivoTeste("/nao-existe-zr/.kestrum-teste.tmp");
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error().mensagem, "O sistema não pode encontrar o caminho especificado.");
}

}  // namespace
