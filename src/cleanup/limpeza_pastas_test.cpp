// The cleanup's file work on a simulated computer's sandbox, with real
// symbolic links standing for junctions and links.
#include <gtest/gtest.h>

#include "cleanup/caminhos.h"
#include "cleanup/limpeza.h"
#include "cleanup/limpeza_teste.h"

using namespace std::chrono_literals;
using namespace limpeza_teste;

namespace {

// The Windows build under Wine cannot make links; the host build always can.
const char* semLinks = "este sistema não cria links simbólicos";

const std::string temp = "C:\\Windows\\Temp";
const std::string ana = "C:\\Users\\Ana\\AppData\\Local";

// Files that must survive whatever the cleanup does: a customer's documents.
struct Documentos {
  fs::path pasta;
  explicit Documentos(const Maquina& m) : pasta(m.host("C:\\Users\\Ana\\Documents")) {
    fs::create_directories(pasta / "fotos");
    for (const char* n : {"contrato.docx", "fotos/ferias.jpg", "senhas.txt"}) {
      std::ofstream(pasta / n) << "importante";
      // Old enough for any age limit.
      fs::last_write_time(pasta / n, std::chrono::file_clock::now() - std::chrono::hours(24 * 400));
    }
  }
  int contar() const {
    int n = 0;
    for (auto& e : fs::recursive_directory_iterator(pasta)) n += e.is_regular_file() ? 1 : 0;
    return n;
  }
};

}  // namespace

TEST(Caminhos, LimparPaiPartes) {
  EXPECT_EQ(caminhos::limpar("C:\\a\\..\\b\\"), "C:\\b");
  EXPECT_EQ(caminhos::limpar("C:/Users//Ana/./x"), "C:\\Users\\Ana\\x");
  EXPECT_EQ(caminhos::limpar("C:\\..\\..\\x"), "C:\\x");
  EXPECT_EQ(caminhos::limpar("C:\\"), "C:\\");
  EXPECT_EQ(caminhos::pai("C:\\a\\b"), "C:\\a");
  EXPECT_EQ(caminhos::pai("C:\\a"), "C:\\");
  EXPECT_EQ(caminhos::pai("C:\\"), "C:\\");
  EXPECT_EQ(caminhos::partes("C:\\Users\\*\\AppData"), (std::vector<std::string>{"C:\\", "Users", "*", "AppData"}));
  EXPECT_EQ(caminhos::unir("C:\\", "Users"), "C:\\Users");
  EXPECT_EQ(caminhos::unir("C:\\Users", "Ana"), "C:\\Users\\Ana");
}

TEST(DiscoSistema, VariavelOuPastaDoWindows) {
  EXPECT_EQ(discoSistema(Maquina().p), "C:");
  Maquina d(json{{"ambiente", {{"SystemDrive", "D:"}, {"SystemRoot", "D:\\Windows"}}}});
  EXPECT_EQ(discoSistema(d.p), "D:");
  Maquina semVar(json{{"ambiente", {{"SystemDrive", "E:\\"}, {"SystemRoot", "E:\\WINNT"}}}});
  EXPECT_EQ(discoSistema(semVar.p), "E:");
}

TEST(CategoriasLimpeza, AsOitoNaOrdem) {
  auto cs = categoriasLimpeza(Maquina().p);
  ASSERT_EQ(cs.size(), 8u);
  std::vector<std::string> nomes;
  for (const auto& c : cs) nomes.push_back(c.nome);
  EXPECT_EQ(nomes, (std::vector<std::string>{"Temporários do Windows", "Temporários dos usuários", "Restos do Windows Update",
                                             "Otimização de entrega do Windows", "Relatórios de erro antigos",
                                             "Cache do Google Chrome", "Cache do Microsoft Edge", "Cache do Firefox"}));
  EXPECT_EQ(cs[0].pastas, (std::vector<std::string>{"C:\\Windows\\Temp"}));
  EXPECT_EQ(cs[0].minIdade, 48h);
  EXPECT_EQ(cs[1].pastas, (std::vector<std::string>{"C:\\Users\\*\\AppData\\Local\\Temp"}));
  EXPECT_EQ(cs[2].minIdade, 72h);
  EXPECT_EQ(cs[4].pastas.size(), 4u);
  EXPECT_EQ(cs[4].pastas[0], "C:\\ProgramData\\Microsoft\\Windows\\WER\\ReportArchive");
  EXPECT_EQ(cs[4].pastas[3], "C:\\Users\\*\\AppData\\Local\\Microsoft\\Windows\\WER\\ReportQueue");
  EXPECT_EQ(cs[4].minIdade, 7 * 24h);
  EXPECT_EQ(cs[5].pastas[1], "C:\\Users\\*\\AppData\\Local\\Google\\Chrome\\User Data\\*\\Code Cache");
  EXPECT_EQ(cs[5].minIdade, 0h);
  EXPECT_EQ(cs[5].processos, (std::vector<std::string>{"chrome.exe"}));
  EXPECT_EQ(cs[7].pastas, (std::vector<std::string>{"C:\\Users\\*\\AppData\\Local\\Mozilla\\Firefox\\Profiles\\*\\cache2"}));
}

TEST(Expandir, OrdenaSemRepetirESemLinks) {
  Maquina m;
  for (const char* u : {"Zeca", "Ana", "Bia"}) m.pasta(std::string("C:\\Users\\") + u + "\\AppData\\Local\\Temp");
  m.pasta("C:\\Users\\Caio\\AppData");   // no Local\Temp
  m.pasta("C:\\Outro\\AppData\\Local\\Temp");
  // "Default User" is a junction on Windows; the link's target has a Temp too.
  if (!m.link("C:\\Users\\Default User", m.host("C:\\Outro"))) GTEST_SKIP() << semLinks;
  // A user's temporary folder that is itself a link.
  m.pasta("C:\\Users\\Dan\\AppData\\Local");
  if (!m.link("C:\\Users\\Dan\\AppData\\Local\\Temp", m.host("C:\\Users\\Ana\\Documents"))) GTEST_SKIP() << semLinks;
  auto r = expandir(m.p, {"C:\\Users\\*\\AppData\\Local\\Temp", "c:\\users\\ana\\appdata\\local\\temp\\",
                          "C:\\Nao\\Existe", "C:\\Users\\Default User\\AppData\\Local\\Temp"});
  EXPECT_EQ(r, (std::vector<std::string>{"C:\\Users\\Ana\\AppData\\Local\\Temp", "C:\\Users\\Bia\\AppData\\Local\\Temp",
                                         "C:\\Users\\Zeca\\AppData\\Local\\Temp"}));
}

TEST(Reparse, OCaminhoOuUmPai) {
  Maquina m;
  m.pasta("C:\\Dados\\sub");
  if (!m.link("C:\\Atalho", m.host("C:\\Dados"))) GTEST_SKIP() << semLinks;
  EXPECT_TRUE(ehReparse(m.p, "C:\\Atalho"));
  EXPECT_FALSE(ehReparse(m.p, "C:\\Dados"));
  EXPECT_FALSE(ehReparse(m.p, "C:\\Nao\\Existe"));   // attributes unreadable: not a link
  EXPECT_TRUE(ehReparse(m.p, "sem unidade"));          // cannot be handed to the system
  EXPECT_TRUE(caminhoTemReparse(m.p, "C:\\Atalho\\sub"));
  EXPECT_TRUE(caminhoTemReparse(m.p, "C:/Dados/../Atalho/sub/"));
  EXPECT_FALSE(caminhoTemReparse(m.p, "C:\\Dados\\sub"));
}

TEST(LimparPasta, IdadeSubpastasEPastaInicial) {
  Maquina m;
  m.arquivo(temp + "\\47h.tmp", 1000, 47);
  m.arquivo(temp + "\\49h.tmp", 2000, 49);
  m.arquivo(temp + "\\velha\\funda\\x.log", 300, 100);
  m.arquivo(temp + "\\mista\\nova.log", 5, 1);
  m.arquivo(temp + "\\mista\\velha.log", 7, 100);

  auto simulado = limparPasta(m.p, temp, 48h, true);
  EXPECT_EQ(simulado.bytes, 2307);
  EXPECT_EQ(simulado.arquivos, 3);
  EXPECT_TRUE(m.existe(temp + "\\49h.tmp"));
  EXPECT_TRUE(m.arquivos->apagados().empty());

  auto r = limparPasta(m.p, temp, 48h, false);
  EXPECT_EQ(r.bytes, 2307);
  EXPECT_EQ(r.arquivos, 3);
  EXPECT_EQ(r.presos, 0);
  EXPECT_TRUE(m.existe(temp + "\\47h.tmp"));
  EXPECT_FALSE(m.existe(temp + "\\49h.tmp"));
  EXPECT_FALSE(m.existe(temp + "\\velha"));        // emptied, so removed
  EXPECT_TRUE(m.existe(temp + "\\mista\\nova.log"));
  EXPECT_FALSE(m.existe(temp + "\\mista\\velha.log"));
  EXPECT_TRUE(m.existe(temp));                     // the folder itself stays

  // No age limit (browser caches): a file of any age goes.
  m.arquivo(ana + "\\cache\\agora.bin", 10, 0);
  auto cache = limparPasta(m.p, ana + "\\cache", 0h, false);
  EXPECT_EQ(cache.arquivos, 1);
  EXPECT_TRUE(m.existe(ana + "\\cache"));
}

TEST(LimparPasta, PresosESomenteLeitura) {
  Maquina m(json{{"emUso", {"C:\\Windows\\Temp\\aberto.log", "c:/windows/temp/sub/OUTRO.LOG"}}});
  m.arquivo(temp + "\\aberto.log", 10, 100);
  m.arquivo(temp + "\\sub\\outro.log", 10, 100);
  m.arquivo(temp + "\\leitura.log", 10, 100);
  fs::permissions(m.host(temp + "\\leitura.log"), fs::perms::owner_write, fs::perm_options::remove);
  auto r = limparPasta(m.p, temp, 48h, false);
  EXPECT_EQ(r.presos, 2);
  EXPECT_EQ(r.arquivos, 1);
  EXPECT_FALSE(m.existe(temp + "\\leitura.log"));   // cleared, then deleted
  EXPECT_TRUE(m.existe(temp + "\\aberto.log"));
  EXPECT_TRUE(m.existe(temp + "\\sub\\outro.log"));   // and its folder stays
}

TEST(LimparPasta, NuncaEntraNemApagaLinks) {
  Maquina m;
  Documentos docs(m);
  const std::string usuario = ana + "\\Temp";
  m.arquivo(usuario + "\\lixo.tmp", 100, 100);
  // A junction to the documents, a link to one document, and links deeper down.
  if (!m.link(usuario + "\\Documentos", docs.pasta)) GTEST_SKIP() << semLinks;
  if (!m.link(usuario + "\\contrato.docx", docs.pasta / "contrato.docx")) GTEST_SKIP() << semLinks;
  if (!m.link(usuario + "\\a\\b\\c\\fotos", docs.pasta / "fotos")) GTEST_SKIP() << semLinks;
  m.arquivo(usuario + "\\a\\b\\velho.tmp", 100, 100);

  for (bool simular : {true, false}) {
    auto r = limparPasta(m.p, usuario, 48h, simular);
    EXPECT_EQ(r.arquivos, 2) << simular;
    EXPECT_EQ(r.bytes, 200) << simular;
  }
  EXPECT_EQ(docs.contar(), 3);
  EXPECT_TRUE(m.existe(usuario + "\\Documentos"));       // the link itself stays too
  EXPECT_TRUE(m.existe(usuario + "\\contrato.docx"));
  EXPECT_TRUE(m.existe(usuario + "\\a\\b\\c\\fotos"));
  EXPECT_FALSE(m.existe(usuario + "\\lixo.tmp"));
  for (const auto& a : m.arquivos->apagados()) EXPECT_EQ(a.rfind(usuario + "\\", 0), 0u) << a;

  // The folder to clean is itself a link, or lies under one: nothing happens.
  if (!m.link(ana + "\\TempLink", docs.pasta)) GTEST_SKIP() << semLinks;
  auto r = limparPasta(m.p, ana + "\\TempLink", 0h, false);
  EXPECT_EQ(r.arquivos, 0);
  r = limparPasta(m.p, ana + "\\TempLink\\fotos", 0h, false);
  EXPECT_EQ(r.arquivos, 0);
  EXPECT_EQ(docs.contar(), 3);
}

TEST(LimparPasta, NoMaximoQuarentaNiveis) {
  Maquina m;
  std::string p = temp;
  for (int i = 1; i <= 42; ++i) {
    p += "\\n";
    if (i == 40 || i == 41) m.arquivo(p + "\\f.tmp", 1, 100);
  }
  m.pasta(p);
  // Level 40 is read; level 41 is not.
  auto r = limparPasta(m.p, temp, 0h, true);
  EXPECT_EQ(r.arquivos, 1);
}

TEST(ApagarArquivo, TentaDeNovoSemAtributos) {
  Maquina m;
  m.arquivo("C:\\x\\a.txt", 1);
  fs::permissions(m.host("C:\\x\\a.txt"), fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_TRUE(apagarArquivo(m.p, "C:\\x\\a.txt"));
  EXPECT_FALSE(m.existe("C:\\x\\a.txt"));
  EXPECT_FALSE(apagarArquivo(m.p, "C:\\x\\a.txt"));
  m.pasta("C:\\x\\pasta");
  EXPECT_FALSE(apagarArquivo(m.p, "C:\\x\\pasta"));   // never a folder
}
