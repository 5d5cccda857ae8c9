#include "platform/windows/registro_windows.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// A key of our own under the user's software key, removed after each test.
class RegistroWindowsTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = "HKCU\\Software\\ZelkRaraduzidaTeste-" + std::to_string(GetCurrentProcessId());
    r_ = win::novoRegistro();
  }
  void TearDown() override {
    // Deepest first: a key with subkeys is not deleted.
    for (const auto& k : criadas_) r_->apagarChave(k);
    r_->apagarChave(base_);
  }
  std::string chave(const std::string& resto) {
    std::string k = base_ + "\\" + resto;
    criadas_.insert(criadas_.begin(), k);
    return k;
  }

  std::string base_;
  std::vector<std::string> criadas_;
  std::shared_ptr<Registro> r_;
};

}  // namespace

TEST_F(RegistroWindowsTeste, GravaLeListaEApagaTodosOsTipos) {
  const std::string k = chave("Ação Ünï");
  ValorRegistro txt{"texto", "C:\\Programas\\ação — ☃.exe", {}, 0, {}};
  ValorRegistro exp{"expandido", "%ProgramFiles%\\x.exe", {}, 0, {}};
  ValorRegistro multi{"multitexto", {}, {"um", "dois ç"}, 0, {}};
  ValorRegistro dw{"dword", {}, {}, 0xFFFFFFFFu, {}};
  ValorRegistro qw{"qword", {}, {}, 0x123456789ABCull, {}};
  ValorRegistro bin{"binario", {}, {}, 0, {3, 0, 0, 0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}};
  ValorRegistro vazio{"binario", {}, {}, 0, {}};
  ASSERT_TRUE(r_->gravar(k, "Texto ção", txt));
  ASSERT_TRUE(r_->gravar(k, "Expandido", exp));
  ASSERT_TRUE(r_->gravar(k, "Lista", multi));
  ASSERT_TRUE(r_->gravar(k, "Número", dw));
  ASSERT_TRUE(r_->gravar(k, "Grande", qw));
  ASSERT_TRUE(r_->gravar(k, "Spotify", bin));
  ASSERT_TRUE(r_->gravar(k, "Vazio", vazio));
  ASSERT_TRUE(r_->gravar(k, "", txt));   // the default value

  EXPECT_TRUE(r_->existe(k));
  auto t = r_->ler(k, "texto ÇÃO");   // names ignore case, also beyond ASCII
  ASSERT_TRUE(t);
  EXPECT_EQ(t->tipo, "texto");
  EXPECT_EQ(t->texto, txt.texto);
  auto e = r_->ler(k, "Expandido");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->tipo, "expandido");
  EXPECT_EQ(e->texto, exp.texto);   // not expanded
  EXPECT_EQ(r_->ler(k, "Lista")->textos, multi.textos);
  EXPECT_EQ(r_->ler(k, "Número")->tipo, "dword");
  EXPECT_EQ(r_->ler(k, "Número")->numero, 0xFFFFFFFFu);
  EXPECT_EQ(r_->ler(k, "Grande")->tipo, "qword");
  EXPECT_EQ(r_->ler(k, "Grande")->numero, 0x123456789ABCull);
  EXPECT_EQ(r_->ler(k, "Spotify")->bytes, bin.bytes);
  EXPECT_TRUE(r_->ler(k, "Vazio")->bytes.empty());
  EXPECT_EQ(r_->ler(k, "")->texto, txt.texto);
  EXPECT_FALSE(r_->ler(k, "Falta"));

  auto vs = r_->valores(k);
  ASSERT_EQ(vs.size(), 8u);
  bool achou = false;
  for (const auto& [n, v] : vs) achou = achou || (n == "Texto ção" && v.texto == txt.texto);
  EXPECT_TRUE(achou);
  EXPECT_EQ(r_->subchaves(base_), (std::vector<std::string>{"Ação Ünï"}));

  // A long value makes the first read too small.
  ValorRegistro longo{"texto", std::string(5000, 'x') + "ü", {}, 0, {}};
  ASSERT_TRUE(r_->gravar(k, "Longo", longo));
  EXPECT_EQ(r_->ler(k, "Longo")->texto, longo.texto);

  ASSERT_TRUE(r_->apagarValor(k, "Spotify"));
  EXPECT_FALSE(r_->ler(k, "Spotify"));
  auto falta = r_->apagarValor(k, "Spotify");
  ASSERT_FALSE(falta);
  EXPECT_EQ(falta.error().codigoSistema, ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(falta.error().mensagem.empty());

  // A key with subkeys stays; removed from the bottom it goes.
  EXPECT_FALSE(r_->apagarChave(base_));
  ASSERT_TRUE(r_->apagarChave(k));
  EXPECT_FALSE(r_->existe(k));
  EXPECT_TRUE(r_->valores(k).empty());
  EXPECT_TRUE(r_->subchaves(base_).empty());
}

TEST_F(RegistroWindowsTeste, RecusasSemEfeito) {
  ValorRegistro d{"dword", {}, {}, 1, {}};
  EXPECT_FALSE(r_->gravar("HKXX\\Software\\x", "x", d));
  EXPECT_FALSE(r_->gravar(chave("a"), "x", ValorRegistro{"estranho", {}, {}, 0, {}}));
  EXPECT_FALSE(r_->gravar(chave("a"), "x", ValorRegistro{"dword", {}, {}, 0x100000000ull, {}}));
  EXPECT_FALSE(r_->existe(base_ + "\\a"));
  EXPECT_FALSE(r_->apagarChave("HKCU"));
  EXPECT_FALSE(r_->existe("HKCU\\Software\\ZelkRaraduzidaTeste-nada"));
  EXPECT_FALSE(r_->ler("HKCU\\Software\\ZelkRaraduzidaTeste-nada", "x"));
  EXPECT_FALSE(r_->apagarValor("HKCU\\Software\\ZelkRaraduzidaTeste-nada", "x"));
}

TEST(RegistroWindows, VisaoDe32BitsDoHKLM) {
  auto r = win::novoRegistro();
  const std::string k = "HKLM\\SOFTWARE\\ZelkRaraduzidaTeste-" + std::to_string(GetCurrentProcessId());
  ValorRegistro d{"dword", {}, {}, 32, {}};
  if (!r->gravar(k, "Visao", d, VisaoRegistro::v32)) GTEST_SKIP() << "sem permissão de gravar em HKLM";
  EXPECT_EQ(r->ler(k, "Visao", VisaoRegistro::v32)->numero, 32u);
  EXPECT_FALSE(r->ler(k, "Visao", VisaoRegistro::v64));
  EXPECT_TRUE(r->apagarChave(k, VisaoRegistro::v32));
  EXPECT_FALSE(r->existe(k, VisaoRegistro::v32));
}

TEST_F(RegistroWindowsTeste, AbrirParaAlterar) {
  const std::string k = chave("Alterar");
  ASSERT_TRUE(r_->gravar(k, "x", ValorRegistro{"texto", "y", {}, 0, {}}));
  EXPECT_TRUE(r_->abrirParaAlterar(k));
  auto falta = r_->abrirParaAlterar(base_ + "\\Falta");
  ASSERT_FALSE(falta);
  EXPECT_EQ(falta.error().codigoSistema, ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(r_->abrirParaAlterar("HKXX\\Software\\x"));
  EXPECT_TRUE(r_->ler(k, "x"));
}
