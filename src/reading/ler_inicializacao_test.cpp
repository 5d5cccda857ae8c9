#include "reading/ler_inicializacao.h"

#include <gtest/gtest.h>

#include "base/texto.h"
#include "platform/simulated/limpeza_simulada.h"
#include "platform/simulated/registro_simulado.h"
#include "reading/teste/ler.h"

namespace {

using namespace ler_teste;

const std::string hkuRun = "HKU\\S-1-5-21-777\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::string hklmRun = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::string aprovado = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\";

json linha(const std::string& nome, const std::string& comando, const std::string& local) {
  return {{"Caption", nome}, {"Command", comando}, {"Location", local}};
}

// A computer with C: only, a few program files, and the entries' approval values.
json computadorBase(json linhas) {
  json d;
  d["ambiente"] = {{"ProgramFiles", "C:\\Program Files"}, {"SystemRoot", "C:\\Windows"}};
  d["arquivos"] = {"C:\\Program Files\\App\\app.exe", "C:\\Program Files\\Velho\\",
                   "C:\\Windows\\System32\\rundll32.exe", "C:\\Program Files\\Dll\\existe.dll",
                   "C:\\Windows\\System32\\SecurityHealthSystray.exe"};
  d["registro"] = {
      {"HKLM" + aprovado + "Run", {{"Desligado3", {{"tipo", "binario"}, {"hex", "030000000000000000000000"}}},
                                   {"Ligado2", {{"tipo", "binario"}, {"hex", "020000000000000000000000"}}},
                                   {"Vazio", {{"tipo", "binario"}, {"hex", ""}}},
                                   {"Texto", {{"tipo", "texto"}, {"valor", "3"}}}}},
      {"HKLM" + aprovado + "Run32", {{"Antigo32", {{"tipo", "binario"}, {"hex", "01"}}}}},
      {"HKU\\S-1-5-21-777" + aprovado + "Run", {{"Spotify", {{"tipo", "binario"}, {"hex", "03"}}}}},
      {"HKCU" + aprovado + "StartupFolder", {{"Atalho.lnk", {{"tipo", "binario"}, {"hex", "07"}}}}},
      {"HKLM" + aprovado + "StartupFolder", {{"Comum", {{"tipo", "binario"}, {"hex", "02"}}},
                                             {"Comum.lnk", {{"tipo", "binario"}, {"hex", "03"}}}}},
  };
  d["wmi"]["root\\cimv2"]["Win32_StartupCommand"] = std::move(linhas);
  return d;
}

struct Montado {
  std::shared_ptr<ComputadorSimulado> c;
  Plataforma p;
};

Montado montar(const json& d) {
  Montado m;
  auto c = ComputadorSimulado::carregar(d.dump(), {});
  EXPECT_TRUE(c.has_value()) << (c ? "" : c.error().mensagem);
  m.c = *c;
  m.p = plataformaDe(m.c);
  m.p.registro = registroSimulado(m.c);
  auto lz = limpezaSimulada(m.c, d.dump(), "teste");
  EXPECT_TRUE(lz.has_value());
  m.p.arquivos = lz->arquivos;
  return m;
}

}  // namespace

TEST(NomeAmigavel, Casos) {
  const struct {
    const char *nome, *comando, *esperado;
  } casos[] = {
      {"GoogleChromeAutoLaunch_9A1B", "\"C:\\x\\chrome.exe\" --no-startup-window", "Google Chrome (abre sozinho ao ligar)"},
      {"MicrosoftEdgeAutoLaunch_XYZ", "msedge.exe", "Microsoft Edge (abre sozinho ao ligar)"},
      {"electron.app.Figma", "C:\\f\\Figma.exe", "Figma"},
      {"com.squirrel.slack.Slack", "C:\\s\\slack.exe", "Slack"},
      // A GUID says nothing: the program's file name, without a lower-case ".exe".
      {"{5C2AE4C8-1E0F-4A7A-9D4B-8F0B3A9C1D22}", "\"C:\\Program Files\\Ferramenta\\Ferramenta.exe\" /start", "Ferramenta"},
      {"{GUID}", "  \"C:\\Prog\\GRITA.EXE\" ", "GRITA.EXE"},
      {"Ab", "C:\\p\\curto.exe -x", "curto"},
      {"{semexe}", "C:\\p\\script.cmd", "{semexe}"},
      {"abc", ".exe", "abc"},   // ".exe" at the very start is not a file name
      {"OneDrive", "\"C:\\o\\OneDrive.exe\" /background", "OneDrive"},
      // Stray bytes before the name do not move where ".exe" is found.
      {"{GUID}", "C:\\\xff\xfe\\Ferramenta.exe /start", "Ferramenta"},
  };
  for (const auto& c : casos) EXPECT_EQ(nomeAmigavel(c.nome, c.comando), c.esperado) << c.nome;
}

TEST(ChaveAprovacao, PorLocal) {
  EXPECT_EQ(chaveAprovacao(hklmRun), "HKEY_LOCAL_MACHINE" + aprovado + "Run");
  EXPECT_EQ(chaveAprovacao("HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run"),
            "HKEY_LOCAL_MACHINE" + aprovado + "Run32");
  EXPECT_EQ(chaveAprovacao(hkuRun), "HKEY_USERS\\S-1-5-21-777" + aprovado + "Run");
  EXPECT_EQ(chaveAprovacao("hku\\s-1-5-19\\x"), "HKEY_USERS\\s-1-5-19" + aprovado + "Run");
  EXPECT_EQ(chaveAprovacao("Common Startup"), "HKEY_LOCAL_MACHINE" + aprovado + "StartupFolder");
  EXPECT_EQ(chaveAprovacao("Startup"), "HKEY_CURRENT_USER" + aprovado + "StartupFolder");
  EXPECT_FALSE(chaveAprovacao("HKU\\.DEFAULT\\Software\\Run"));
  EXPECT_FALSE(chaveAprovacao("HKU\\S-1-\\x"));
  EXPECT_FALSE(chaveAprovacao("HKU\\S-1-5-21"));   // no backslash after the SID
  EXPECT_FALSE(chaveAprovacao("HKCU\\Software\\Run"));
  // Only an HKU location gives a SID, whatever else has digits in that place.
  EXPECT_FALSE(sidDoLocal("HKU\\ABCD-1\\Software"));
  EXPECT_FALSE(sidDoLocal("Startup\\7\\x"));
  EXPECT_EQ(sidDoLocal("HKU\\S-1-5-21-9\\Software"), "S-1-5-21-9");
  EXPECT_FALSE(chaveAprovacao("Tarefa agendada"));
}

TEST(DesligadoNoGerenciador, PrimeiroByteImpar) {
  auto m = montar(computadorBase(json::array()));
  EXPECT_TRUE(desligadoNoGerenciador(m.p, hklmRun, "Desligado3"));
  EXPECT_TRUE(desligadoNoGerenciador(m.p, hklmRun, "desligado3"));
  EXPECT_FALSE(desligadoNoGerenciador(m.p, hklmRun, "Ligado2"));
  EXPECT_FALSE(desligadoNoGerenciador(m.p, hklmRun, "Vazio"));
  EXPECT_FALSE(desligadoNoGerenciador(m.p, hklmRun, "Texto"));   // only a binary value counts
  EXPECT_FALSE(desligadoNoGerenciador(m.p, hklmRun, "Nenhum"));
  EXPECT_TRUE(desligadoNoGerenciador(m.p, "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run", "Antigo32"));
  EXPECT_FALSE(desligadoNoGerenciador(m.p, hklmRun, "Antigo32"));
  EXPECT_TRUE(desligadoNoGerenciador(m.p, hkuRun, "Spotify"));
  EXPECT_FALSE(desligadoNoGerenciador(m.p, "HKU\\S-1-5-21-888\\SOFTWARE\\Run", "Spotify"));
  // Startup folders: the name, then the name with ".lnk"; the first found decides.
  EXPECT_TRUE(desligadoNoGerenciador(m.p, "Startup", "Atalho"));
  EXPECT_FALSE(desligadoNoGerenciador(m.p, "Common Startup", "Comum"));
  EXPECT_FALSE(desligadoNoGerenciador(m.p, "Startup", "Comum"));
  Plataforma semRegistro = m.p;
  semRegistro.registro = nullptr;
  EXPECT_FALSE(desligadoNoGerenciador(semRegistro, hklmRun, "Desligado3"));
}

TEST(ArquivoDoComando, SeparaExpandeEConfereODrive) {
  auto m = montar(computadorBase(json::array()));
  const struct {
    const char *comando, *local, *arquivo;
    bool achou;
  } casos[] = {
      {"\"C:\\Program Files\\App\\app.exe\" /min", "HKLM\\x", "C:\\Program Files\\App\\app.exe", true},
      {"C:\\Program Files\\App\\app.exe /min", "HKLM\\x", "C:\\Program Files\\App\\app.exe", true},
      {"C:\\Program Files\\App\\APP.EXE", "HKLM\\x", "C:\\Program Files\\App\\APP.EXE", true},
      {"C:\\Tools\\x.exer\\run.exe -a", "HKLM\\x", "C:\\Tools\\x.exer\\run.exe", true},
      {"C:\\bin\\tool.cmd --x", "HKLM\\x", "C:\\bin\\tool.cmd", true},
      {"  ", "HKLM\\x", "", false},
      {"\"C:\\sem fim.exe", "HKLM\\x", "", false},
      {"D:\\Jogos\\jogo.exe", "HKLM\\x", "D:\\Jogos\\jogo.exe", false},   // drive D: is not there
      {"app.exe", "HKLM\\x", "app.exe", false},
      {"\\\\servidor\\c\\a.exe", "HKLM\\x", "\\\\servidor\\c\\a.exe", false},
      {"%ProgramFiles%\\App\\app.exe", "HKLM\\x", "C:\\Program Files\\App\\app.exe", true},
      {"%ProgramFiles%\\App\\app.exe", "HKU\\S-1-5-21-1\\x", "", false},
      {"%NaoExiste%\\a.exe", "HKLM\\x", "%NaoExiste%\\a.exe", false},
      {"rundll32.exe \"C:\\Program Files\\Dll\\some.dll\",Entrada 1", "HKLM\\x", "C:\\Program Files\\Dll\\some.dll", true},
      {"C:\\Windows\\System32\\RUNDLL32.EXE C:\\p\\x.dll,Iniciar", "HKLM\\x", "C:\\p\\x.dll", true},
      {"rundll32 C:\\p\\y.dll,Iniciar", "HKLM\\x", "C:\\p\\y.dll", true},
      // Stray bytes (not UTF-8) in the value: the split is still at ".exe".
      {"C:\\\xff\xff\xff\xff\\a.exe /x", "HKLM\\x", "C:\\\xff\xff\xff\xff\\a.exe", true},
  };
  for (const auto& c : casos) {
    auto [arquivo, achou] = arquivoDoComando(m.p, c.comando, c.local);
    if (c.achou || !std::string(c.arquivo).empty()) EXPECT_EQ(arquivo, c.arquivo) << c.comando;
    EXPECT_EQ(achou, c.achou) << c.comando;
  }
}

TEST(LerInicializacao, FiltraNomeiaMarcaQuebradasEOrdena) {
  auto m = montar(computadorBase(json::array({
      linha("OneDrive", "\"C:\\Program Files\\App\\app.exe\" /background", hkuRun),
      linha("onedrive", "\"C:\\Program Files\\App\\app.exe\"", hklmRun),
      linha("Desligado3", "C:\\Program Files\\App\\app.exe", hklmRun),
      linha("Ligado2", "C:\\Program Files\\App\\app.exe", hklmRun),
      linha("desktop", "C:\\x.exe", "Startup"),
      linha("   ", "C:\\y.exe", hklmRun),
      linha("Atalho", "C:\\Users\\Ana\\Atalho.lnk", "Startup"),
      linha("{1A2B3C4D-0000-1111-2222-333344445555}", "\"C:\\Program Files\\Velho\\Ferramenta.exe\" -q", hklmRun),
      linha("Pendrive", "E:\\portatil\\app.exe", hklmRun),
      linha("DllOk", "rundll32.exe \"C:\\Program Files\\Dll\\existe.dll\",Iniciar", hklmRun),
      linha("DllSumiu", "rundll32.exe \"C:\\Program Files\\Dll\\sumiu.dll\",Iniciar", hklmRun),
      linha("Variavel", "%ProgramFiles%\\Sumiu\\s.exe", hklmRun),
      linha("VariavelUsuario", "%LOCALAPPDATA%\\Sumiu\\s.exe", hkuRun),
      linha("AtalhoSumiu", "C:\\Sumiu\\a.exe", "Common Startup"),
      // File names ignore case, as on Windows.
      linha("SecurityHealth", "%SystemRoot%\\system32\\securityhealthsystray.exe", hklmRun),
  })));
  Ficha f = ler(m.p, {lerInicializacao});
  EXPECT_TRUE(f.Avisos.empty());
  std::vector<std::string> nomes;
  for (const auto& e : f.Inicializacao) nomes.push_back(e.Nome);
  // OneDrive and onedrive give one entry; 03 is switched off, 02 is not;
  // the startup-folder shortcut is off under its name with ".lnk".
  EXPECT_EQ(nomes, (std::vector<std::string>{"AtalhoSumiu", "DllOk", "DllSumiu", "Ferramenta", "Ligado2", "OneDrive",
                                             "Pendrive", "SecurityHealth", "Variavel", "VariavelUsuario"}));
  auto achar = [&](const std::string& n) -> const ProgInicio& {
    for (const auto& e : f.Inicializacao)
      if (e.Nome == n) return e;
    static ProgInicio nada;
    ADD_FAILURE() << n;
    return nada;
  };
  EXPECT_EQ(achar("OneDrive").Local, hkuRun);
  EXPECT_EQ(achar("OneDrive").Comando, "\"C:\\Program Files\\App\\app.exe\" /background");
  const ProgInicio& guid = achar("Ferramenta");
  EXPECT_EQ(guid.NomeOriginal, "{1A2B3C4D-0000-1111-2222-333344445555}");
  EXPECT_TRUE(guid.Quebrado);
  EXPECT_EQ(guid.Falta, "C:\\Program Files\\Velho\\Ferramenta.exe");
  EXPECT_FALSE(achar("Pendrive").Quebrado);   // a drive that is not there
  EXPECT_FALSE(achar("DllOk").Quebrado);
  EXPECT_TRUE(achar("DllSumiu").Quebrado);
  EXPECT_EQ(achar("DllSumiu").Falta, "C:\\Program Files\\Dll\\sumiu.dll");
  EXPECT_TRUE(achar("Variavel").Quebrado);
  EXPECT_EQ(achar("Variavel").Falta, "C:\\Program Files\\Sumiu\\s.exe");
  EXPECT_FALSE(achar("VariavelUsuario").Quebrado);
  EXPECT_FALSE(achar("AtalhoSumiu").Quebrado);   // startup folders are never broken
  EXPECT_FALSE(achar("Ligado2").Quebrado);
  EXPECT_FALSE(achar("SecurityHealth").Quebrado);
}

TEST(LerInicializacao, ConsultaQueFalhaAvisa) {
  json d = computadorBase(json::array());
  d["wmi"]["root\\cimv2"]["Win32_StartupCommand"] = {{"erro", "0x80041003"}};
  auto m = montar(d);
  Ficha f = ler(m.p, {lerInicializacao});
  EXPECT_TRUE(f.Inicializacao.empty());
  ASSERT_EQ(f.Avisos.size(), 1u);
  EXPECT_TRUE(texto::comeca(f.Avisos[0], "Não li os programas que abrem com o Windows: ")) << f.Avisos[0];
}
