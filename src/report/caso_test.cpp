#include "report/caso.h"

#include <gtest/gtest.h>

#include <memory>

#include "record/ficha.h"
#include "report/avaliacao.h"
#include "dialogo/dialogo.h"
#include "dialogo/teste/console.h"

namespace {

// A fake console with typed answers, no window, no auto mode.
class Caso : public ::testing::Test {
 protected:
  std::shared_ptr<ConsoleFalso> con = std::make_shared<ConsoleFalso>();

  void SetUp() override {
    definirAuto(false);
    definirJanela(nullptr);
    con->saidaEhConsole = true;  // so the colours reach the console
    usarConsole(con);
    iniciarConsole();
  }
  void TearDown() override {
    definirAuto(false);
    definirJanela(nullptr);
    usarConsole(nullptr);
  }
  void digitar(std::initializer_list<const char*> linhas) {
    for (const char* l : linhas) con->entradaTexto(std::string(l) + "\n");
  }
};

Ficha notebookSemBateria() {
  Ficha f;
  f.Computador.Notebook = true;
  return f;
}

// Four suggestions already sorted, the last ones optional.
Avaliacao comQuatroSugestoes() {
  Avaliacao a;
  a.Nota = 6.1;
  a.Resumo = "Regular.";
  a.Relatos = {"Nota que já estava lá."};
  for (int i = 1; i <= 4; ++i) {
    Upgrade u;
    u.ID = "u" + std::to_string(i);
    u.Titulo = "Sugestão " + std::to_string(i);
    u.Prioridade = i < 3 ? 1 : 3;
    a.Upgrades.push_back(u);
  }
  return a;
}

}  // namespace

TEST_F(Caso, NadaSeAplicaNadaEscrito) {
  for (int64_t telasAzuis : {0, 2, 5}) {
    Ficha f;
    f.Eventos.Desligamentos = 1;
    f.Eventos.TelasAzuis = telasAzuis;
    Avaliacao a = comQuatroSugestoes();
    perguntasDoCaso(f, a);
    EXPECT_TRUE(con->escritas.empty()) << telasAzuis;
    EXPECT_EQ(a.Relatos.size(), 1u);
    EXPECT_EQ(a.Upgrades.size(), 4u);
  }
  // A notebook with its battery still gets the question about its parts.
  Ficha f = notebookSemBateria();
  f.Bateria = std::make_shared<Bateria>();
  Avaliacao a;
  digitar({"n"});
  perguntasDoCaso(f, a);
  EXPECT_NE(con->saida().find("A tela, o teclado ou o touchpad têm algum defeito? (s/N)"), std::string::npos);
  EXPECT_EQ(con->saida().find("bateria"), std::string::npos);
}

TEST_F(Caso, TodasAsPerguntasSim) {
  Ficha f = notebookSemBateria();
  f.Eventos.Desligamentos = 3;
  f.Eventos.TelasAzuis = 1;
  f.Pecas = std::make_shared<TestePecas>();
  Avaliacao a = comQuatroSugestoes();
  double nota = a.Nota;
  digitar({"s", "sim", "S", "  tecla Enter solta ", "s"});
  perguntasDoCaso(f, a);

  std::string s = con->saida();
  // The heading comes once, before the first question.
  auto cab = s.find("\r\nPERGUNTAS\r\n");
  ASSERT_NE(cab, std::string::npos) << s;
  EXPECT_EQ(s.find("PERGUNTAS", cab + 3), std::string::npos);
  EXPECT_EQ(con->saidaNaCor(corCiano).find("PERGUNTAS"), 0u);
  std::vector<std::string> perguntas = {
      "O Windows registrou 3 desligamentos inesperados. O cliente reclama que desliga ou reinicia sozinho? (s/N)",
      "É notebook e não achei bateria. Ele funciona só na tomada? (s/N)",
      "O touchpad ou outra peça tem algum defeito? (s/N)",  // the keyboard and screen test ran
      "Qual?",
      "Teve 1 tela azul recente. O cliente comentou de tela azul? (s/N)",
  };
  std::size_t pos = cab;
  for (const auto& p : perguntas) {
    auto achou = s.find(p, pos);
    ASSERT_NE(achou, std::string::npos) << p;
    pos = achou;
  }

  EXPECT_EQ(a.Relatos, (std::vector<std::string>{
                           "Nota que já estava lá.",
                           "O cliente confirma que o computador desliga ou reinicia sozinho. Causas mais comuns: "
                           "fonte, superaquecimento ou queda de energia.",
                           "Notebook funcionando só na tomada (bateria ausente ou sem reconhecer).",
                           "Defeito físico informado: tecla Enter solta",
                           "O cliente confirma a tela azul.",
                       }));
  // Last even behind optional ones, numbered after them.
  ASSERT_EQ(a.Upgrades.size(), 5u);
  const Upgrade& u = a.Upgrades.back();
  EXPECT_EQ(u.ID, "u5");
  EXPECT_EQ(u.Titulo, "Trocar a bateria");
  EXPECT_EQ(u.Motivo, "A bateria não é reconhecida pelo Windows.");
  EXPECT_EQ(u.Ganho, "Volta a funcionar longe da tomada");
  EXPECT_EQ(u.Peca, "Bateria compatível");
  EXPECT_EQ(u.Prioridade, 2);
  EXPECT_EQ(a.Upgrades[3].ID, "u4");
  EXPECT_EQ(a.Nota, nota);
  EXPECT_EQ(a.Resumo, "Regular.");
}

TEST_F(Caso, DefeitoSemDizerQualNaoAnota) {
  Ficha f = notebookSemBateria();
  Avaliacao a;
  digitar({"n", "s", "   "});
  perguntasDoCaso(f, a);
  EXPECT_NE(con->saida().find("A tela, o teclado ou o touchpad têm algum defeito?"), std::string::npos);
  EXPECT_TRUE(a.Relatos.empty());
  EXPECT_TRUE(a.Upgrades.empty());
  // The first suggestion on an empty list is u1.
  digitar({"s", "n"});
  perguntasDoCaso(f, a);
  ASSERT_EQ(a.Upgrades.size(), 1u);
  EXPECT_EQ(a.Upgrades[0].ID, "u1");
}

TEST_F(Caso, AutoSoCabecalho) {
  definirAuto(true);
  Ficha f = notebookSemBateria();
  f.Eventos.Desligamentos = 2;
  f.Eventos.TelasAzuis = 1;
  Avaliacao a = comQuatroSugestoes();
  perguntasDoCaso(f, a);
  EXPECT_NE(con->saida().find("PERGUNTAS"), std::string::npos);
  EXPECT_EQ(a.Relatos.size(), 1u);
  EXPECT_EQ(a.Upgrades.size(), 4u);
}

TEST_F(Caso, NaJanela) {
  auto j = std::make_shared<JanelaFalsa>();
  definirJanela(j);
  Ficha f;
  f.Eventos.Desligamentos = 2;
  j->respostas = {"S"};
  Avaliacao a;
  perguntasDoCaso(f, a);
  ASSERT_EQ(j->perguntas.size(), 1u);
  EXPECT_EQ(j->perguntas[0].tipo, "simnao");
  EXPECT_EQ(j->perguntas[0].padrao, "N");
  EXPECT_EQ(j->perguntas[0].texto,
            "O Windows registrou 2 desligamentos inesperados. O cliente reclama que desliga ou reinicia sozinho?");
  ASSERT_EQ(a.Relatos.size(), 1u);
  EXPECT_NE(j->saida().find("PERGUNTAS"), std::string::npos);
}
