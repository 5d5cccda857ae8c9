// Keyboard and screen test: the console questions, the window answers and
// how they are cleaned, the progress lines, and the two report sections.
#include "checks/pecas.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/texto.h"
#include "report/avaliacao.h"
#include "report/laudo.h"
#include "report/teste/laudo.h"
#include "dialogo/dialogo.h"
#include "dialogo/teste/console.h"

namespace {

using texto::contem;

// No auto mode; a fake console (with colours) or a fake window.
class Pecas : public ::testing::Test {
 protected:
  // The fixture shares this object with the program through usarConsole, so a test can queue typed
  // lines beforehand and read back what was written, piece by piece with its colour.
  std::shared_ptr<ConsoleFalso> con = std::make_shared<ConsoleFalso>();
  // Null until janela() runs, so naCor() and the checks on jan belong only in window tests.
  std::shared_ptr<JanelaFalsa> jan;

  // Auto mode, window and console are set through free functions and outlive a test, so each test
  // first sets all three. The fake is marked as a console and installed before iniciarConsole,
  // which therefore runs against it and not against the real output.
  void SetUp() override {
    definirAuto(false);
    definirJanela(nullptr);
    con->saidaEhConsole = true;
    usarConsole(con);
    iniciarConsole();
  }
  // Puts the shared settings back so that a later test does not meet this one's window, console or
  // auto mode.
  void TearDown() override {
    definirAuto(false);
    definirJanela(nullptr);
    usarConsole(nullptr);
  }
  // Each string is one answer ended by a newline, so an empty string is a bare Enter and takes the
  // question's default. The lines must stand in the order the questions are asked.
  void digitar(std::initializer_list<const char*> linhas) {
    for (const char* l : linhas) con->entradaTexto(std::string(l) + "\n");
  }
  // Window mode: the choice, then the raw answers of the views in order.
  JanelaFalsa& janela(const std::string& escolha, std::vector<std::string> brutas) {
    // A fresh fake on each call keeps the recorded questions of an earlier round out of the
    // counts, which the loop over several choices relies on.
    jan = std::make_shared<JanelaFalsa>();
    jan->respostas.push_back(escolha);
    for (auto& b : brutas) jan->brutas.push_back(std::move(b));
    definirJanela(jan);
    return *jan;
  }
  // The window's log, each piece with its colour.
  std::string naCor(int cor) const {
    // Joins only the pieces written in that colour, so text that was split around another colour
    // comes out run together.
    std::string s;
    for (const auto& [t, c] : jan->escritas)
      if (c == cor) s += t;
    return s;
  }
};

std::vector<std::string> repetir(const std::string& s, int n) { return std::vector<std::string>(n, s); }

}  // namespace

// The accented row shows the unit of the cut: "çãéíõ" is five characters in ten UTF-8 bytes, and a
// limit of 3 keeps "çãé", six bytes. A cut at byte 3 would split the second letter.
TEST(CortarTexto, EspacosViramUmBrancoEOCorteContaCaracteres) {
  struct Caso {
    std::string entrada;
    std::size_t maximo;
    std::string esperado;
  } casos[] = {
      {"  F5 \t e\n\n F6  ", 200, "F5 e F6"},
      {"", 10, ""},
      {" \t\r\n ", 10, ""},
      {"çãéíõ", 3, "çãé"},           // characters, not bytes
      {"Espaço e Enter", 6, "Espaço"},
      {"abc", 0, ""},
  };
  for (const auto& c : casos) EXPECT_EQ(cortarTexto(c.entrada, c.maximo), c.esperado) << c.entrada;
}

TEST(LimparLista, BrancosSaemRotulosCortadosNoMaximo120) {
  EXPECT_EQ(limparLista({"  Esc ", "", "   ", "Shift\tdireito"}), (std::vector<std::string>{"Esc", "Shift direito"}));
  // 130 labels keep the first 120; a label of 80 characters is cut to 60.
  std::vector<std::string> muitas;
  // The labels are numbered so that the checks show which end is dropped: T0 to T119 stay, T120 to
  // T129 go.
  for (int i = 0; i < 130; ++i) muitas.push_back("T" + std::to_string(i));
  auto r = limparLista(muitas);
  ASSERT_EQ(r.size(), 120u);
  EXPECT_EQ(r.front(), "T0");
  EXPECT_EQ(r.back(), "T119");
  EXPECT_EQ(limparLista({std::string(80, 'x')}), (std::vector<std::string>{std::string(60, 'x')}));
  // The accented letter is character 71, past the cut at 60, so nothing of it may remain.
  EXPECT_EQ(limparLista({std::string(70, 'x') + "ç"})[0], std::string(60, 'x'));
  // Blank entries do not use up places among the 120.
  auto comBrancos = repetir(" ", 10);
  // Ten blanks and then K0 to K119 make 130 entries. If blanks took up places, the list would end
  // at K109.
  for (int i = 0; i < 120; ++i) comBrancos.push_back("K" + std::to_string(i));
  EXPECT_EQ(limparLista(comBrancos).back(), "K119");
}

TEST(TecladoDaResposta, DecodificaLimpaEPulaQuandoPulou) {
  // Skipped: none, whatever else came.
  EXPECT_FALSE(tecladoDaResposta(lerRespostaTeclado(R"({"pulou":true,"defeito":["A"]})")));
  // Built by hand, without the decoder, to show that the skip is decided in tecladoDaResposta
  // itself.
  RespostaTeclado pulou;
  pulou.pulou = true;
  EXPECT_FALSE(tecladoDaResposta(pulou));

  auto t = tecladoDaResposta(lerRespostaTeclado(
      R"({"pulou":false,"funcionaram":81,"defeito":["  Ç ","", "Shift"],"presas":["Espaço"],"obs":" tecla   dura\n"})"));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Funcionaram, 81);
  EXPECT_EQ(t->Defeito, (std::vector<std::string>{"Ç", "Shift"}));
  EXPECT_EQ(t->Presas, std::vector<std::string>{"Espaço"});
  EXPECT_EQ(t->Obs, "tecla dura");
  EXPECT_TRUE(t->comDefeito());

  // The observation is cut to 300 characters; the count is taken as sent.
  RespostaTeclado longa;
  // The text is plain ASCII, so size() in bytes equals the number of characters here.
  longa.obs = std::string(400, 'o');
  longa.funcionaram = -3;
  // Repeated labels are not merged: 130 times "F1" still gives 120 entries.
  longa.defeito = repetir("F1", 130);
  t = tecladoDaResposta(longa);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Obs.size(), 300u);
  EXPECT_EQ(t->Funcionaram, -3);
  EXPECT_EQ(t->Defeito.size(), 120u);
}

// The inputs go from no JSON at all, through values that are not objects, to objects whose members
// have the wrong type. A "pulou" holding the text "sim" does not count as a skip, and neither "9"
// nor 2.5 is taken as a count.
TEST(TecladoDaResposta, RespostaQueNaoDecodificaFicaTestadaSemDefeito) {
  for (const char* bruto : {"null", "", "{", "[1,2]", "\"pulou\"", R"({"pulou":"sim","defeito":"A","funcionaram":"9"})",
                            R"({"defeito":[1,null,{"a":1}],"presas":{"x":"y"},"obs":5,"funcionaram":2.5})"}) {
    auto t = tecladoDaResposta(lerRespostaTeclado(bruto));
    ASSERT_TRUE(t) << bruto;
    EXPECT_FALSE(t->comDefeito()) << bruto;
    EXPECT_EQ(t->Funcionaram, 0) << bruto;
    EXPECT_EQ(t->Obs, "") << bruto;
  }
  // Elements of the wrong type are skipped; the texts stay.
  auto t = tecladoDaResposta(lerRespostaTeclado(R"({"defeito":[1,"F2",null]})"));
  EXPECT_EQ(t->Defeito, std::vector<std::string>{"F2"});
  auto tela = telaDaResposta(lerRespostaTela("nada disso"));
  ASSERT_TRUE(tela);
  EXPECT_FALSE(tela->comDefeito());
}

TEST_F(Pecas, ModoAutomaticoNaoPerguntaNada) {
  definirAuto(true);
  Ficha f;
  testarPecas(f);
  EXPECT_FALSE(f.Pecas);
  // Nothing at all may be written, not even the section heading.
  EXPECT_TRUE(con->escritas.empty());
}

TEST_F(Pecas, PularOuRespostaVaziaDeixaSemPecas) {
  for (const char* escolha : {"", "pular"}) {
    janela(escolha, {});
    Ficha f;
    testarPecas(f);
    EXPECT_FALSE(f.Pecas) << escolha;
    // One question means that only the choice was shown and neither view was opened. The assertion
    // also guards the index below it.
    ASSERT_EQ(jan->perguntas.size(), 1u);
    const auto& p = jan->perguntas[0];
    EXPECT_EQ(p.tipo, "escolha");
    EXPECT_EQ(p.titulo, "Teste das peças");
    // Leaving the question unanswered must skip the test, so that no result is recorded that
    // nobody gave.
    EXPECT_EQ(p.padrao, "pular");
    ASSERT_EQ(p.opcoes.size(), 4u);
    EXPECT_EQ(p.opcoes[0].Valor, "tudo");
    EXPECT_EQ(p.opcoes[0].Dica, "uns 2 minutos");
    EXPECT_EQ(p.opcoes[3].Rotulo, "Pular");
    // A skip at the first question writes neither the heading nor a "pulado" line, unlike a skip
    // inside a view.
    EXPECT_EQ(jan->saida(), "");
  }
}

TEST_F(Pecas, ConsoleListaDeTresTeclasNumaLinhaEhUmDefeito) {
  // "2" picks the keyboard alone, "n" says that not every key works, and the third line is the
  // free text about the keys.
  digitar({"2", "n", "  F5,  F6 e   Ç  "});
  Ficha f;
  testarPecas(f);
  ASSERT_TRUE(f.Pecas);
  ASSERT_TRUE(f.Pecas->Teclado);
  EXPECT_FALSE(f.Pecas->Tela);
  // The typed line is tidied but not split at the commas, so three keys make one entry and the
  // progress line says "1 tecla".
  EXPECT_EQ(f.Pecas->Teclado->Defeito, std::vector<std::string>{"F5, F6 e Ç"});
  // The console never asks how many keys worked, so the count stays 0.
  EXPECT_EQ(f.Pecas->Teclado->Funcionaram, 0);
  const std::string s = con->saida();
  EXPECT_TRUE(contem(s, "Teste do teclado: todas as teclas funcionam? (S/n)")) << s;
  EXPECT_TRUE(contem(s, "Quais teclas não funcionam?")) << s;
  EXPECT_TRUE(contem(con->saidaNaCor(corCiano), "TESTE DAS PEÇAS"));
  EXPECT_TRUE(contem(s, "  Teclado 1 tecla sem funcionar: F5, F6 e Ç\r\n")) << s;
  EXPECT_TRUE(contem(con->saidaNaCor(corVermelho), "1 tecla sem funcionar: F5, F6 e Ç"));
  EXPECT_FALSE(contem(s, "Teste da tela"));
}

TEST_F(Pecas, ConsoleTudoSemDefeitoETelaComDefeitoCortadoEm200) {
  const std::string longo(250, 'L');
  // "1" picks both parts, the bare Enter accepts the "S" of the keyboard question, and "n" leads
  // to the question about the defect.
  digitar({"1", "", "n", longo.c_str()});
  Ficha f;
  testarPecas(f);
  ASSERT_TRUE(f.Pecas);
  ASSERT_TRUE(f.Pecas->Teclado);
  EXPECT_FALSE(f.Pecas->Teclado->comDefeito());
  ASSERT_TRUE(f.Pecas->Tela);
  // The console's free text is kept up to 200 characters, well beyond the 60 that limparLista
  // leaves of a label.
  EXPECT_EQ(f.Pecas->Tela->Defeitos, std::vector<std::string>{std::string(200, 'L')});
  const std::string s = con->saida();
  EXPECT_TRUE(contem(s, "Teste da tela: a tela está sem pixel morto, mancha ou linha? (S/n)"));
  EXPECT_TRUE(contem(s, "Qual defeito?"));
  EXPECT_TRUE(contem(con->saidaNaCor(corVerde), "todas as teclas funcionando ok"));
  EXPECT_TRUE(contem(con->saidaNaCor(corVermelho), "com defeito: " + std::string(200, 'L')));
}

TEST_F(Pecas, JanelaTelaPuladaDeixaSemPecas) {
  janela("tela", {R"({"pulou":true})"});
  Ficha f;
  testarPecas(f);
  // The only part chosen was skipped inside its view, so the record stays empty, yet the grey line
  // still tells the technician so.
  EXPECT_FALSE(f.Pecas);
  ASSERT_EQ(jan->perguntas.size(), 2u);
  EXPECT_EQ(jan->perguntas[1].tipo, "tela");
  EXPECT_EQ(jan->perguntas[1].titulo, "Teste da tela");
  EXPECT_TRUE(contem(jan->perguntas[1].texto, "uma cor de cada vez em tela cheia"));
  EXPECT_TRUE(contem(naCor(corCinza), "  Tela: pulada\r\n")) << jan->saida();
}

TEST_F(Pecas, JanelaTecladoETelaComDefeitosVaoParaOLaudo) {
  // A label holding markup stands for text the page could send. At 28 characters it is under the
  // limit of 60 and reaches the report uncut.
  const std::string hostil = "<img src=x onerror=alert(1)>";
  janela("tudo", {R"({"pulou":false,"funcionaram":76,"defeito":["F5","Ç"],"presas":[")" + hostil +
                      R"("],"obs":"letra  apagada"})",
                  R"({"defeitos":["Linhas na tela"],"obs":" canto  de cima "})"});
  Ficha f = teste_laudo::ficha();
  // The sample record may carry its own results for the parts; clearing them makes sure that what
  // the report shows came from this window.
  f.Pecas.reset();
  testarPecas(f);
  ASSERT_EQ(jan->perguntas.size(), 3u);
  EXPECT_EQ(jan->perguntas[1].tipo, "teclado");
  EXPECT_EQ(jan->perguntas[1].titulo, "Teste do teclado");
  EXPECT_TRUE(contem(jan->perguntas[1].texto, "A tecla Fn e as de brilho e volume não chegam ao Windows"));
  ASSERT_TRUE(f.Pecas && f.Pecas->Teclado && f.Pecas->Tela);
  EXPECT_EQ(f.Pecas->Teclado->Obs, "letra apagada");
  EXPECT_EQ(f.Pecas->Tela->Obs, "canto de cima");
  // The progress log shows the label exactly as received; escaping is the job of the report page,
  // checked at the end of this test.
  EXPECT_TRUE(contem(naCor(corVermelho),
                     "2 teclas sem funcionar (F5, Ç) e 1 tecla presa (" + hostil + ")"))
      << jan->saida();
  EXPECT_TRUE(contem(naCor(corVermelho), "com defeito: Linhas na tela"));

  Avaliacao a = avaliar(f);
  auto pagina = paginaDoLaudo(montarDadosLaudo(f, a, teste_laudo::loja(), teste_laudo::atendimento(), ""));
  ASSERT_TRUE(pagina) << pagina.error().mensagem;
  const std::string& html = *pagina;
  for (const char* esperado : {"<b>Teclado</b>", "testado tecla por tecla", "Teclado com defeito", "76 teclas funcionando",
                               "sem funcionar: F5, Ç", "letra apagada", "<b>Tela</b>",
                               "testada em cores de tela cheia", "Tela com defeito", "<li>Linhas na tela</li>",
                               "<li>canto de cima</li>"})
    EXPECT_TRUE(contem(html, esperado)) << esperado;
  EXPECT_TRUE(contem(html, "presa (repete sozinha): &lt;img src=x onerror=alert(1)&gt;"));
  // Looks for the raw form anywhere in the page, so one escaped copy beside an unescaped one would
  // still fail.
  EXPECT_FALSE(contem(html, hostil));
}

// A count of 0 with no defects reads as "todas as teclas", since the console gives no count;
// otherwise the number is shown, with its own singular. With both kinds of defect each list moves
// into parentheses after its count.
TEST_F(Pecas, LinhasDeProgresso) {
  struct Caso {
    std::optional<TesteTeclado> t;
    int cor;
    std::string esperado;
  } casos[] = {
      {std::nullopt, corCinza, "  Teclado: pulado\r\n"},
      {TesteTeclado{}, corVerde, "  Teclado todas as teclas funcionando ok\r\n"},
      {TesteTeclado{84, {}, {}, ""}, corVerde, "  Teclado 84 teclas funcionando ok\r\n"},
      {TesteTeclado{1, {}, {}, ""}, corVerde, "  Teclado 1 tecla funcionando ok\r\n"},
      {TesteTeclado{84, {}, {"A", "Espaço"}, ""}, corVermelho, "  Teclado 2 teclas presa, repetindo sozinha: A, Espaço\r\n"},
      {TesteTeclado{84, {"F1"}, {}, ""}, corVermelho, "  Teclado 1 tecla sem funcionar: F1\r\n"},
      {TesteTeclado{84, {"F1", "F2"}, {"A"}, ""}, corVermelho, "  Teclado 2 teclas sem funcionar (F1, F2) e 1 tecla presa (A)\r\n"},
  };
  for (const auto& c : casos) {
    // The fake console gathers everything written during the test, so it is emptied before each
    // exact comparison.
    con->escritas.clear();
    escreverTeclado(c.t);
    EXPECT_EQ(con->saida(), c.esperado);
    // Only part of the line is coloured, so the coloured text is looked up inside the expected
    // line. An empty text would be found in any line, which is why the next check demands that
    // some was written.
    EXPECT_TRUE(contem(c.esperado, texto::aparar(con->saidaNaCor(c.cor)))) << c.esperado;
    EXPECT_FALSE(texto::aparar(con->saidaNaCor(c.cor)).empty()) << c.esperado;
  }
  // Counts of a thousand or more use the number format.
  con->escritas.clear();
  // The record is built directly, so the limit of 120 entries in limparLista does not apply and a
  // four-digit count can be reached.
  escreverTeclado(TesteTeclado{0, repetir("x", 1200), {}, ""});
  EXPECT_TRUE(contem(con->saida(), "1.200 teclas sem funcionar: "));

  con->escritas.clear();
  escreverTela(std::nullopt);
  escreverTela(TesteTela{});
  escreverTela(TesteTela{{"Linhas na tela", "Mancha ou parte escura"}, ""});
  EXPECT_EQ(con->saida(),
            "  Tela: pulada\r\n  Tela sem defeito nas cores ok\r\n  Tela com defeito: Linhas na tela, Mancha ou parte escura\r\n");
  // The label "  Tela " is outside the colour, and of the three lines just written only the one
  // without defects is green.
  EXPECT_EQ(con->saidaNaCor(corVerde), "sem defeito nas cores ok\r\n");
}
