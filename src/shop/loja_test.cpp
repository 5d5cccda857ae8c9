#include "shop/loja.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "base/arquivos.h"
#include "base/teste/pasta_temporaria.h"
#include "dialogo/dialogo.h"
#include "dialogo/teste/console.h"
#include "shop/codigo_loja.h"

namespace {

void gravar(const fs::path& p, std::string_view s) {
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(s.data(), static_cast<std::streamsize>(s.size()));
}

std::string ler(const fs::path& p) {
  auto r = lerArquivo(p);
  return r ? *r : std::string("<ausente>");
}

// A program folder and a Documents folder of their own, a fake console,
// no window, no auto mode.
class LojaTeste : public ::testing::Test {
 protected:
  PastaTemporaria raiz{"zr-loja-"};
  PastasLoja pastas;
  std::shared_ptr<ConsoleFalso> con = std::make_shared<ConsoleFalso>();

  void SetUp() override {
    fs::create_directories(raiz / "pendrive");
    fs::create_directories(raiz / "Documentos");
    pastas.programa = textoDoCaminho(raiz / "pendrive");
    pastas.documentos = textoDoCaminho(raiz / "Documentos");
    definirAuto(false);
    definirJanela(nullptr);
    usarConsole(con);
    iniciarConsole();
  }
  void TearDown() override {
    definirAuto(false);
    definirJanela(nullptr);
    usarConsole(nullptr);
  }
  fs::path primario() const { return raiz / "pendrive" / "loja.json"; }
  fs::path reserva() const { return raiz / "Documentos" / "Zelk Raraduzida" / "loja.json"; }
  // A program folder that cannot be written: a file stands where the folder should be.
  void pendriveProtegido() {
    fs::remove_all(raiz / "pendrive");
    gravar(raiz / "pendrive", "não é pasta");
  }
  std::shared_ptr<JanelaFalsa> janela() {
    auto j = std::make_shared<JanelaFalsa>();
    definirJanela(j);
    return j;
  }
  void digitar(std::initializer_list<const char*> linhas) {
    for (const char* l : linhas) con->entradaTexto(std::string(l) + "\n");
  }
};

Loja exemplo() {
  Loja l;
  l.Nome = "Info <Center> & Cia";
  l.WhatsApp = "(21) 99999-0000";
  l.Email = "contato@info.com.br";
  l.Endereco = "Rua A, 10, Centro";
  l.Cidade = "Rio de Janeiro/RJ";
  return l;
}

}  // namespace

TEST_F(LojaTeste, GravaNaOrdemEComEscapes) {
  auto l = exemplo();
  ASSERT_TRUE(salvarLoja(pastas, l));
  EXPECT_EQ(caminhoLoja(pastas), textoDoCaminho(primario()));
  // The two optional keys are left out when empty.
  EXPECT_EQ(ler(primario()),
            "{\n"
            "  \"nome\": \"Info \\u003cCenter\\u003e \\u0026 Cia\",\n"
            "  \"whatsapp\": \"(21) 99999-0000\",\n"
            "  \"email\": \"contato@info.com.br\",\n"
            "  \"endereco\": \"Rua A, 10, Centro\",\n"
            "  \"cidade\": \"Rio de Janeiro/RJ\"\n"
            "}");
  l.Telefone2 = "(21) 3333-0000";
  l.Site = "www.info.com.br";
  ASSERT_TRUE(salvarLoja(pastas, l));
  EXPECT_NE(ler(primario()).find("\"whatsapp\": \"(21) 99999-0000\",\n  \"telefone2\": \"(21) 3333-0000\",\n"
                                 "  \"site\": \"www.info.com.br\",\n  \"email\""),
            std::string::npos);
  auto c = carregarLoja(pastas);
  ASSERT_TRUE(c.achou);
  EXPECT_EQ(c.loja.Nome, l.Nome);
  EXPECT_EQ(c.loja.Telefone2, l.Telefone2);
  EXPECT_EQ(c.loja.Site, l.Site);
  EXPECT_EQ(c.loja.Cidade, l.Cidade);
  // The primary write worked: the fallback was never made.
  EXPECT_FALSE(fs::exists(reserva()));
}

TEST_F(LojaTeste, ArquivoRuimContaComoAusente) {
  const std::string boa = R"({"nome":"Loja Reserva","whatsapp":"1","extra":[1,2]})";
  for (const char* ruim : {"", "{", "[]", "null", "{\"nome\": \"\"}", "{\"nome\": \"   \"}", "{\"nome\": 12}",
                           "\xEF\xBB\xBF{\"nome\":", "{\"whatsapp\":\"(21) 9\"}"}) {
    gravar(primario(), ruim);
    fs::remove(reserva());
    EXPECT_FALSE(carregarLoja(pastas).achou) << ruim;
    gravar(reserva(), boa);
    auto c = carregarLoja(pastas);
    ASSERT_TRUE(c.achou) << ruim;
    EXPECT_EQ(c.loja.Nome, "Loja Reserva");
    EXPECT_EQ(c.loja.WhatsApp, "1");
  }
  // A good primary wins over the fallback; wrong-typed fields stay empty.
  gravar(primario(), "\xEF\xBB\xBF{\"nome\":\"Principal\",\"email\":5}");
  auto c = carregarLoja(pastas);
  ASSERT_TRUE(c.achou);
  EXPECT_EQ(c.loja.Nome, "Principal");
  EXPECT_EQ(c.loja.Email, "");
}

TEST_F(LojaTeste, ArquivoDanificadoFicaGuardadoAoSalvar) {
  Loja nova;
  nova.Nome = "Loja Nova";
  // Not a JSON object: kept aside, byte for byte, and the new record written.
  const std::string ruim = "{\"nome\":\"Inform\xE1tica Central\",\"whatsapp\":\"(21) 9";
  gravar(primario(), ruim);
  ASSERT_TRUE(salvarLoja(pastas, nova));
  EXPECT_EQ(ler(raiz / "pendrive" / "loja.json.danificado"), ruim);
  EXPECT_EQ(carregarLoja(pastas).loja.Nome, "Loja Nova");
  EXPECT_NE(con->saida().find("loja.json.danificado"), std::string::npos);
  // A readable record with an empty name is simply replaced.
  fs::remove(raiz / "pendrive" / "loja.json.danificado");
  gravar(primario(), R"({"nome":"","whatsapp":"1"})");
  ASSERT_TRUE(salvarLoja(pastas, nova));
  EXPECT_FALSE(fs::exists(raiz / "pendrive" / "loja.json.danificado"));
  EXPECT_EQ(carregarLoja(pastas).loja.Nome, "Loja Nova");
}

TEST_F(LojaTeste, PendriveProtegidoVaiParaDocumentos) {
  gravar(reserva(), "velho");
  pendriveProtegido();
  ASSERT_TRUE(salvarLoja(pastas, exemplo()));
  auto c = carregarLoja(pastas);
  ASSERT_TRUE(c.achou);
  EXPECT_EQ(c.loja.Nome, exemplo().Nome);

  // Documents missing too: the fallback folder is created with its parents.
  fs::remove_all(raiz / "Documentos");
  ASSERT_TRUE(salvarLoja(pastas, exemplo()));
  EXPECT_TRUE(fs::exists(reserva()));

  // Neither can be written: the error of the second write.
  fs::remove_all(raiz / "Documentos");
  gravar(raiz / "Documentos", "também não");
  auto r = salvarLoja(pastas, exemplo());
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().mensagem.find("Zelk Raraduzida"), std::string::npos);
}

TEST_F(LojaTeste, FormularioNoConsole) {
  digitar({"", "Loja do Zé", "(21) 98888-7777", "", "ze@loja.com", "loja.com", "Rua B", "Niterói/RJ", ""});
  auto l = perguntarLoja(pastas, true, Loja{});
  std::string saida = con->saida();
  EXPECT_NE(saida.find("DADOS DA LOJA"), std::string::npos);
  EXPECT_NE(saida.find("Primeira vez neste pendrive. Saem no topo de todo laudo. Ficam guardados no pendrive (loja.json)."),
            std::string::npos);
  // The empty first answer re-asked the required name.
  EXPECT_NE(saida.find("Esse campo é obrigatório."), std::string::npos);
  EXPECT_NE(saida.find("Código de acesso da Zelk (CRM, opcional) (ou Enter):"), std::string::npos);
  EXPECT_EQ(l.Nome, "Loja do Zé");
  EXPECT_EQ(l.Telefone2, "");
  EXPECT_EQ(l.Site, "loja.com");
  EXPECT_EQ(l.Cidade, "Niterói/RJ");
  EXPECT_EQ(carregarLoja(pastas).loja.Email, "ze@loja.com");
  EXPECT_TRUE(lerCodigoLoja(pastas).empty());

  // Prefilled and not the first time: Enter keeps each value.
  con->escritas.clear();
  digitar({"", "", "", "", "", "", "", ""});
  auto m = perguntarLoja(pastas, false, l);
  EXPECT_EQ(con->saida().find("Primeira vez"), std::string::npos);
  EXPECT_NE(con->saida().find("Nome da loja [Loja do Zé]:"), std::string::npos);
  EXPECT_EQ(m.Nome, "Loja do Zé");
  EXPECT_EQ(m.WhatsApp, "(21) 98888-7777");
}

TEST_F(LojaTeste, AutoSemLojaUsaNomePadraoEFalhaAvisa) {
  definirAuto(true);
  auto l = perguntarLoja(pastas, true, Loja{});
  EXPECT_EQ(l.Nome, "Assistência Técnica");
  EXPECT_EQ(carregarLoja(pastas).loja.Nome, "Assistência Técnica");

  pendriveProtegido();
  fs::remove_all(raiz / "Documentos");
  gravar(raiz / "Documentos", "arquivo");
  con->saidaEhConsole = true;  // so the colour reaches the console
  iniciarConsole();
  con->escritas.clear();
  Loja atual = exemplo();
  l = perguntarLoja(pastas, false, atual);
  EXPECT_EQ(l.Nome, atual.Nome);  // still serves this run
  std::string aviso = con->saidaNaCor(corAmarelo);
  EXPECT_TRUE(aviso.starts_with("  Não consegui salvar os dados da loja (")) << aviso;
  EXPECT_NE(aviso.find("). Vão valer só desta vez.\r\n"), std::string::npos) << aviso;
}

TEST_F(LojaTeste, CodigoDeAcessoNuncaAparece) {
  const std::string segredo = "Zk-7f3a9c!segredo";
  auto j = janela();
  j->formularios.push_back({{"nome", "Loja"}, {"codigo", segredo}});
  perguntarLoja(pastas, true, Loja{});
  ASSERT_EQ(j->perguntas.size(), 1u);
  const auto& campos = j->perguntas[0].campos;
  ASSERT_EQ(campos.size(), 8u);
  EXPECT_EQ(campos.back().Nome, "codigo");
  EXPECT_EQ(campos.back().Tipo, "senha");
  EXPECT_FALSE(campos.back().Obrig);
  EXPECT_EQ(lerCodigoLoja(pastas), segredo);
  EXPECT_EQ(ler(raiz / "pendrive" / "codigo-loja.txt"), segredo);
  EXPECT_EQ(ler(primario()).find(segredo), std::string::npos);

  // Offered again: the form says a code is kept, and carries it nowhere.
  j->formularios.push_back({{"nome", "Loja"}, {"codigo", ""}});
  perguntarLoja(pastas, false, carregarLoja(pastas).loja);
  ASSERT_EQ(j->perguntas.size(), 2u);
  for (const auto& c : j->perguntas[1].campos) {
    EXPECT_EQ(c.Valor.find(segredo), std::string::npos) << c.Nome;
    EXPECT_EQ(c.Dica.find(segredo), std::string::npos) << c.Nome;
    EXPECT_EQ(c.Rotulo.find(segredo), std::string::npos) << c.Nome;
  }
  EXPECT_NE(j->perguntas[1].campos.back().Rotulo.find("já guardado"), std::string::npos);
  EXPECT_EQ(lerCodigoLoja(pastas), segredo);  // empty answer keeps it

  // An answer that cannot go into a header is refused; the old code stays.
  j->formularios.push_back({{"nome", "Loja"}, {"codigo", "com espaço"}});
  perguntarLoja(pastas, false, carregarLoja(pastas).loja);
  EXPECT_EQ(lerCodigoLoja(pastas), segredo);
  EXPECT_NE(j->saida().find("Código de acesso não guardado"), std::string::npos);

  // "-" removes it.
  j->formularios.push_back({{"nome", "Loja"}, {"codigo", " - "}});
  perguntarLoja(pastas, false, carregarLoja(pastas).loja);
  EXPECT_TRUE(lerCodigoLoja(pastas).empty());
  EXPECT_FALSE(fs::exists(raiz / "pendrive" / "codigo-loja.txt"));
  EXPECT_EQ(j->saida().find(segredo), std::string::npos);

  // On the console: typed, kept, and never written back.
  definirJanela(nullptr);
  digitar({"", "", "", "", "", "", "", segredo.c_str()});
  perguntarLoja(pastas, false, carregarLoja(pastas).loja);
  EXPECT_EQ(lerCodigoLoja(pastas), segredo);
  digitar({"", "", "", "", "", "", "", ""});
  perguntarLoja(pastas, false, carregarLoja(pastas).loja);
  EXPECT_NE(con->saida().find("Código de acesso da Zelk (já guardado: vazio mantém, - apaga) (ou Enter):"),
            std::string::npos);
  EXPECT_EQ(con->saida().find(segredo), std::string::npos);
  EXPECT_EQ(lerCodigoLoja(pastas), segredo);
  EXPECT_EQ(ler(primario()).find(segredo), std::string::npos);
}

TEST_F(LojaTeste, CodigoNaReservaEArquivoEstragado) {
  pendriveProtegido();
  ASSERT_TRUE(guardarCodigoLoja(pastas, "abc123"));
  EXPECT_EQ(ler(raiz / "Documentos" / "Zelk Raraduzida" / "codigo-loja.txt"), "abc123");
  EXPECT_EQ(lerCodigoLoja(pastas), "abc123");
  ASSERT_TRUE(apagarCodigoLoja(pastas));
  EXPECT_TRUE(lerCodigoLoja(pastas).empty());
  // A damaged file (a line break inside, or a blank) is no code at all.
  gravar(raiz / "Documentos" / "Zelk Raraduzida" / "codigo-loja.txt", "abc\r\nX-Outro: 1");
  EXPECT_TRUE(lerCodigoLoja(pastas).empty());
  EXPECT_FALSE(guardarCodigoLoja(pastas, "a b"));
  EXPECT_FALSE(guardarCodigoLoja(pastas, ""));
}

// The file as an editor may save it: a byte-order mark in front is not part
// of the code; inside it, or a damaged mark, still spoils it.
TEST_F(LojaTeste, CodigoComMarcaDeOrdemDosBytes) {
  struct Caso {
    const char* nome;
    std::string conteudo;
    std::string codigo;
  } casos[] = {
      {"marca e o código", "\xEF\xBB\xBF" "abc123", "abc123"},
      {"marca, código e fim de linha", "\xEF\xBB\xBF" "abc123\r\n", "abc123"},
      {"só a marca", "\xEF\xBB\xBF", ""},
      {"duas marcas", "\xEF\xBB\xBF\xEF\xBB\xBF" "abc123", ""},
      {"marca pela metade", "\xEF\xBB" "abc123", ""},
      {"marca depois do código", "abc\xEF\xBB\xBF", ""},
  };
  for (const auto& c : casos) {
    gravar(raiz / "pendrive" / "codigo-loja.txt", c.conteudo);
    EXPECT_EQ(lerCodigoLoja(pastas), c.codigo) << c.nome;
  }
}

TEST_F(LojaTeste, ConfirmacaoNoInicio) {
  // Nothing saved: the form, empty, as a first time.
  auto j = janela();
  j->formularios.push_back({{"nome", "Nova Loja"}});
  auto l = confirmarLoja(pastas);
  EXPECT_EQ(l.Nome, "Nova Loja");
  ASSERT_EQ(j->perguntas.size(), 1u);
  EXPECT_EQ(j->perguntas[0].tipo, "form");
  EXPECT_TRUE(j->perguntas[0].texto.starts_with("Primeira vez neste pendrive. "));
  EXPECT_EQ(j->perguntas[0].campos[0].Valor, "");
  EXPECT_EQ(j->loja, "Nova Loja");

  // Saved: the choice, then the form prefilled on "mudar".
  j = janela();
  j->respostas.push_back("mudar");
  j->formularios.push_back({{"nome", "Nova Loja 2"}});
  l = confirmarLoja(pastas);
  ASSERT_EQ(j->perguntas.size(), 2u);
  const auto& e = j->perguntas[0];
  EXPECT_EQ(e.tipo, "escolha");
  EXPECT_EQ(e.titulo, "Loja");
  EXPECT_EQ(e.texto, "Os laudos saem com o nome e os contatos de Nova Loja.");
  EXPECT_EQ(e.padrao, "seguir");
  ASSERT_EQ(e.opcoes.size(), 2u);
  EXPECT_EQ(e.opcoes[0].Valor, "seguir");
  EXPECT_EQ(e.opcoes[0].Rotulo, "Continuar com Nova Loja");
  EXPECT_EQ(e.opcoes[1].Valor, "mudar");
  EXPECT_EQ(e.opcoes[1].Rotulo, "Mudar os dados da loja");
  EXPECT_EQ(e.opcoes[1].Dica, "nome, WhatsApp, e-mail, endereço");
  EXPECT_TRUE(j->perguntas[1].texto.starts_with("Saem no topo"));
  EXPECT_EQ(j->perguntas[1].campos[0].Valor, "Nova Loja");
  EXPECT_EQ(l.Nome, "Nova Loja 2");
  EXPECT_EQ(j->loja, "Nova Loja 2");

  // Auto mode keeps the saved shop without asking.
  definirJanela(nullptr);
  definirAuto(true);
  EXPECT_EQ(confirmarLoja(pastas).Nome, "Nova Loja 2");
}
