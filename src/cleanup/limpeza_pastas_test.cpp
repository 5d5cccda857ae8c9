// The cleanup's file work on a simulated computer's sandbox, with real
// symbolic links standing for junctions and links.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>

#include "base/teste/pasta_temporaria.h"
#include "cleanup/caminhos.h"
#include "cleanup/limpeza.h"
#include "cleanup/teste/limpeza.h"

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

// The real facility, with names added to the listing of some folders: names
// no Windows file system gives, which the cleanup must still never join.
class ListagemHostil : public ArquivosSistema {
 public:
  ListagemHostil(std::shared_ptr<ArquivosSistema> real, std::map<std::string, std::vector<EntradaPasta>> extras)
      : real_(std::move(real)), extras_(std::move(extras)) {}
  AtributosCaminho atributos(const std::string& c) override { return real_->atributos(c); }
  std::optional<std::vector<EntradaPasta>> listar(const std::string& pasta) override {
    auto r = real_->listar(pasta);
    if (auto it = extras_.find(pasta); r && it != extras_.end()) r->insert(r->begin(), it->second.begin(), it->second.end());
    return r;
  }
  bool apagarArquivo(const std::string& c) override { return real_->apagarArquivo(c); }
  bool atributosNormais(const std::string& c) override { return real_->atributosNormais(c); }
  bool removerPastaVazia(const std::string& c) override { return real_->removerPastaVazia(c); }
  bool existe(const std::string& c) override { return real_->existe(c); }

 private:
  std::shared_ptr<ArquivosSistema> real_;
  std::map<std::string, std::vector<EntradaPasta>> extras_;
};

// Every entry below a host folder, links not followed: path, kind, size and
// a checksum of the contents.
std::map<std::string, std::string> retrato(const fs::path& raiz) {
  std::map<std::string, std::string> r;
  for (auto it = fs::recursive_directory_iterator(raiz); it != fs::recursive_directory_iterator(); ++it) {
    const auto rel = textoDoCaminho(it->path().lexically_relative(raiz));
    const auto st = it->symlink_status();
    if (fs::is_symlink(st)) {
      r[rel] = "link " + textoDoCaminho(fs::read_symlink(it->path()));
    } else if (fs::is_directory(st)) {
      r[rel] = "pasta";
    } else {
      std::ifstream f(it->path(), std::ios::binary);
      std::string c((std::istreambuf_iterator<char>(f)), {});
      r[rel] = std::to_string(c.size()) + " " + std::to_string(std::hash<std::string>{}(c));
    }
  }
  return r;
}

// A folder of the host outside every sandbox, removed at the end.
struct ForaDoSandbox {
  PastaTemporaria tmp;
  fs::path pasta;
  explicit ForaDoSandbox(const std::string& nome) : tmp("zr-fora-" + nome + "-"), pasta(tmp.caminho()) {
    std::ofstream(pasta / "victim7.txt") << "do cliente";
    fs::last_write_time(pasta / "victim7.txt", std::chrono::file_clock::now() - std::chrono::hours(24 * 400));
  }
};

}  // namespace

TEST(Caminhos, UmElemento) {
  const std::pair<std::string, bool> casos[] = {
      {"a.tmp", true},   {"a.", true},         {"a ", true},          {"...", true},          {"nome com espaço", true},
      {"", false},       {".", false},         {"..", false},         {"a\\b", false},        {"a/b", false},
      {"..\\..\\..\\Documents", false},    {"../Documents", false}, {"\\", false},
      {std::string("a\0b", 3), false}, {std::string(1, '\0'), false},
      // Names Windows cannot hold: a stream or drive once joined, control characters.
      {"a:b", false},    {"C:", false},        {"a\x01b", false},     {"linha\nnova", false}, {"a|b", false},
      {"a*", false},     {"a?", false},        {"\"a\"", false},      {"<a>", false},
      {"ação.tmp", true}, {"~$doc.tmp", true}, {"a;b,c=d+e[f]", true},
  };
  for (const auto& [nome, um] : casos) EXPECT_EQ(caminhos::umElemento(nome), um) << nome;
}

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

// Names a listing gives that are not one element ("..", ".", empty, with a
// separator or a NUL) are never joined: nothing above the folder is walked,
// deleted or counted, in the walk nor in the wildcard expansion.
TEST(LimparPasta, NomeQueNaoEhUmElementoNuncaEhUnido) {
  Maquina m;
  Documentos docs(m);
  const std::string usuario = ana + "\\Temp";
  m.arquivo(usuario + "\\lixo.tmp", 100, 100);
  m.arquivo(ana + "\\outro.dat", 50, 100);   // beside the folder: ".." would reach it
  auto velho = std::chrono::system_clock::now() - std::chrono::hours(24 * 400);
  std::vector<EntradaPasta> hostis;
  for (const std::string& n : {std::string(".."), std::string("."), std::string(), std::string("..\\..\\..\\Documents"),
                               std::string("../../../Documents"), std::string("..\\..\\..\\Documents\\contrato.docx"),
                               std::string("../../../Documents/senhas.txt"), std::string("sub\\x.tmp"),
                               std::string("a\0b", 3)}) {
    hostis.push_back({n, atributoPasta, 0, velho});
    hostis.push_back({n, 0, 10, velho});
  }
  m.pasta("C:\\Outro\\AppData\\Local\\Temp");
  m.pasta("C:\\Users\\AppData\\Local\\Temp");
  m.pasta("C:\\AppData\\Local\\Temp");
  std::vector<EntradaPasta> usuariosHostis;
  for (const char* n : {"..", ".", "", "..\\Outro", "Ana\\..\\..\\Outro", "../Outro"})
    usuariosHostis.push_back({n, atributoPasta, 0, velho});
  m.p.arquivos = std::make_shared<ListagemHostil>(
      m.arquivos, std::map<std::string, std::vector<EntradaPasta>>{{usuario, hostis}, {"C:\\Users", usuariosHostis}});

  EXPECT_EQ(expandir(m.p, {"C:\\Users\\*\\AppData\\Local\\Temp"}), (std::vector<std::string>{usuario}));
  for (bool simular : {true, false}) {
    auto r = limparPasta(m.p, usuario, 48h, simular);
    EXPECT_EQ(r.arquivos, 1) << simular;
    EXPECT_EQ(r.bytes, 100) << simular;
    EXPECT_EQ(r.presos, 0) << simular;
  }
  EXPECT_EQ(m.arquivos->apagados(), (std::vector<std::string>{usuario + "\\lixo.tmp"}));
  EXPECT_EQ(docs.contar(), 3);
  EXPECT_TRUE(m.existe(ana + "\\outro.dat"));
  EXPECT_TRUE(m.existe(usuario));
}

// The same names for real, where the file system allows them (a "\" is an
// ordinary character of a host name): the folder "..\..\..\Documents" must
// not empty the documents, nor a file reach through a link in them to the
// host outside the sandbox.
TEST(LimparPasta, NomesComBarraNoDiscoDoHost) {
  if (!aceitaMaquinaSimulada()) GTEST_SKIP() << "só no host: o Windows não aceita \\ num nome";
  Maquina m;
  Documentos docs(m);
  ForaDoSandbox fora("barra");
  const std::string usuario = ana + "\\Temp";
  if (!m.link("C:\\Users\\Ana\\Documents\\link", fora.pasta)) GTEST_SKIP() << semLinks;
  m.arquivo(usuario + "\\lixo.tmp", 100, 100);
  const fs::path h = m.host(usuario);
  fs::create_directory(h / "..\\..\\..\\Documents");
  fs::create_directories(h / "sub\\..\\..\\..\\..\\Documents" / "fotos");
  for (const char* n : {"..\\..\\..\\Documents\\link\\victim7.txt", "..\\..\\..\\Documents\\senhas.txt", "..\\lixo.tmp"}) {
    std::ofstream(h / n) << "x";
    fs::last_write_time(h / n, std::chrono::file_clock::now() - std::chrono::hours(24 * 400));
  }
  const auto antesFora = retrato(fora.pasta);
  const auto antesDocs = retrato(docs.pasta);
  for (bool simular : {true, false}) {
    auto r = limparPasta(m.p, usuario, 48h, simular);
    EXPECT_EQ(r.arquivos, 1) << simular;
    EXPECT_EQ(r.bytes, 100) << simular;
    EXPECT_EQ(r.presos, 0) << simular;
  }
  EXPECT_EQ(m.arquivos->apagados(), (std::vector<std::string>{usuario + "\\lixo.tmp"}));
  EXPECT_EQ(retrato(fora.pasta), antesFora);
  EXPECT_EQ(retrato(docs.pasta), antesDocs);
  EXPECT_TRUE(fs::exists(h / "..\\..\\..\\Documents\\link\\victim7.txt"));
}

// Names that no Windows folder can hold (the host's disk can) are neither
// deleted nor counted as files in use.
TEST(LimparPasta, NomesQueOWindowsNaoAceitaNaoContamComoEmUso) {
  if (!aceitaMaquinaSimulada()) GTEST_SKIP() << "só no host: o Windows não cria esses nomes";
  Maquina m;
  Documentos docs(m);
  const std::string pasta = ana + "\\Temp";
  m.arquivo(pasta + "\\lixo.tmp", 100, 100);
  const fs::path h = m.host(pasta);
  const char* estranhos[] = {"a:b", "fluxo.txt:oculto", "linha\nnova", "sino\x07", "a|b", "a*?"};
  for (const char* n : estranhos) {
    std::ofstream(h / n) << "x";
    fs::last_write_time(h / n, std::chrono::file_clock::now() - std::chrono::hours(24 * 400));
  }
  auto r = limparPasta(m.p, pasta, 48h, false);
  EXPECT_EQ(r.arquivos, 1);
  EXPECT_EQ(r.bytes, 100);
  EXPECT_EQ(r.presos, 0);
  for (const char* n : estranhos) EXPECT_TRUE(fs::exists(h / n)) << n;
}

// A name ending in "." or " " is its own file, not the one without: the
// younger "a" stays while the old "a." goes, and "x." is walked, not "x".
TEST(LimparPasta, PontoEEspacoNoFimDoNome) {
  if (!aceitaMaquinaSimulada()) GTEST_SKIP() << "só no host: o teste do Windows faz o mesmo no disco real";
  Maquina m;
  Documentos docs(m);
  m.arquivo(temp + "\\a", 1, 1);
  m.arquivo(temp + "\\a.", 10, 100);
  m.arquivo(temp + "\\b ", 20, 100);
  m.arquivo(temp + "\\b", 2, 1);
  m.arquivo(temp + "\\x.\\velho.tmp", 40, 100);
  if (!m.link(temp + "\\x", docs.pasta)) GTEST_SKIP() << semLinks;
  auto r = limparPasta(m.p, temp, 48h, false);
  EXPECT_EQ(r.arquivos, 3);
  EXPECT_EQ(r.bytes, 70);
  EXPECT_TRUE(m.existe(temp + "\\a"));
  EXPECT_TRUE(m.existe(temp + "\\b"));
  EXPECT_FALSE(m.existe(temp + "\\a."));
  EXPECT_FALSE(m.existe(temp + "\\b "));
  EXPECT_FALSE(m.existe(temp + "\\x."));
  EXPECT_EQ(docs.contar(), 3);
}

namespace {

// The traps of a customer's computer for a whole cleanup: links to
// folders and files inside the categories, a link out of the sandbox, and,
// where the host allows, names with separators. Gives the bytes a cleanup
// may free and the Windows paths of the files it may delete.
std::pair<int64_t, std::vector<std::string>> armadilhas(const Maquina& m, const Documentos& docs,
                                                        const ForaDoSandbox& fora) {
  const std::string usuario = ana + "\\Temp";
  const std::string cache = ana + "\\Google\\Chrome\\User Data\\Default\\Cache";
  std::vector<std::string> lixo{temp + "\\velho.tmp", usuario + "\\lixo.tmp", cache + "\\f_000001"};
  m.arquivo(lixo[0], 1000, 100);
  m.arquivo(lixo[1], 2000, 100);
  m.arquivo(lixo[2], 3000, 0);
  m.arquivo("C:\\Program Files\\App\\app.exe", 500, 1000);
  m.arquivo("C:\\Users\\Ana\\AppData\\Roaming\\App\\config.ini", 70, 1000);
  m.link(usuario + "\\Documentos", docs.pasta);
  m.link(usuario + "\\contrato.docx", docs.pasta / "contrato.docx");
  m.link(temp + "\\fora", fora.pasta);
  m.link(temp + "\\victim7.txt", fora.pasta / "victim7.txt");
  m.link(cache + "\\perfil", m.host("C:\\Users\\Ana\\AppData\\Roaming"));
  if (aceitaMaquinaSimulada()) {
    m.link("C:\\Users\\Ana\\Documents\\link", fora.pasta);
    const fs::path h = m.host(usuario);
    fs::create_directory(h / "..\\..\\..\\Documents");
    std::ofstream(h / "..\\..\\..\\Documents\\link\\victim7.txt") << "x";
    fs::last_write_time(h / "..\\..\\..\\Documents\\link\\victim7.txt",
                        std::chrono::file_clock::now() - std::chrono::hours(24 * 400));
  }
  std::sort(lixo.begin(), lixo.end());
  return {6000, lixo};
}

}  // namespace

// A whole cleanup over the traps: the simulation deletes nothing at all; the
// real one deletes the garbage only, and every other folder of the computer,
// and the host outside it, are as they were.
TEST(FazerLimpeza, ArmadilhasNaoTiramNadaDoLugar) {
  Maquina m;
  Documentos docs(m);
  ForaDoSandbox fora("armadilhas");
  auto [bytes, lixo] = armadilhas(m, docs, fora);
  const fs::path sandbox = caminho(m.c->sandbox());
  const auto antes = retrato(sandbox);
  const auto antesFora = retrato(fora.pasta);
  Dialogo d;
  definirAuto(true);

  Ficha f;
  auto s = fazerLimpeza(m.p, f, true);
  ASSERT_TRUE(s) << d.janela->saida();
  EXPECT_EQ(s->Total, bytes);
  EXPECT_TRUE(m.arquivos->apagados().empty());
  EXPECT_EQ(retrato(sandbox), antes);

  auto r = fazerLimpeza(m.p, f, false);
  ASSERT_TRUE(r) << d.janela->saida();
  EXPECT_EQ(r->Total, bytes);
  auto apagados = m.arquivos->apagados();
  std::sort(apagados.begin(), apagados.end());
  EXPECT_EQ(apagados, lixo);
  auto esperado = antes;
  for (const auto& l : lixo) esperado.erase(textoDoCaminho(m.host(l).lexically_relative(sandbox)));
  EXPECT_EQ(retrato(sandbox), esperado);
  EXPECT_EQ(retrato(fora.pasta), antesFora);
}

// A mount point inside a temporary folder, as a category folder and above
// one (bind mounts in a mount namespace of the test's own; needs the right
// to mount): never listed into, emptied nor followed. The test runs itself
// again under `unshare -m`; that copy mounts, checks, and leaves a mark.
TEST(LimparPasta, PontoDeMontagemNuncaEhSeguido) {
  if (!aceitaMaquinaSimulada()) GTEST_SKIP() << "só no host: o teste do Windows cria o que o Wine deixa";
  const char* marca = std::getenv("ZR_TESTE_MONTAGEM");
  if (!marca) {
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    const fs::path m = fs::temp_directory_path() / ("zr-montagem-" + std::to_string(std::rand()));
    const fs::path saida = m.string() + ".txt";
    std::string cmd = "unshare -m env ZR_TESTE_MONTAGEM='" + m.string() + "' '" + exe.string() +
                      "' --gtest_filter=LimparPasta.PontoDeMontagemNuncaEhSeguido > '" + saida.string() + "' 2>&1";
    int st = std::system(cmd.c_str());
    std::ifstream f(saida);
    std::string texto((std::istreambuf_iterator<char>(f)), {});
    std::error_code ec;
    fs::remove(saida, ec);
    const bool montou = fs::exists(m);
    fs::remove(m, ec);
    // unshare refused, or the copy could not mount.
    if (!montou && (st == 0 || texto.find("[ RUN      ]") == std::string::npos)) GTEST_SKIP() << "não dá para montar aqui (unshare -m e mount --bind): " << texto;
    EXPECT_EQ(st, 0) << texto;
    EXPECT_TRUE(montou) << texto;
    return;
  }
  Maquina m;
  Documentos docs(m);
  ForaDoSandbox fora("montagem");
  const std::string usuario = ana + "\\Temp";
  m.arquivo(usuario + "\\lixo.tmp", 100, 100);
  m.arquivo("C:\\Guardado\\Local\\Temp\\planilha.xlsx", 70, 1000);
  m.pasta(usuario + "\\montado");
  m.pasta("C:\\Users\\Bia\\AppData\\Local\\Temp");
  m.pasta("C:\\Users\\Caio\\AppData");
  m.pasta(temp + "\\fora");
  // Undone before the sandbox goes, so that its removal never walks a mount.
  struct Montagens {
    std::vector<std::string> alvos;
    ~Montagens() {
      for (auto it = alvos.rbegin(); it != alvos.rend(); ++it) std::system(("umount '" + *it + "'").c_str());
    }
  } montagens;
  auto montar = [&](const fs::path& origem, const std::string& janela) {
    const std::string alvo = textoDoCaminho(m.host(janela));
    if (std::system(("mount --bind '" + textoDoCaminho(origem) + "' '" + alvo + "'").c_str()) != 0) return false;
    montagens.alvos.push_back(alvo);
    return true;
  };
  // Not allowed here: the first copy skips.
  if (!montar(docs.pasta, usuario + "\\montado")) return;
  ASSERT_TRUE(montar(docs.pasta, "C:\\Users\\Bia\\AppData\\Local\\Temp"));
  ASSERT_TRUE(montar(m.host("C:\\Guardado"), "C:\\Users\\Caio\\AppData"));
  ASSERT_TRUE(montar(fora.pasta, temp + "\\fora"));
  const auto antesDocs = retrato(docs.pasta);
  const auto antesGuardado = retrato(m.host("C:\\Guardado"));
  const auto antesFora = retrato(fora.pasta);

  EXPECT_TRUE(ehReparse(m.p, usuario + "\\montado"));
  EXPECT_FALSE(ehReparse(m.p, usuario));
  EXPECT_TRUE(caminhoTemReparse(m.p, "C:\\Users\\Caio\\AppData\\Local\\Temp"));
  auto l = m.arquivos->listar(usuario);
  ASSERT_TRUE(l);
  for (const auto& e : *l) EXPECT_EQ(e.reparse(), e.nome == "montado") << e.nome;
  EXPECT_EQ(expandir(m.p, {"C:\\Users\\*\\AppData\\Local\\Temp"}), (std::vector<std::string>{usuario}));
  EXPECT_EQ(limparPasta(m.p, "C:\\Users\\Bia\\AppData\\Local\\Temp", 0h, false).arquivos, 0);

  // The whole cleanup, as `-auto -limpar` runs it.
  Dialogo d;
  definirAuto(true);
  Ficha f;
  etapaLimpeza(m.p, f, true, true, false);
  ASSERT_TRUE(f.Limpeza) << d.janela->saida();
  EXPECT_EQ(f.Limpeza->Total, 100);
  EXPECT_EQ(m.arquivos->apagados(), (std::vector<std::string>{usuario + "\\lixo.tmp"}));
  EXPECT_EQ(retrato(docs.pasta), antesDocs);
  EXPECT_EQ(retrato(m.host("C:\\Guardado")), antesGuardado);
  EXPECT_EQ(retrato(fora.pasta), antesFora);
  std::ofstream(marca) << "montado";
}
