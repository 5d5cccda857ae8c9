/*
 * Checks the dialogue primitives against a fake console and a fake window, so no test needs a real
 * terminal. Tests queue input or answers on the fakes, call a primitive, then compare its result
 * with the text, colours, reads and questions the fakes recorded. The console, the window and the
 * auto flag are process-wide, so the fixture sets them before a test and clears them afterwards.
 * The cases run from raw writing and line reading up to questions, forms and lists, then repeat
 * the questions in auto mode and with a window open. Two groups test pure text parsing and need no
 * fixture.
 */
#include <gtest/gtest.h>

#include <memory>

#include "base/texto.h"
#include "dialogo/dialogo.h"
#include "dialogo/teste/console.h"

namespace {

// Each test gets a fresh fake console (redirected input and output unless
// the test says otherwise), no window, no auto mode.
class Dialogo : public ::testing::Test {
 protected:
  // Shared with the dialogue module through usarConsole, so the test can queue input and inspect
  // the recordings while the primitives use the same object.
  std::shared_ptr<ConsoleFalso> con = std::make_shared<ConsoleFalso>();

  // The fake has to be installed before iniciarConsole, which probes whatever console is current.
  // Some tests call this again in a loop; it restores the global state but keeps the same fake,
  // with its recordings.
  void SetUp() override {
    definirAuto(false);
    definirJanela(nullptr);
    usarConsole(con);
    iniciarConsole();
  }
  // An empty atributos means no colour was ever set, as with redirected output, so there is
  // nothing to check. Clearing the globals keeps a fake from leaking into the next test.
  void TearDown() override {
    // Whatever a primitive did, the console is left in the normal colour.
    if (!con->atributos.empty()) {
      EXPECT_EQ(con->atributos.back(), corNormal);
    }
    definirAuto(false);
    definirJanela(nullptr);
    usarConsole(nullptr);
  }
  // Changing the flags on the fake is not enough: the module works from its last probe, so
  // iniciarConsole must run again before the test writes or reads.
  void console(bool saida, bool entrada) {
    con->saidaEhConsole = saida;
    con->entradaEhConsole = entrada;
    iniciarConsole();
  }
  // The caller keeps the returned pointer to queue answers and read the logged questions; the
  // module holds the same window until TearDown forgets it.
  std::shared_ptr<JanelaFalsa> abrirJanela() {
    auto j = std::make_shared<JanelaFalsa>();
    definirJanela(j);
    return j;
  }
};

// Counts UTF-16 code units, the measure by which wide writes are cut, not characters.
std::u16string unidades(std::size_t n, char16_t c) { return std::u16string(n, c); }

}  // namespace

TEST_F(Dialogo, EscritaLargaEmPedacosSemPartirParSubstituto) {
  console(true, false);
  // The emoji's pair would straddle the 8000-unit boundary.
  std::string t = std::string(7999, 'a') + "🔥" + "b";
  escrever(t);
  ASSERT_EQ(con->pedacosWide.size(), 2u);
  EXPECT_EQ(con->pedacosWide[0], unidades(7999, u'a'));
  // The text has 7999 + 2 + 1 = 8002 units. A cut at 8000 would leave half a pair at the end of
  // the first piece, so that piece stops at 7999 and the second holds 3 units.
  EXPECT_EQ(con->pedacosWide[1], u"🔥b");

  con->pedacosWide.clear();
  // Without pairs the pieces fill up completely: 16001 = 8000 + 8000 + 1.
  escrever(std::string(16001, 'x'));
  ASSERT_EQ(con->pedacosWide.size(), 3u);
  EXPECT_EQ(con->pedacosWide[0].size(), 8000u);
  EXPECT_EQ(con->pedacosWide[1].size(), 8000u);
  EXPECT_EQ(con->pedacosWide[2].size(), 1u);
}

TEST_F(Dialogo, EscritaLargaParaNaPrimeiraFalha) {
  console(true, false);
  // One wide write succeeds and the next fails. The 30000 units would need four pieces, so two
  // attempts and one recorded piece show that the rest is abandoned after the failure.
  con->widesAteFalhar = 1;
  escrever(std::string(30000, 'x'));
  EXPECT_EQ(con->tentativasWide, 2);
  EXPECT_EQ(con->pedacosWide.size(), 1u);
}

TEST_F(Dialogo, SaidaRedirecionadaRecebeOsBytesSemCores) {
  linhaCor(corVerde, "  Memória: %v GB", 8);
  // The lone 0xFF is not valid UTF-8; redirected output must still pass it through unchanged
  // instead of replacing it.
  escrever("ação\xff");
  EXPECT_EQ(con->saida(), "  Memória: 8 GB\r\nação\xff");
  EXPECT_TRUE(con->atributos.empty());
}

TEST_F(Dialogo, ControlesDeTextosDeForaNaoChegamAoTerminal) {
  // A WMI name with colour and title sequences, bell, C1 CSI (U+009B) and DEL;
  // the line's own CR LF, tab and the rewrite CR stay.
  const std::string nome = "Intel\x01\x1b[31mX\x1b[0m\x1b]0;t\x07\xc2\x9b" "2J\x7f Ç\xc2\xa0!";
  linha("  %s\tok", nome);
  escrever("\r  fim\r");
  // Only the control characters themselves go; the printable remainder of each sequence, such as
  // "[31m", stays as harmless text. U+009B and the no-break space U+00A0 share the lead byte 0xC2,
  // so the filter has to work on whole characters: the first is dropped and the second kept.
  const std::string esperado = "  Intel[31mX[0m]0;t2J Ç\xc2\xa0!\tok\r\n\r  fim\r";
  EXPECT_EQ(con->saida(), esperado);

  console(true, false);
  linha("  %s\tok", nome);
  escrever("\r  fim\r");
  ASSERT_FALSE(con->pedacosWide.empty());
  std::u16string tudo;
  // The pieces are joined first because the check is about the text, not about how many writes
  // carried it.
  for (const auto& p : con->pedacosWide) tudo += p;
  EXPECT_EQ(tudo, texto::paraUTF16(esperado));
}

TEST_F(Dialogo, LinhaCorNoConsoleVoltaAoNormal) {
  console(true, false);
  linhaCor(corAmarelo, "Aviso %d", 3);
  // The line ending is written in the colour too; the return to normal comes after it.
  EXPECT_EQ(con->saidaNaCor(corAmarelo), "Aviso 3\r\n");
  EXPECT_EQ(con->atributos, (std::vector<int>{corAmarelo, corNormal}));
}

TEST_F(Dialogo, LeitorRedirecionado) {
  // BOM at the start, CR LF, a line split across reads, a last line without LF.
  con->entradaTexto("\xEF\xBB\xBF  João \r\nsegunda\nab");
  con->entradaTexto("c\n  ");
  con->entradaTexto("fim");
  // Byte order mark, carriage return and surrounding blanks are all stripped from the typed line.
  EXPECT_EQ(lerLinha(), "João");
  EXPECT_EQ(con->leiturasBytes, 1);
  EXPECT_EQ(lerLinha(), "segunda");
  EXPECT_EQ(con->leiturasBytes, 1);  // the rest was kept for this call
  // "ab" was left over from the first read and "c" opens the second, so the line is joined across
  // both. The blanks after it stay buffered and lead the last line, where trimming removes them.
  EXPECT_EQ(lerLinha(), "abc");
  EXPECT_FALSE(fimDaEntrada());
  EXPECT_EQ(lerLinha(), "fim");  // what came before the end counts
  EXPECT_FALSE(fimDaEntrada());
  // End of input is reported only when a call has no text at all to return; the unterminated "fim"
  // still counted as an answer.
  EXPECT_EQ(lerLinha(), "");
  EXPECT_TRUE(fimDaEntrada());
}

TEST_F(Dialogo, LeitorTrocaBytesInvalidosEErroDeLeituraViraFim) {
  // 0xE3 would open a three-byte UTF-8 sequence, but "o" cannot continue it, so that single byte
  // becomes U+FFFD and the "o" survives.
  con->entradaTexto("Jo\xe3o\n");  // a Latin-1 file
  // The input ends with a read error instead of a plain end; the line already received is still
  // delivered, and the next call reports the end.
  con->erroNoFim = true;
  EXPECT_EQ(lerLinha(), "Jo\xEF\xBF\xBDo");
  EXPECT_EQ(lerLinha(), "");
  EXPECT_TRUE(fimDaEntrada());
}

TEST_F(Dialogo, LeituraDoConsoleECaidaParaOLeitor) {
  console(false, true);
  con->leiturasWide.push_back(u"  Olá mundo \r\n");
  // A failed wide read. The same lerLinha call must then turn to the byte reader, so the caller
  // gets "de bytes" and not an empty line.
  con->leiturasWide.push_back(std::nullopt);
  con->entradaTexto("de bytes\n");
  EXPECT_EQ(lerLinha(), "Olá mundo");
  EXPECT_EQ(lerLinha(), "de bytes");
  EXPECT_EQ(con->leiturasWideFeitas, 2);
}

TEST_F(Dialogo, AbrirConsoleNovoDescartaOLeitorESondaDeNovo) {
  con->entradaTexto("um\ndois\n");
  EXPECT_EQ(lerLinha(), "um");
  int sondagens = con->sondagens;

  abrirConsole();  // no new console: the buffered rest stays
  // The probe runs again even when no console was created, since the standard handles may still
  // have changed.
  EXPECT_EQ(con->sondagens, sondagens + 1);
  con->entradaTexto("tres\n");
  EXPECT_EQ(lerLinha(), "dois");

  con->entradaTexto("quatro\ncinco\n");
  EXPECT_EQ(lerLinha(), "tres");
  EXPECT_EQ(lerLinha(), "quatro");  // "cinco" is now in the buffer
  con->criaConsole = true;
  // Both flags must be set before abrirConsole, because that call creates the console and probes
  // it.
  con->saidaEhConsole = true;
  abrirConsole();
  // Nothing else is queued, so "cinco" would come back here if the old buffer had been kept.
  EXPECT_EQ(lerLinha(), "");  // the old input's rest is gone
  linha("x");
  EXPECT_EQ(con->pedacosWide.size(), 1u);  // and the new output is a console
}

TEST_F(Dialogo, TituloDaJanelaDoConsole) {
  tituloJanela("Zelk Raraduzida 1.6.0 — diagnóstico");
  EXPECT_EQ(con->tituloAtual, u"Zelk Raraduzida 1.6.0 — diagnóstico");
}

TEST_F(Dialogo, PerguntarEscrevePromptEmCiano) {
  console(true, false);
  con->entradaTexto("resposta\n");
  EXPECT_EQ(perguntar("Nome:"), "resposta");
  // perguntar adds the blank after the colon itself, and the colour is back to normal before the
  // answer is read.
  EXPECT_EQ(con->saidaNaCor(corCiano), "Nome: ");
  EXPECT_EQ(con->atributos, (std::vector<int>{corCiano, corNormal}));
}

TEST_F(Dialogo, SimNao) {
  struct Caso {
    bool padrao;
    std::string entrada;
    bool esperado;
    // How many times the reminder must appear, one for each answer that was refused.
    int avisos;
  };
  const Caso casos[] = {
      {false, "sim\n", true, 0},        // first letter counts
      {false, "x\nn\n", false, 1},      // x asks again
      {false, "x\nS\n", true, 1},
      {true, "\n", true, 0},            // empty takes the default
      {true, "Não\n", false, 0},
      {false, "", false, 0},            // closed input: the default, no loop
      {true, "", true, 0},
  };
  for (const auto& c : casos) {
    // Restores the globals for each case. It does not create a new fake, so the recorded output
    // has to be emptied by hand or the previous case's text would be counted again.
    SetUp();
    con->escritas.clear();
    con->pedacosBytes.clear();
    con->entradaTexto(c.entrada);
    EXPECT_EQ(simNao("Continuar?", c.padrao), c.esperado) << c.entrada;
    std::string s = con->saida();
    std::size_t avisos = 0;
    for (auto p = s.find("  Responda S (sim) ou N (não).\r\n"); p != std::string::npos;
         p = s.find("  Responda S (sim) ou N (não).\r\n", p + 1))
      ++avisos;
    EXPECT_EQ(avisos, static_cast<std::size_t>(c.avisos)) << c.entrada;
    // The capital letter in the hint marks the default that an empty answer takes.
    EXPECT_TRUE(texto::comeca(s, c.padrao ? "Continuar? (S/n) " : "Continuar? (s/N) ")) << s;
  }
}

TEST_F(Dialogo, Escolher) {
  const std::vector<Opcao> opcoes = {
      {"rapido", "Rápido", "5 min", false}, {"ssd", "SSD", "", false}, {"completo", "Completo", "", false}};
  struct Caso {
    std::string entrada;
    std::string esperado;
    int avisos;
  };
  // With three options, 0 and 9 are out of range and each costs one reminder before 3 is accepted.
  // "2x" is refused as a whole, not read as 2. An answer may also be an option's value, in either
  // case.
  const Caso casos[] = {
      {"2\n", "ssd", 0},
      {"COMPLETO\n", "completo", 0},    // the value as the option spells it
      {"0\n9\n3\n", "completo", 2},
      {"-1\n2x\n1\n", "rapido", 2},
      {"\n", "ssd", 0},
      {"", "ssd", 0},                   // closed input: the default
  };
  for (const auto& c : casos) {
    SetUp();
    con->escritas.clear();
    con->pedacosBytes.clear();
    con->entradaTexto(c.entrada);
    EXPECT_EQ(escolher("DURAÇÃO", "Quanto tempo?", opcoes, "ssd"), c.esperado) << c.entrada;
    std::string s = con->saida();
    // An option's hint follows its label in parentheses, and an option without one gets no empty
    // pair.
    EXPECT_TRUE(texto::comeca(s, "DURAÇÃO\r\n  Quanto tempo?\r\n  1 = Rápido (5 min)\r\n  2 = SSD\r\n  3 = Completo\r\n"
                                 "Escolha (número, Enter = padrão): "))
        << s;
    std::size_t avisos = 0;
    for (auto p = s.find("  Digite o número de uma das opções.\r\n"); p != std::string::npos;
         p = s.find("  Digite o número de uma das opções.", p + 1))
      ++avisos;
    EXPECT_EQ(avisos, static_cast<std::size_t>(c.avisos)) << c.entrada;
  }
}

TEST_F(Dialogo, EscolherSemTituloNemTexto) {
  con->entradaTexto("1\n");
  EXPECT_EQ(escolher("", "", {{"a", "A", "", false}}, "a"), "a");
  // An empty title or text leaves no blank line behind; the options come first.
  EXPECT_TRUE(texto::comeca(con->saida(), "  1 = A\r\nEscolha")) << con->saida();
}

// A text of several lines (the cleanup lists its categories) keeps every line
// indented and ended by CR LF on the console; the window gets it unchanged.
TEST_F(Dialogo, TextoDeVariasLinhasNoConsole) {
  console(true, false);
  const std::string txt = "Temporários: 5 MB\nCaches: 3 MB\r\n\nSó temporários.";
  // One Enter for each console question below: escolher takes its default, marcar selects nothing.
  con->entradaTexto("\n\n");
  EXPECT_EQ(escolher("Limpar?", txt, {{"sim", "Sim", "", false}}, "sim"), "sim");
  // The text mixes LF and CR LF. Both become CR LF, each line with content gets two blanks, and
  // the empty line stays without indentation.
  EXPECT_TRUE(texto::comeca(con->saida(), "Limpar?\r\n  Temporários: 5 MB\r\n  Caches: 3 MB\r\n\r\n"
                                          "  Só temporários.\r\n  1 = Sim\r\n"))
      << con->saida();
  EXPECT_EQ(con->saidaNaCor(corCinza), "  Temporários: 5 MB\r\n  Caches: 3 MB\r\n\r\n  Só temporários.\r\n");
  con->escritas.clear();
  EXPECT_TRUE(marcar("Programas", txt, {{"a", "A", "", false}}, "Ok").empty());
  EXPECT_TRUE(texto::comeca(con->saida(), "\r\nProgramas\r\n  Temporários: 5 MB\r\n  Caches: 3 MB\r\n\r\n"
                                          "  Só temporários.\r\n     1. A\r\n"))
      << con->saida();

  auto j = abrirJanela();
  j->respostas.push_back("sim");
  EXPECT_EQ(escolher("Limpar?", txt, {{"sim", "Sim", "", false}}, "sim"), "sim");
  ASSERT_EQ(j->perguntas.size(), 1u);
  EXPECT_EQ(j->perguntas[0].texto, txt);
}

TEST_F(Dialogo, FormularioNoConsole) {
  console(true, false);
  const std::vector<Campo> campos = {
      campo("nome", "Nome", "", "", "", false, true),
      campo("tel", "Telefone", "", "", "tel"),
      campo("cidade", "Cidade", "Recife", "", "", false, true),
  };
  // In order: an empty answer to the required name, refused and asked again; the name, trimmed; an
  // empty optional phone; and Enter for the city, whose default satisfies the required rule.
  con->entradaTexto("\n  Ana  \n\n\n");
  auto r = formulario("Cliente", "Quem trouxe o computador", campos, "Continuar");
  EXPECT_EQ(r, (std::map<std::string, std::string>{{"nome", "Ana"}, {"tel", ""}, {"cidade", "Recife"}}));
  // The title is put in capitals. Prompts run together here because the line break after an answer
  // comes from the terminal's echo, which the fake does not record.
  EXPECT_EQ(con->saida(),
            "\r\nCLIENTE\r\nQuem trouxe o computador\r\n"
            "Nome:   Esse campo é obrigatório.\r\nNome: Telefone (ou Enter): Cidade [Recife]: ");
  EXPECT_EQ(con->saidaNaCor(corCiano), "CLIENTE\r\nNome: Nome: Telefone (ou Enter): Cidade [Recife]: ");
  EXPECT_EQ(con->saidaNaCor(corAmarelo), "  Esse campo é obrigatório.\r\n");
}

TEST_F(Dialogo, FormularioSenhaNaoApareceNaTela) {
  console(true, false);
  const std::vector<Campo> campos = {campo("nome", "Nome", "Loja", ""), campo("codigo", "Código", "", "", "senha")};
  con->entradaTexto("\nsegredo-123\n");
  auto r = formulario("Loja", "", campos, "Salvar");
  EXPECT_EQ(r.at("codigo"), "segredo-123");
  // Echo goes off only around the secret field, and comes back on.
  EXPECT_EQ(con->ecos, (std::vector<bool>{false, true}));
  EXPECT_FALSE(texto::contem(con->saida(), "segredo")) << con->saida();
  // With echo off the user's Enter does not show either, so the program writes the line break
  // itself.
  EXPECT_TRUE(texto::termina(con->saida(), "Código (ou Enter): \r\n")) << con->saida();
}

TEST_F(Dialogo, FormularioObrigatorioNoFimDaEntradaNaoRepete) {
  const std::vector<Campo> campos = {campo("tecnico", "Técnico", "", "", "", false, true),
                                     campo("os", "OS", "17", "")};
  con->entradaTexto("\n");  // one typed empty line, then the input ends
  auto r = formulario("Atendimento", "", campos, "Ok");
  // Once the input has ended a required field is left empty instead of being asked forever, while
  // the next field still falls back to its default.
  EXPECT_EQ(r, (std::map<std::string, std::string>{{"tecnico", ""}, {"os", "17"}}));
  // An upper bound, not an exact count: it is there to catch a loop that keeps reading a closed
  // input.
  EXPECT_LE(con->leiturasBytes, 4);
  EXPECT_TRUE(texto::contem(con->saida(), "  Esse campo é obrigatório.")) << con->saida();  // the typed empty line
}

TEST(EscolherNumeros, ListasDigitadas) {
  struct Caso {
    std::string resposta;
    int quantos;
    std::vector<int> esperado;
  };
  // Ranges are cut to the limit, so "4-9" of 6 gives 4, 5, 6, while a reversed one gives nothing.
  // A malformed item such as "1-2-3" is dropped whole, with no part of it used, and a number too
  // large for int is ignored too.
  const Caso casos[] = {
      {"3-5, 1;1", 6, {3, 4, 5, 1}},
      {"5-3", 6, {}},
      {"0,7,2", 6, {2}},
      {"3,3", 6, {3}},
      {"2 \t 4;;,6", 6, {2, 4, 6}},
      {"-2,x,1-,2-a,1-2-3", 6, {}},
      {"4-9", 6, {4, 5, 6}},
      {"1-2000000000", 3, {1, 2, 3}},
      {"99999999999999", 3, {}},
      {"1", 0, {}},
  };
  for (const auto& c : casos) EXPECT_EQ(escolherNumeros(c.resposta, c.quantos), c.esperado) << c.resposta;
}

TEST_F(Dialogo, MarcarNoConsole) {
  console(true, false);
  // Ten options, so the numbering reaches two digits and the alignment of the shorter numbers can
  // be checked. Only the first and third are marked.
  const std::vector<Opcao> opcoes = {{"a", "Atualizador", "", true}, {"b", "Nuvem", "", false},
                                     {"c", "Chat", "", true},        {"d", "D", "", false},
                                     {"e", "E", "", false},          {"f", "F", "", false},
                                     {"g", "G", "", false},          {"h", "H", "", false},
                                     {"i", "I", "", false},          {"j", "J", "", false}};
  // One line for each of the next four calls; the fifth meets the end of the input.
  con->entradaTexto("SIM\n3-5, 1;1\n\n5-3\n");
  // "SIM" takes the marked options. The result holds positions from 0, although the screen numbers
  // from 1.
  EXPECT_EQ(marcar("Programas", "Quais desligar?", opcoes, "Desligar"), (std::vector<int>{0, 2}));
  std::string s = con->saida();
  EXPECT_TRUE(texto::comeca(s, "\r\nProgramas\r\n  Quais desligar?\r\n  *  1. Atualizador\r\n     2. Nuvem\r\n"
                               "  *  3. Chat\r\n"))
      << s;
  EXPECT_TRUE(texto::contem(s, "    10. J\r\n"));
  EXPECT_TRUE(texto::termina(s, "S = os marcados com *, números (ex.: 1,3,5) ou Enter para não mexer: "));
  EXPECT_EQ(con->saidaNaCor(corAmarelo), "  *  1. Atualizador\r\n  *  3. Chat\r\n");

  // "3-5, 1;1" reads as 3, 4, 5, 1 and comes back as positions 2, 3, 4, 0: typing order is kept
  // and the repeat dropped.
  EXPECT_EQ(marcar("Programas", "", opcoes, "Desligar"), (std::vector<int>{2, 3, 4, 0}));
  EXPECT_TRUE(marcar("Programas", "", opcoes, "Desligar").empty());
  EXPECT_TRUE(marcar("Programas", "", opcoes, "Desligar").empty());
  EXPECT_TRUE(marcar("Programas", "", opcoes, "Desligar").empty());  // closed input

  con->escritas.clear();
  con->entradaTexto("s\n");
  EXPECT_TRUE(marcar("Outros", "", {{"x", "X", "", false}}, "Ok").empty());  // "s" ticks the marked: none
  // With no marked option the prompt leaves out the S choice.
  EXPECT_TRUE(texto::termina(con->saida(), "\r\nOutros\r\n     1. X\r\nNúmeros (ex.: 1,3,5) ou Enter para não mexer: "))
      << con->saida();
}

TEST_F(Dialogo, EsperarEnterNoConsole) {
  console(true, false);
  con->entradaTexto("\n");
  esperarEnter("Aperte Enter para fechar.");
  EXPECT_EQ(con->saida(), "Aperte Enter para fechar.");
  EXPECT_EQ(con->saidaNaCor(corCinza), "Aperte Enter para fechar.");
  EXPECT_EQ(con->leiturasBytes, 1);
}

TEST_F(Dialogo, ModoAutomaticoNaoPerguntaNada) {
  definirAuto(true);
  // Answers are queued so that a primitive that wrongly reads would get one; the read count at the
  // end must stay 0.
  con->entradaTexto("1\n1\n1\n1\n1\n1\n");
  const std::vector<Opcao> opcoes = {{"a", "A", "", true}, {"b", "B", "", true}};
  // Both options are marked, yet auto mode selects none: the marks are suggestions, not defaults.
  EXPECT_TRUE(marcar("T", "x", opcoes, "Ok").empty());
  // A required field without a default comes back empty, because nobody is there to be asked.
  EXPECT_EQ(formulario("T", "", {campo("n", "", "padrão", "", "", false, true), campo("m", "", "", "", "", false, true)},
                       "Ok"),
            (std::map<std::string, std::string>{{"n", "padrão"}, {"m", ""}}));
  EXPECT_EQ(escolher("T", "x", opcoes, "b"), "b");
  esperarEnter("Enter");
  EXPECT_EQ(con->saida(), "");  // all of the above print nothing

  EXPECT_FALSE(simNao("Limpar?", false));
  EXPECT_TRUE(simNao("Testar?", true));
  EXPECT_EQ(perguntar("Nome:"), "");
  // Yes/no questions and free prompts do leave their wording in the output, closed by a CR LF that
  // stands in for the answer.
  EXPECT_EQ(con->saida(), "Limpar? (s/N) \r\nTestar? (S/n) \r\nNome: \r\n");
  EXPECT_EQ(con->leiturasBytes, 0);
}

TEST(TextoJanela, PromptsDoConsole) {
  struct Caso {
    std::string prompt, texto, padrao;
  };
  // Only a bracket at the end of the prompt names the default, matched to its outer pair, so
  // "[Centro [SP]]" gives "Centro [SP]" and "[a] b" stays text. Of the parentheses, just those
  // that mention Enter are removed; "(opcional)" and "(S/n)" stay.
  const Caso casos[] = {
      {"Nome do cliente (ou Enter) [Maria]:", "Nome do cliente", "Maria"},
      {"  Cidade [Recife]:  ", "Cidade", "Recife"},
      {"Cidade [Recife] :", "Cidade", "Recife"},
      {"Loja [Centro [SP]]:", "Loja", "Centro [SP]"},
      {"Escolha (número, Enter = padrão):", "Escolha", ""},
      {"Modelo (opcional) (Enter pula):", "Modelo (opcional)", ""},
      {"Senha []:", "Senha", ""},
      {"Observação [a] b:", "Observação [a] b", ""},
      {"Sem padrão", "Sem padrão", ""},
      {"Continuar? (S/n)", "Continuar? (S/n)", ""},
      {"", "", ""},
  };
  for (const auto& c : casos) {
    auto [t, p] = textoJanela(c.prompt);
    EXPECT_EQ(t, c.texto) << c.prompt;
    EXPECT_EQ(p, c.padrao) << c.prompt;
  }
}

TEST_F(Dialogo, JanelaPerguntarESimNao) {
  console(true, true);
  auto j = abrirJanela();
  // Used up in call order: two for perguntar, three for simNao.
  j->respostas = {"Maria", " João ", "S", "N", ""};
  // A window answer equal to the default is returned as empty, just as Enter would be on the
  // console, so callers treat both alike.
  EXPECT_EQ(perguntar("Nome do cliente (ou Enter) [Maria]:"), "");  // the default itself
  EXPECT_EQ(perguntar("Nome do cliente (ou Enter) [Maria]:"), "João");
  ASSERT_EQ(j->perguntas.size(), 2u);
  EXPECT_EQ(j->perguntas[0].tipo, "texto");
  EXPECT_EQ(j->perguntas[0].texto, "Nome do cliente");
  EXPECT_EQ(j->perguntas[0].padrao, "Maria");

  EXPECT_TRUE(simNao("  Continuar? ", false));
  EXPECT_FALSE(simNao("Continuar?", true));
  // The default is yes, yet an empty window answer means no; on the console an empty line would
  // take the default.
  EXPECT_FALSE(simNao("Continuar?", true));  // a value that does not fit is no
  EXPECT_EQ(j->perguntas[2].tipo, "simnao");
  EXPECT_EQ(j->perguntas[2].texto, "Continuar?");
  EXPECT_EQ(j->perguntas[2].padrao, "N");
  EXPECT_EQ(j->perguntas[3].padrao, "S");
  EXPECT_TRUE(con->escritas.empty());
  EXPECT_EQ(con->leiturasWideFeitas + con->leiturasBytes, 0);
}

TEST_F(Dialogo, JanelaEscolherFormularioMarcar) {
  auto j = abrirJanela();
  const std::vector<Opcao> opcoes = {{"a", "A", "dica", false}, {"b", "B", "", true}, {"c", "C", "", false}};
  j->respostas = {" b "};
  EXPECT_EQ(escolher("Título", "Texto", opcoes, "a"), "b");
  const auto& e = j->perguntas.back();
  EXPECT_EQ(e.tipo, "escolha");
  EXPECT_EQ(e.titulo, "Título");
  EXPECT_EQ(e.texto, "Texto");
  EXPECT_EQ(e.padrao, "a");
  ASSERT_EQ(e.opcoes.size(), 3u);
  EXPECT_EQ(e.opcoes[0].Dica, "dica");
  EXPECT_TRUE(e.opcoes[1].Destaque);

  const std::vector<Campo> campos = {campo("nome", "Nome", "", "", "", false, true),
                                     campo("os", "OS", "12", ""),
                                     campo("obs", "Obs", "nada", "", "area", true)};
  // A missing "os" falls back to its default, but "obs" was sent empty and stays empty instead of
  // returning to "nada". The key that matches no field is discarded.
  j->formularios = {{{"nome", " Ana "}, {"obs", ""}, {"intruso", "x"}}};
  EXPECT_EQ(formulario("Cliente", "t", campos, "Salvar"),
            (std::map<std::string, std::string>{{"nome", "Ana"}, {"os", "12"}, {"obs", ""}}));
  const auto& f = j->perguntas.back();
  EXPECT_EQ(f.tipo, "form");
  EXPECT_EQ(f.botao, "Salvar");
  ASSERT_EQ(f.campos.size(), 3u);
  EXPECT_TRUE(f.campos[2].Largo);
  EXPECT_EQ(f.campos[2].Tipo, "area");

  // With three options, 7 and -1 are out of range and the second 2 is a repeat, leaving 2 and 0 in
  // the order given.
  j->marcacoes = {{2, 0, 7, -1, 2}};
  EXPECT_EQ(marcar("Programas", "Quais?", opcoes, "Desligar"), (std::vector<int>{2, 0}));
  const auto& m = j->perguntas.back();
  EXPECT_EQ(m.tipo, "marcar");
  EXPECT_EQ(m.botao, "Desligar");
  EXPECT_EQ(m.opcoes.size(), 3u);
  EXPECT_TRUE(j->escritas.empty());  // nothing printed beside the questions
}

TEST_F(Dialogo, JanelaEscritaComCorEFim) {
  console(true, false);
  auto j = abrirJanela();
  linhaCor(corVermelho, "Erro: %v", Erro("disco"));
  escrever("progresso\r");
  esperarEnter("  Aperte Enter.  ");
  ASSERT_EQ(j->escritas.size(), 2u);
  EXPECT_EQ(j->escritas[0], (std::pair<std::string, int>{"Erro: disco\r\n", corVermelho}));
  // The bare carriage return reaches the window untouched, so it can rewrite a progress line;
  // plain text carries the normal colour.
  EXPECT_EQ(j->escritas[1], (std::pair<std::string, int>{"progresso\r", corNormal}));
  EXPECT_EQ(j->esperas, (std::vector<std::string>{"Aperte Enter."}));
  EXPECT_TRUE(con->atributos.empty());  // the console is not touched while the window is open
}

TEST_F(Dialogo, JanelaEmModoAutomaticoUsaOsPadroes) {
  auto j = abrirJanela();
  definirAuto(true);
  EXPECT_TRUE(simNao("Continuar?", true));
  EXPECT_EQ(perguntar("Nome [Ana]:"), "");
  EXPECT_EQ(escolher("T", "", {{"a", "A", "", false}}, "a"), "a");
  EXPECT_TRUE(j->perguntas.empty());
  // Auto mode wins over the open window: nothing is asked, but the prompts are still written, to
  // the window and not the console.
  EXPECT_EQ(j->saida(), "Continuar? (S/n) \r\nNome [Ana]: \r\n");
}
