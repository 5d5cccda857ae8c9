#include "platform/simulated/registro_simulado.h"

#include <gtest/gtest.h>

namespace {

const char* computadorComRegistro = R"({
  "admin": true,
  "registro": {
    "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run": {
      "SecurityHealth": {"tipo": "expandido", "valor": "%windir%\\system32\\SecurityHealthSystray.exe"},
      "Atualizador Ção": {"tipo": "texto", "valor": "C:\\Programas\\ação.exe"}
    },
    "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run": {
      "Antigo32": {"tipo": "texto", "valor": "C:\\x86\\antigo.exe"}
    },
    "HKU\\S-1-5-21-9\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run": {
      "Spotify": {"tipo": "binario", "hex": "02 00 00 00 00 00 00 00 00 00 00 00"}
    }
  }
})";

std::shared_ptr<ComputadorSimulado> computador(std::string_view json) {
  auto c = ComputadorSimulado::carregar(json, {});
  EXPECT_TRUE(c.has_value()) << (c ? "" : c.error().mensagem);
  return c ? *c : nullptr;
}

const char* run = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const char* aprovado = "HKU\\S-1-5-21-9\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

}  // namespace

TEST(RegistroSimulado, LeDoArquivoNasDuasVisoes) {
  auto r = registroSimulado(computador(computadorComRegistro));
  auto v = r->ler("hkey_local_machine\\software\\microsoft\\windows\\currentversion\\run", "securityhealth");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->tipo, "expandido");
  EXPECT_EQ(r->ler(run, "Atualizador ção")->texto, "C:\\Programas\\ação.exe");
  // The 32-bit view of HKLM\SOFTWARE is the WOW6432Node key.
  EXPECT_FALSE(r->ler(run, "Antigo32"));
  EXPECT_EQ(r->ler(run, "Antigo32", VisaoRegistro::v32)->texto, "C:\\x86\\antigo.exe");
  EXPECT_FALSE(r->ler(run, "SecurityHealth", VisaoRegistro::v32));
  // Other roots are one and the same in both views.
  EXPECT_EQ(r->ler(aprovado, "Spotify", VisaoRegistro::v32)->bytes.size(), 12u);

  auto vs = r->valores(run);
  ASSERT_EQ(vs.size(), 2u);
  EXPECT_EQ(vs[0].first, "SecurityHealth");
  EXPECT_EQ(vs[1].first, "Atualizador Ção");
  EXPECT_TRUE(r->existe("HKLM\\SOFTWARE\\Microsoft"));   // implied by a deeper key
  EXPECT_FALSE(r->existe("HKLM\\SOFTWARE\\Nada"));
  EXPECT_FALSE(r->existe("HKXX\\SOFTWARE"));
  EXPECT_EQ(r->subchaves("HKLM\\SOFTWARE"), (std::vector<std::string>{"Microsoft", "WOW6432Node"}));
  EXPECT_EQ(r->subchaves("HKLM\\SOFTWARE", VisaoRegistro::v32), (std::vector<std::string>{"Microsoft"}));
  EXPECT_TRUE(r->valores("HKLM\\SOFTWARE\\Nada").empty());
}

TEST(RegistroSimulado, GravaApagaEAnotaEmMemoria) {
  auto c = computador(computadorComRegistro);
  auto r = registroSimulado(c);
  const std::string nova = "HKCU\\Software\\Teste Ünï\\Fundo";

  ValorRegistro bin{"binario", {}, {}, 0, {3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}};
  ValorRegistro multi{"multitexto", {}, {"um", "dois"}, 0, {}};
  ValorRegistro qw{"qword", {}, {}, 0xFFFFFFFFFFull, {}};
  ASSERT_TRUE(r->gravar(nova, "Binário ç", bin));
  ASSERT_TRUE(r->gravar(nova, "Lista", multi));
  ASSERT_TRUE(r->gravar(nova, "Grande", qw));
  EXPECT_TRUE(r->existe("HKEY_CURRENT_USER\\Software\\Teste Ünï"));   // parents created too
  EXPECT_EQ(r->subchaves("HKCU\\Software"), (std::vector<std::string>{"Teste Ünï"}));
  EXPECT_EQ(r->ler(nova, "binário Ç")->bytes, bin.bytes);
  EXPECT_EQ(r->ler(nova, "lista")->textos, multi.textos);
  EXPECT_EQ(r->ler(nova, "Grande")->numero, 0xFFFFFFFFFFull);

  // Overwriting keeps one value; the file's other values stay.
  ValorRegistro txt{"texto", "C:\\novo.exe", {}, 0, {}};
  ASSERT_TRUE(r->gravar(run, "atualizador ção", txt));
  EXPECT_EQ(r->valores(run).size(), 2u);
  EXPECT_EQ(r->ler(run, "Atualizador Ção")->texto, "C:\\novo.exe");

  ASSERT_TRUE(r->apagarValor(run, "SecurityHealth"));
  EXPECT_FALSE(r->ler(run, "SecurityHealth"));
  EXPECT_EQ(r->apagarValor(run, "SecurityHealth").error().codigoSistema, 2);
  EXPECT_EQ(r->apagarValor("HKLM\\SOFTWARE\\Nada", "x").error().codigoSistema, 2);
  // The file itself is untouched.
  EXPECT_TRUE(c->valorRegistro(run, "SecurityHealth"));

  // A key with subkeys is refused; without them it goes, and its parent empties.
  EXPECT_EQ(r->apagarChave("HKCU\\Software\\Teste Ünï").error().codigoSistema, 5);
  ASSERT_TRUE(r->apagarChave(nova));
  EXPECT_FALSE(r->existe(nova));
  EXPECT_FALSE(r->ler(nova, "Lista"));
  ASSERT_TRUE(r->apagarChave("HKCU\\Software\\Teste Ünï"));
  EXPECT_TRUE(r->subchaves("HKCU\\Software").empty());
  EXPECT_EQ(r->apagarChave(nova).error().codigoSistema, 2);
  EXPECT_FALSE(r->apagarChave("HKCU"));   // a root never goes

  // A key of the file deleted after its values; writing again brings it back empty.
  ASSERT_TRUE(r->apagarChave(aprovado));
  EXPECT_FALSE(r->existe(aprovado));
  EXPECT_FALSE(r->existe("HKU\\S-1-5-21-9\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer"));
  ASSERT_TRUE(r->gravar(aprovado, "Outro", bin));
  EXPECT_FALSE(r->ler(aprovado, "Spotify"));
  EXPECT_EQ(r->valores(aprovado).size(), 1u);

  auto alt = r->alteracoes();
  ASSERT_EQ(alt.size(), 9u);
  EXPECT_EQ(alt[0].tipo, AlteracaoRegistro::Tipo::gravar);
  EXPECT_EQ(alt[0].chave, "HKEY_CURRENT_USER\\Software\\Teste Ünï\\Fundo");
  EXPECT_EQ(alt[0].nome, "Binário ç");
  EXPECT_EQ(alt[4].tipo, AlteracaoRegistro::Tipo::apagarValor);
  EXPECT_EQ(alt[5].tipo, AlteracaoRegistro::Tipo::apagarChave);
}

TEST(RegistroSimulado, VisaoDe32BitsGravaSobWow6432Node) {
  auto r = registroSimulado(computador(computadorComRegistro));
  ValorRegistro d{"dword", {}, {}, 7, {}};
  ASSERT_TRUE(r->gravar("HKLM\\SOFTWARE\\Fabricante", "Conta", d, VisaoRegistro::v32));
  EXPECT_EQ(r->ler("HKLM\\SOFTWARE\\WOW6432Node\\Fabricante", "Conta")->numero, 7u);
  EXPECT_FALSE(r->ler("HKLM\\SOFTWARE\\Fabricante", "Conta"));
  ASSERT_TRUE(r->apagarChave("HKLM\\SOFTWARE\\Fabricante", VisaoRegistro::v32));
  EXPECT_FALSE(r->existe("HKLM\\SOFTWARE\\WOW6432Node\\Fabricante"));
}

TEST(RegistroSimulado, RecusasComoNoWindows) {
  auto r = registroSimulado(computador(R"({"admin": false})"));
  ValorRegistro d{"dword", {}, {}, 1, {}};
  // Without elevation HKLM is read-only; the user's own keys are not.
  auto e = r->gravar("HKLM\\SOFTWARE\\ZelkRaraduzida", "x", d);
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().codigoSistema, 5);
  EXPECT_TRUE(r->gravar("HKCU\\Software\\x", "x", d));
  EXPECT_FALSE(r->gravar("HKCU\\Software\\x", "x", ValorRegistro{"estranho", {}, {}, 0, {}}));
  EXPECT_FALSE(r->gravar("HKCU\\Software\\x", "x", ValorRegistro{"dword", {}, {}, 0x100000000ull, {}}));
  EXPECT_FALSE(r->gravar("HKZZ\\Software\\x", "x", d));
  EXPECT_EQ(r->alteracoes().size(), 1u);
}

// What a deletion needs is asked without changing anything.
TEST(RegistroSimulado, AbrirParaAlterarPedeOMesmoQueApagar) {
  std::string semAdmin = computadorComRegistro;
  semAdmin.replace(semAdmin.find("\"admin\": true"), 13, "\"admin\": false");
  auto admin = registroSimulado(computador(computadorComRegistro));
  auto usuario = registroSimulado(computador(semAdmin));
  EXPECT_TRUE(admin->abrirParaAlterar(run));
  EXPECT_TRUE(usuario->abrirParaAlterar(aprovado));
  auto negado = usuario->abrirParaAlterar(run);
  ASSERT_FALSE(negado);
  EXPECT_EQ(negado.error().codigoSistema, 5);
  EXPECT_EQ(usuario->apagarValor(run, "SecurityHealth").error().codigoSistema, 5);
  EXPECT_EQ(admin->abrirParaAlterar("HKCU\\Software\\Falta").error().codigoSistema, 2);
  EXPECT_FALSE(admin->abrirParaAlterar("HKZZ\\x"));
  EXPECT_TRUE(admin->alteracoes().empty());
  EXPECT_TRUE(usuario->alteracoes().empty());
}
