#include "platform/windows/limpeza_windows.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/arquivos.h"
#include "platform/windows/comum_windows.h"

namespace {

// A fresh folder under the temporary folder, removed after the test.
class ArquivosWindowsTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / caminho("zr-arquivos-" + std::to_string(GetCurrentProcessId()) + " ação");
    std::error_code ec;
    fs::remove_all(base_, ec);
    fs::create_directories(base_ / "pasta");
    std::ofstream(base_ / "pasta" / caminho("arquivo ç.txt")) << "12345";
    a_ = win::novosArquivosSistema();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  std::string w(const fs::path& p) const { return textoDoCaminho(p); }

  fs::path base_;
  std::shared_ptr<ArquivosSistema> a_;
};

}  // namespace

TEST_F(ArquivosWindowsTeste, ListaApagaEAtributos) {
  auto l = a_->listar(w(base_ / "pasta"));
  ASSERT_TRUE(l);
  ASSERT_EQ(l->size(), 1u);
  EXPECT_EQ((*l)[0].nome, "arquivo ç.txt");
  EXPECT_EQ((*l)[0].tamanho, 5u);
  EXPECT_FALSE((*l)[0].pasta());
  auto idade = std::chrono::system_clock::now() - (*l)[0].modificado;
  EXPECT_LT(std::chrono::abs(idade), std::chrono::minutes(5));
  auto raiz = a_->listar(w(base_) + "\\");
  ASSERT_TRUE(raiz);
  ASSERT_EQ(raiz->size(), 1u);
  EXPECT_TRUE((*raiz)[0].pasta());
  EXPECT_FALSE(a_->listar(w(base_ / "nada")));

  auto at = a_->atributos(w(base_ / "pasta"));
  ASSERT_TRUE(at.bits);
  EXPECT_TRUE(*at.bits & atributoPasta);
  EXPECT_FALSE(*at.bits & atributoReparse);
  EXPECT_FALSE(a_->atributos(w(base_ / "nada")).bits);
  EXPECT_TRUE(a_->atributos(std::string("C:\\a\0b", 6)).invalido);

  // A read-only file is refused until its attributes are normal.
  const std::string arq = w(base_ / "pasta" / caminho("arquivo ç.txt"));
  ASSERT_TRUE(SetFileAttributesW(win::largo(arq).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(a_->apagarArquivo(arq));
  EXPECT_TRUE(a_->atributosNormais(arq));
  EXPECT_TRUE(a_->apagarArquivo(arq));
  EXPECT_FALSE(a_->existe(arq));
  EXPECT_FALSE(a_->apagarArquivo(w(base_ / "pasta")));   // never a folder
  EXPECT_TRUE(a_->removerPastaVazia(w(base_ / "pasta")));
  EXPECT_FALSE(a_->existe(w(base_ / "pasta")));
}

TEST_F(ArquivosWindowsTeste, CaminhoLongo) {
  fs::path fundo = base_;
  for (int i = 0; i < 30; ++i) fundo /= "nivel-de-pasta-comprido";
  std::error_code ec;
  fs::create_directories(fundo, ec);
  if (ec) GTEST_SKIP() << "sem caminhos longos aqui";
  std::ofstream(fundo / "f.tmp") << "x";
  auto l = a_->listar(w(fundo));
  ASSERT_TRUE(l);
  EXPECT_EQ(l->size(), 1u);
  EXPECT_TRUE(a_->apagarArquivo(w(fundo / "f.tmp")));
  // Removed from the bottom up, also past MAX_PATH.
  for (fs::path p = fundo; p != base_; p = p.parent_path()) EXPECT_TRUE(a_->removerPastaVazia(w(p))) << w(p).size();
}

TEST_F(ArquivosWindowsTeste, LinkEhReparseENaoESeguido) {
  fs::create_directories(base_ / "alvo");
  std::ofstream(base_ / "alvo" / "importante.doc") << "nao apague";
  const std::string link = w(base_ / "link");
  if (!CreateSymbolicLinkW(win::largo(link).c_str(), win::largo(w(base_ / "alvo")).c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY))
    GTEST_SKIP() << "este Windows não cria links simbólicos (" << GetLastError() << ")";
  // Wine 8 answers success without making the link.
  if (GetFileAttributesW(win::largo(link).c_str()) == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "o link não foi criado de fato";
  auto at = a_->atributos(link);
  ASSERT_TRUE(at.bits);
  EXPECT_TRUE(*at.bits & atributoReparse);
  auto l = a_->listar(w(base_));
  ASSERT_TRUE(l);
  auto it = std::find_if(l->begin(), l->end(), [](const EntradaPasta& e) { return e.nome == "link"; });
  ASSERT_NE(it, l->end());
  EXPECT_TRUE(it->reparse());
  EXPECT_FALSE(a_->removerPastaVazia(w(base_ / "alvo")));
  EXPECT_TRUE(fs::exists(base_ / "alvo" / "importante.doc"));
}

TEST(ProcessosWindows, FotoTemEsteProcesso) {
  auto nomes = win::novosProcessos()->nomes();
  ASSERT_TRUE(nomes);
  bool achou = false;
  for (const auto& n : *nomes) achou = achou || n == "platform_test.exe";
  EXPECT_TRUE(achou);
}
