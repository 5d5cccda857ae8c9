// Startup programs, TRIM and the power plan on simulated computers.
#include "cleanup/otimizacao.h"

#include <gtest/gtest.h>

#include "base/texto.h"
#include "cleanup/limpeza_teste.h"

using namespace std::chrono_literals;
using namespace limpeza_teste;

namespace {

const std::string sid = "S-1-5-21-1004336348-1177238915-682003330-1001";
const std::string aprovado = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\";
// Written with the short root, while the code under test addresses HKEY_LOCAL_MACHINE; the
// simulated registry takes both as the same key.
const std::string hklmRun = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

ProgInicio entrada(std::string nome, std::string comando, std::string local, bool quebrado = false,
                   std::string original = "") {
  ProgInicio e;
  e.Nome = nome;
  // The original name falls back to the display name, so a test passes it just when the two must
  // differ.
  e.NomeOriginal = original.empty() ? nome : original;
  e.Comando = std::move(comando);
  e.Local = std::move(local);
  e.Quebrado = quebrado;
  if (quebrado) e.Falta = "C:\\Sumiu\\sumiu.exe";
  return e;
}

// A computer whose HKLM Run key holds a broken entry, and powercfg answers.
json computadorComRun(const std::string& plano) {
  json d;
  // "Sumido" holds quotes, backslashes and arguments to exercise the escaping of the undo text;
  // "Fica" is the neighbour that must survive its deletion.
  d["registro"] = {
      {hklmRun, {{"Sumido", {{"tipo", "texto"}, {"valor", "\"C:\\Sumiu\\sumiu.exe\" /x \"a\""}}},
                 {"Fica", {{"tipo", "texto"}, {"valor", "C:\\fica.exe"}}}}},
      {"HKLM\\" + aprovado + "Run", {{"Sumido", {{"tipo", "binario"}, {"hex", "020000000000000000000000"}}}}},
  };
  // The answer to /getactivescheme is fixed, so the simulated plan stays the same even after
  // /setactive has run.
  d["programas"] = {{{"programa", "powercfg"}, {"contem", {"/getactivescheme"}}, {"saida", plano}},
                    {{"programa", "powercfg"}, {"contem", {"/setactive", "381b4222"}}, {"saida", ""}}};
  return d;
}

// The identifier is in capitals to check that planoAtivo lowers it.
const char* planoEquilibradoTexto = "GUID do Esquema de Energia: 381B4222-F694-41F0-9685-FF5BB260DF2E  (Equilibrado)\r\n";
// The blanks inside the parentheses check that the name is trimmed.
const char* planoEconomiaTexto = "GUID do Esquema de Energia: a1841308-3541-4fab-bc81-f71556f20b4a  ( Economia de energia )\r\n";

uint64_t filetimeAgora() {
  // Goes through valorDesligado itself and reassembles bytes 4 to 11, lowest first, to get a time
  // comparable with the one stored in the registry.
  auto v = valorDesligado(std::chrono::system_clock::now());
  uint64_t ft = 0;
  for (int i = 0; i < 8; ++i) ft |= static_cast<uint64_t>(v[4 + i]) << (8 * i);
  return ft;
}

}  // namespace

TEST(Dispensavel, Palavras) {
  EXPECT_TRUE(dispensavel("Spotify Spotify", "C:\\x\\Spotify.exe /minimized"));
  EXPECT_TRUE(dispensavel("x y", "C:\\Program Files (x86)\\Steam\\steam.exe -silent"));
  EXPECT_TRUE(dispensavel("com.squirrel.Teams.Teams Teams", ""));
  // Nothing in the two names is on the list; the match comes from the Acrobat folder in the
  // command.
  EXPECT_TRUE(dispensavel("AdobeGCInvoker Adobe", "C:\\x\\Acrobat\\AdobeCollabSync.exe"));
  // With an empty command, the names alone must be enough.
  EXPECT_TRUE(dispensavel("Bluestacks", ""));
  EXPECT_TRUE(dispensavel("Origin", ""));
  // Security, audio and sync programs must stay unhighlighted, even though their commands are full
  // paths with many chances for a substring match.
  EXPECT_FALSE(dispensavel("SecurityHealth SecurityHealth", "%windir%\\system32\\SecurityHealthSystray.exe"));
  EXPECT_FALSE(dispensavel("RtkAudUService Realtek", "C:\\Windows\\System32\\RtkAudUService64.exe"));
  EXPECT_FALSE(dispensavel("OneDrive OneDrive", "\"C:\\x\\OneDrive.exe\" /background"));
}

TEST(ArquivoDoAtalho, NomeDoLnkOuNomeMaisLnk) {
  // The quotes and the trailing blank have to go before the extension can be seen, and its
  // capitals must come back untouched.
  EXPECT_EQ(arquivoDoAtalho("Agenda", "Agenda", "\"C:\\Users\\Ana\\Start Menu\\Startup\\Minha Agenda.LNK\" "),
            "Minha Agenda.LNK");
  // The command is a program with an argument, so the result is built from the name plus the
  // extension.
  EXPECT_EQ(arquivoDoAtalho("Agenda", "Agenda", "C:\\Agenda\\agenda.exe /tray"), "Agenda.lnk");
  // An empty original name makes the display name count.
  EXPECT_EQ(arquivoDoAtalho("Agenda", "", "C:\\Agenda\\agenda.exe"), "Agenda.lnk");
  EXPECT_EQ(arquivoDoAtalho("Agenda", "Agenda.Lnk", "C:\\a.exe"), "Agenda.Lnk");
}

TEST(ChaveDoLocalEEscaparReg, Casos) {
  auto k = chaveDoLocal("HKU\\" + sid + "\\Software\\Run");
  ASSERT_TRUE(k);
  EXPECT_EQ(k->raiz, "HKEY_USERS");
  EXPECT_EQ(k->nomeCompleto, "HKEY_USERS\\" + sid + "\\Software\\Run");
  // The root is recognised in lower case as well.
  EXPECT_EQ(chaveDoLocal("hkcu\\x")->nomeCompleto, "HKEY_CURRENT_USER\\x");
  EXPECT_EQ(chaveDoLocal("HKLM\\SOFTWARE\\Run")->subchave, "SOFTWARE\\Run");
  // No backslash, hence no root to read; the next line has a root outside the three accepted.
  EXPECT_FALSE(chaveDoLocal("Startup"));
  EXPECT_FALSE(chaveDoLocal("HKCR\\x"));
  // Four characters gain a backslash here: the two backslashes and the two quotes.
  EXPECT_EQ(escaparReg("C:\\a \"b\"\\"), "C:\\\\a \\\"b\\\"\\\\");
}

TEST(DesligarNaInicializacao, ValorDeDozeBytesNaChaveCerta) {
  Maquina m;
  // Taken before the writes, and again after them, so the stored moment can be checked without a
  // fixed clock.
  const uint64_t antes = filetimeAgora();
  // ASSERT_FALSE means success in these lines: no Erro came back.
  ASSERT_FALSE(desligarNaInicializacao(m.p, entrada("Spotify", "C:\\s\\Spotify.exe", "HKU\\" + sid + "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run")));
  // A 32-bit location, whose approval value must land in Run32 instead of Run.
  ASSERT_FALSE(desligarNaInicializacao(m.p, entrada("Velho", "C:\\v.exe", "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run")));
  // A shortcut in the user's startup folder: the value is expected under the user's root with the
  // shortcut's file name, "Agenda Minha.lnk".
  ASSERT_FALSE(desligarNaInicializacao(m.p, entrada("Agenda", "\"C:\\p\\Agenda Minha.lnk\"", "Startup")));
  // The folder shared by all users goes to the HKLM root, and the plain program path makes the
  // name "Comum.lnk".
  ASSERT_FALSE(desligarNaInicializacao(m.p, entrada("Comum", "C:\\c.exe", "Common Startup")));
  // An HKU location without a user SID is refused with the short message; an unknown location,
  // below, is named in its message.
  EXPECT_EQ(desligarNaInicializacao(m.p, entrada("X", "C:\\x.exe", "HKU\\.DEFAULT\\Run"))->mensagem, "local desconhecido");
  EXPECT_EQ(desligarNaInicializacao(m.p, entrada("X", "C:\\x.exe", "Tarefa"))->mensagem, "local desconhecido (Tarefa)");
  const uint64_t depois = filetimeAgora();

  auto v = m.registro->ler("HKEY_USERS\\" + sid + "\\" + aprovado + "Run", "Spotify");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->tipo, "binario");
  ASSERT_EQ(v->bytes.size(), 12u);
  EXPECT_EQ(std::vector<uint8_t>(v->bytes.begin(), v->bytes.begin() + 4), (std::vector<uint8_t>{3, 0, 0, 0}));
  uint64_t ft = 0;
  for (int i = 0; i < 8; ++i) ft |= static_cast<uint64_t>(v->bytes[4 + i]) << (8 * i);
  // Equality is allowed at both ends because the clock may not advance between two readings.
  EXPECT_GE(ft, antes);
  EXPECT_LE(ft, depois);
  EXPECT_TRUE(m.registro->ler("HKLM\\" + aprovado + "Run32", "Velho"));
  EXPECT_TRUE(m.registro->ler("HKCU\\" + aprovado + "StartupFolder", "Agenda Minha.lnk"));
  EXPECT_TRUE(m.registro->ler("HKLM\\" + aprovado + "StartupFolder", "Comum.lnk"));
  // Four accepted entries make four writes, so the two refused ones left no trace.
  EXPECT_EQ(m.registro->alteracoes().size(), 4u);

  // A known FILETIME: 2021-01-01T00:00:00Z is 132539328000000000.
  auto fixo = valorDesligado(std::chrono::sys_days(std::chrono::year(2021) / 1 / 1));
  // After the 3 and its three zeros come the eight bytes of 0x01D6DFD10C358000, lowest first.
  EXPECT_EQ(fixo, (std::vector<uint8_t>{3, 0, 0, 0, 0x00, 0x80, 0x35, 0x0c, 0xd1, 0xdf, 0xd6, 0x01}));
}

TEST(RemoverEntradaMorta, ApagaDoRunEDoStartupApprovedComDesfazer) {
  Maquina m(computadorComRun(planoEquilibradoTexto));
  // This command lacks the arguments stored in the registry, so the expected text below can come
  // just from the stored value.
  auto e = entrada("Sumido", "\"C:\\Sumiu\\sumiu.exe\"", hklmRun, true);
  // The simulation runs first on the same computer; had it written anything, the real run after it
  // would no longer find the entry.
  auto simulado = removerEntradaMorta(m.p, true, e);
  ASSERT_TRUE(simulado) << simulado.error().mensagem;
  EXPECT_TRUE(m.registro->alteracoes().empty());

  auto r = removerEntradaMorta(m.p, false, e);
  ASSERT_TRUE(r) << r.error().mensagem;
  // Inside the value, each quote becomes \" and each backslash \\, while the quotes around name
  // and value stay plain.
  const std::string esperado =
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
      "\"Sumido\"=\"\\\"C:\\\\Sumiu\\\\sumiu.exe\\\" /x \\\"a\\\"\"\r\n\r\n";
  EXPECT_EQ(*r, esperado);
  EXPECT_EQ(*simulado, esperado);
  EXPECT_FALSE(m.registro->ler(hklmRun, "Sumido"));
  EXPECT_TRUE(m.registro->ler(hklmRun, "Fica"));
  // The approval value has to go along with the entry it belonged to.
  EXPECT_FALSE(m.registro->ler("HKLM\\" + aprovado + "Run", "Sumido"));

  EXPECT_FALSE(removerEntradaMorta(m.p, false, e));   // already gone
  // "Startup" is a folder, not a key, so there is no registry value to delete and the location
  // comes back in the message.
  EXPECT_EQ(removerEntradaMorta(m.p, false, entrada("X", "", "Startup", true)).error().mensagem, "local desconhecido (Startup)");
}

// Texts from the registry cannot add entries of their own to the undo file.
TEST(RemoverEntradaMorta, QuebraDeLinhaNaoEntraComoLinhaNoDesfazer) {
  json d = computadorComRun(planoEquilibradoTexto);
  // If this value were written between quotes, its second line would read as a key header in the
  // undo file.
  d["registro"][hklmRun]["Quebra"] = {{"tipo", "texto"}, {"valor", "a\r\n[HKEY_LOCAL_MACHINE\\X]"}};
  // Here the break is in the name, for which the undo text has no hex form.
  d["registro"][hklmRun]["Linha\r\n[HKEY_LOCAL_MACHINE\\X]"] = {{"tipo", "texto"}, {"valor", "C:\\y.exe"}};
  Maquina m(d);
  auto r = removerEntradaMorta(m.p, false, entrada("Quebra", "", hklmRun, true));
  ASSERT_TRUE(r) << r.error().mensagem;
  // 61,00 is the "a", 0d,00,0a,00 the line break kept as data, and the last 00,00 the terminator.
  EXPECT_EQ(*r,
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
            "\"Quebra\"=hex(1):61,00,0d,00,0a,00,5b,00,48,00,4b,00,45,00,59,00,5f,00,4c,00,4f,00,43,00,41,00,4c,00,5f,00,"
            "4d,00,41,00,43,00,48,00,49,00,4e,00,45,00,5c,00,58,00,5d,00,00,00\r\n\r\n");
  EXPECT_FALSE(m.registro->ler(hklmRun, "Quebra"));
  // A name with a line break stays where it is.
  auto n = removerEntradaMorta(m.p, false, entrada("Linha\r\n[HKEY_LOCAL_MACHINE\\X]", "", hklmRun, true));
  // The refusal comes before the deletion, which is why the value can still be read afterwards.
  ASSERT_FALSE(n);
  EXPECT_TRUE(m.registro->ler(hklmRun, "Linha\r\n[HKEY_LOCAL_MACHINE\\X]"));
}

TEST(GravarReg, UTF16ComBOM) {
  fs::path pasta = fs::temp_directory_path() / ("zr-reg-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::create_directories(pasta);
  const std::string arquivo = textoDoCaminho(pasta / "restaurar-inicializacao.reg");
  // The accented letters and the snowman take two and three bytes in UTF-8 but one unit each in
  // UTF-16, so a byte-by-byte copy would fail this test.
  const std::string txt = std::string(cabecalhoReg) + "[HKEY_X]\r\n\"Ação\"=\"☃\"\r\n\r\n";
  ASSERT_FALSE(gravarReg(arquivo, txt));
  auto lido = lerArquivo(caminho(arquivo));
  ASSERT_TRUE(lido);
  ASSERT_GE(lido->size(), 4u);
  EXPECT_EQ(static_cast<uint8_t>((*lido)[0]), 0xFF);
  EXPECT_EQ(static_cast<uint8_t>((*lido)[1]), 0xFE);
  // The first letter of the header with its low byte first, followed by the zero high byte.
  EXPECT_EQ(static_cast<uint8_t>((*lido)[2]), 'W');
  EXPECT_EQ((*lido)[3], '\0');
  std::u16string u;
  // Starts at 2 to step over the byte-order mark, then joins the bytes in pairs; the text must
  // come back identical.
  for (std::size_t i = 2; i + 1 < lido->size(); i += 2)
    u.push_back(static_cast<char16_t>(static_cast<uint8_t>((*lido)[i]) | (static_cast<uint8_t>((*lido)[i + 1]) << 8)));
  EXPECT_EQ(texto::deUTF16(u), txt);
  fs::remove_all(pasta);
}

TEST(PlanoAtivo, LeOGuidEONome) {
  Maquina m(computadorComRun(planoEconomiaTexto));
  EXPECT_EQ(planoAtivo(m.p), (std::pair<std::string, std::string>{planoEconomia, "Economia de energia"}));
  Maquina e(computadorComRun(planoEquilibradoTexto));
  EXPECT_EQ(planoAtivo(e.p).first, planoEquilibrado);
  // An answer without an identifier and, further down, a machine with no powercfg answer both end
  // in the same empty pair.
  Maquina semNada(computadorComRun("sem plano"));
  EXPECT_EQ(planoAtivo(semNada.p), (std::pair<std::string, std::string>{}));
  Maquina semPowercfg;
  EXPECT_EQ(planoAtivo(semPowercfg.p), (std::pair<std::string, std::string>{}));
}

// A record that can reach the startup and TRIM stages of otimizar. The order of its entries
// matters, as the tests mark them by position: 0 an ordinary program, 1 one that dispensavel
// recognises, 2 a broken one.
struct FichaOtimizar {
  Ficha f;
  FichaOtimizar(int64_t trim) {
    // 0 makes otimizar ask; with 1 or -1 it does not.
    f.TRIM = trim;
    auto d = std::make_shared<Disco>();
    // The TRIM question is asked only when the Windows disk is an SSD.
    d->SSD = true;
    d->Windows = true;
    f.Discos.push_back(d);
    f.Inicializacao = {
        entrada("Agenda", "C:\\agenda.exe", hklmRun),
        entrada("Spotify", "C:\\Users\\Ana\\AppData\\Roaming\\Spotify\\Spotify.exe /minimized",
                "HKU\\" + sid + "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"),
        entrada("Sumido", "\"C:\\Sumiu\\sumiu.exe\"", hklmRun, true),
    };
  }
};

TEST(Otimizar, MarcadosDesligadosEMortaRemovida) {
  Maquina m(computadorComRun(planoEquilibradoTexto));
  Dialogo d;
  FichaOtimizar o(1);   // TRIM on: no question
  // Position 7 is beyond the three entries and must be ignored; position 0 is left out, so Agenda
  // must stay.
  d.janela->marcacoes = {{1, 2, 7}};
  auto r = otimizar(m.p, o.f, false);
  ASSERT_TRUE(r);
  ASSERT_FALSE(d.janela->perguntas.empty());
  const auto& q = d.janela->perguntas[0];
  EXPECT_EQ(q.titulo, "Programas que abrem com o Windows (3)");
  EXPECT_TRUE(texto::termina(q.texto, " 1 entrada apontando para arquivo que não existe mais: sai da inicialização (fica uma cópia no pendrive para desfazer).")) << q.texto;
  EXPECT_EQ(q.botao, "Desligar os marcados");
  ASSERT_EQ(q.opcoes.size(), 3u);
  // Neither broken nor on the list of words, hence not highlighted.
  EXPECT_FALSE(q.opcoes[0].Destaque);
  EXPECT_TRUE(q.opcoes[1].Destaque);   // spotify, pre-marked
  EXPECT_EQ(q.opcoes[2].Rotulo, "Sumido — arquivo não existe mais (sobrou de programa desinstalado)");
  EXPECT_EQ(q.opcoes[2].Dica, "C:\\Sumiu\\sumiu.exe");
  EXPECT_TRUE(q.opcoes[2].Destaque);
  EXPECT_EQ(d.janela->perguntas.size(), 1u);   // no TRIM question, no plan question

  EXPECT_EQ(r->Desligados, (std::vector<std::string>{"Spotify"}));
  EXPECT_EQ(r->Removidos, (std::vector<std::string>{"Sumido"}));
  EXPECT_TRUE(r->FalhaDesligar.empty());
  // The header comes once and is followed directly by the key of the removed entry.
  EXPECT_TRUE(texto::comeca(r->Restaurar, "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft"));
  // The current plan is recorded even when no question is asked about it; the plan afterwards
  // stays empty because nothing was switched.
  EXPECT_EQ(r->PlanoAntes, "Equilibrado");
  EXPECT_EQ(r->PlanoDepois, "");
  ASSERT_EQ(o.f.Inicializacao.size(), 1u);
  EXPECT_EQ(o.f.Inicializacao[0].Nome, "Agenda");
  // Spotify came from an HKU location, so its flag is expected under that user's SID.
  auto v = m.registro->ler("HKEY_USERS\\" + sid + "\\" + aprovado + "Run", "Spotify");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->bytes.size(), 12u);
  EXPECT_EQ(v->bytes[0], 3);
  EXPECT_FALSE(m.registro->ler(hklmRun, "Sumido"));
  std::string saida = d.janela->saida();
  EXPECT_TRUE(texto::contem(saida, "  1 entrada morta removida da inicialização (o arquivo não existia mais).")) << saida;
  EXPECT_TRUE(texto::contem(saida, "  1 programa desligado da inicialização.")) << saida;
}

TEST(Otimizar, SimulacaoNaoGravaNada) {
  // The saver plan here and TRIM at 0 below make the three stages have something to offer.
  Maquina m(computadorComRun(planoEconomiaTexto));
  Dialogo d;
  FichaOtimizar o(0);
  d.janela->marcacoes = {{0, 1, 2}};
  // One answer for TRIM and one for the power plan, in that order.
  d.janela->respostas = {"S", "S"};
  auto r = otimizar(m.p, o.f, true);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->Simulada);
  EXPECT_EQ(r->Desligados, (std::vector<std::string>{"Agenda", "Spotify"}));
  EXPECT_EQ(r->Removidos, (std::vector<std::string>{"Sumido"}));
  EXPECT_TRUE(r->TRIMLigado);
  EXPECT_EQ(r->PlanoDepois, "Equilibrado");
  // Undo text only for the broken entry, whose deletion is simulated.
  EXPECT_EQ(r->Restaurar,
            "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
            "\"Sumido\"=\"\\\"C:\\\\Sumiu\\\\sumiu.exe\\\" /x \\\"a\\\"\"\r\n\r\n");
  // The record is updated as if the changes had been made, while the registry, checked next, saw
  // none.
  EXPECT_TRUE(o.f.Inicializacao.empty());
  EXPECT_TRUE(m.registro->alteracoes().empty());
  // Reading the active plan is allowed in a simulation, so powercfg may appear, but not with
  // /setactive.
  for (const auto& p : m.c->programasPedidos()) {
    EXPECT_NE(p.programa, "fsutil");
    EXPECT_EQ(std::find(p.argumentos.begin(), p.argumentos.end(), "/setactive"), p.argumentos.end());
  }
}

TEST(Otimizar, TrimEPlanoDeEnergia) {
  // Already on, and a value that is neither on nor off: both must pass without a question.
  for (int64_t trim : {1, -1}) {
    Maquina m(computadorComRun(planoEquilibradoTexto));
    Dialogo d;
    FichaOtimizar o(trim);
    // With no startup entries, the first stage shows no window, and what remains is TRIM and the
    // plan.
    o.f.Inicializacao.clear();
    EXPECT_FALSE(otimizar(m.p, o.f, false)) << trim;
    EXPECT_TRUE(d.janela->perguntas.empty()) << trim;
  }

  // TRIM off: fsutil switches it on and the reading confirms it; the saver plan goes to balanced.
  json dados = computadorComRun(planoEconomiaTexto);
  dados["programas"].push_back({{"programa", "fsutil"}, {"contem", {"set", "DisableDeleteNotify", "0"}}, {"saida", ""}});
  // The reply lerTRIM reads after the change: delete notifications not disabled, that is, TRIM on,
  // which sets f.TRIM to 1.
  dados["programas"].push_back({{"programa", "fsutil"}, {"contem", {"query", "DisableDeleteNotify"}},
                                {"saida", "NTFS DisableDeleteNotify = 0\r\nReFS DisableDeleteNotify = 0\r\n"}});
  Maquina m(dados);
  Dialogo d;
  FichaOtimizar o(0);
  o.f.Inicializacao.clear();
  d.janela->respostas = {"S", "S"};
  auto r = otimizar(m.p, o.f, false);
  ASSERT_TRUE(r);
  ASSERT_EQ(d.janela->perguntas.size(), 2u);
  EXPECT_EQ(d.janela->perguntas[0].texto, "O TRIM está DESLIGADO: o SSD fica mais lento com o tempo. Ligar?");
  EXPECT_EQ(d.janela->perguntas[1].texto,
            "O plano de energia está em \"Economia de energia\", que deixa o processador lento. Passar para Equilibrado?");
  EXPECT_TRUE(r->TRIMLigado);
  EXPECT_EQ(o.f.TRIM, 1);
  EXPECT_EQ(r->PlanoAntes, "Economia de energia");
  // The simulated powercfg keeps answering the saver plan after the change.
  EXPECT_EQ(r->PlanoDepois, "Economia de energia");
  // As the plan's name cannot show the change here, the request itself is looked up among the
  // programs run.
  bool ativou = false;
  for (const auto& p : m.c->programasPedidos())
    ativou = ativou || (p.programa == "powercfg" && p.argumentos == std::vector<std::string>{"/setactive", planoEquilibrado});
  EXPECT_TRUE(ativou);

  // In auto mode nothing is asked and nothing changes.
  Maquina a(dados);
  Dialogo da;
  definirAuto(true);
  // Startup entries, TRIM off and the saver plan are all on offer, so a null result shows that
  // automatic mode accepted none of them.
  FichaOtimizar oa(0);
  EXPECT_FALSE(otimizar(a.p, oa.f, false));
  EXPECT_TRUE(a.registro->alteracoes().empty());
  EXPECT_EQ(oa.f.Inicializacao.size(), 3u);
}

TEST(Otimizar, FalhaViraUmaLinhaAmarela) {
  Maquina m(json{{"admin", false}});   // HKLM refuses writes
  Dialogo d;
  Ficha f;
  // Two different failures: the first is a known key whose write is refused, the second a location
  // with no approval key.
  f.Inicializacao = {entrada("Steam", "C:\\steam.exe", hklmRun), entrada("Tarefa", "C:\\t.exe", "Agendada")};
  d.janela->marcacoes = {{0, 1}};
  // Nothing changed, so the result is null and the printed line is the one sign of the failures.
  EXPECT_FALSE(otimizar(m.p, f, false));
  EXPECT_TRUE(texto::contem(d.janela->saida(), "  Não deu para desligar: Steam, Tarefa")) << d.janela->saida();
  // Entries that could not be switched off must remain in the record.
  EXPECT_EQ(f.Inicializacao.size(), 2u);
}
