// The cleanup run: measuring, the browser and cleanup questions, the bin,
// the SSD re-trim and the result, on simulated computers.
#include "cleanup/limpeza.h"

#include <gtest/gtest.h>

#include "base/texto.h"
#include "cleanup/teste/limpeza.h"

using namespace std::chrono_literals;
using namespace limpeza_teste;

namespace {

const std::string temp = "C:\\Windows\\Temp";
const std::string ana = "C:\\Users\\Ana\\AppData\\Local";
const std::string chromeCache = ana + "\\Google\\Chrome\\User Data\\Default\\Cache";
const char* consultaNavegadores =
    "Win32_Process WHERE Name = 'chrome.exe' OR Name = 'msedge.exe' OR Name = 'firefox.exe'";

json comNavegadores(json linhas) {
  json d;
  d["wmi"]["root\\cimv2"][consultaNavegadores] = std::move(linhas);
  return d;
}

json processo(const std::string& nome, const std::string& linha) { return {{"Name", nome}, {"CommandLine", linha}}; }

Ficha fichaComSSD(int64_t build) {
  Ficha f;
  auto d = std::make_shared<Disco>();
  d->SSD = true;
  d->Windows = true;
  f.Discos.push_back(d);
  f.Windows.NumBuild = build;
  Volume v;
  v.Letra = "C:";
  v.LivreGB = 1;
  f.Volumes.push_back(v);
  return f;
}

int defragsRodados(const Maquina& m) {
  int n = 0;
  for (const auto& p : m.c->programasPedidos()) n += texto::contem(texto::minusculas(p.programa), "defrag") ? 1 : 0;
  return n;
}

}  // namespace

TEST(TamanhoArquivos, Limiares) {
  const std::pair<int64_t, const char*> casos[] = {
      {0, "0"},           {-5, "0"},          {1, "0 KB"},          {499, "0 KB"},       {1500, "2 KB"},
      {999'999, "1.000 KB"}, {1'000'000, "1 MB"}, {999'999'999, "1.000 MB"}, {1'000'000'000, "1 GB"},
      {1'260'000'000, "1,3 GB"}, {12'345'000'000, "12,3 GB"},
  };
  for (const auto& [b, t] : casos) EXPECT_EQ(tamanhoArquivos(b), t) << b;
}

TEST(NavegadoresAbertos, SemAJanelaDoProgramaEComAFotoQuandoOWMIFalha) {
  EXPECT_TRUE(ehNossaJanela("\"C:\\x\\msedge.exe\" --user-data-dir=C:\\Users\\Ana\\AppData\\Local\\Temp\\ZelkRaraduzida-janela"));
  EXPECT_FALSE(ehNossaJanela("chrome.exe --user-data-dir=C:\\Temp\\ZelkDiagnostic-janela"));
  EXPECT_FALSE(ehNossaJanela("chrome.exe"));

  Maquina m(comNavegadores(json::array({
      processo("chrome.exe", "\"C:\\Chrome\\chrome.exe\" --app=http://127.0.0.1:5000/t/ "
                             "--user-data-dir=C:\\Users\\Ana\\AppData\\Local\\Temp\\ZelkRaraduzida-janela"),
      processo("MSEdge.exe", "\"C:\\Edge\\msedge.exe\" --type=renderer"),
  })));
  EXPECT_EQ(navegadoresAbertos(m.p), (std::set<std::string>{"msedge.exe"}));

  json d = comNavegadores({{"erro", "0x80041003"}});
  d["processos"] = {"System", "explorer.exe", "Firefox.exe"};
  Maquina falha(d);
  EXPECT_EQ(navegadoresAbertos(falha.p), (std::set<std::string>{"system", "explorer.exe", "firefox.exe"}));
  Maquina semFoto(comNavegadores({{"erro", "0x80041003"}}));
  EXPECT_TRUE(navegadoresAbertos(semFoto.p).empty());
}

TEST(Lixeira, TamanhoEEsvaziar) {
  Maquina vazia;
  EXPECT_EQ(tamanhoLixeira(vazia.p).bytes, 0);
  EXPECT_TRUE(esvaziarLixeira(vazia.p));   // 8000FFFF for an empty bin counts as success

  Maquina cheia(json{{"lixeira", {{"bytes", 5'000'000}, {"itens", 12}}}});
  EXPECT_EQ(tamanhoLixeira(cheia.p).bytes, 5'000'000);
  EXPECT_EQ(tamanhoLixeira(cheia.p).itens, 12);
  EXPECT_TRUE(esvaziarLixeira(cheia.p));
  EXPECT_EQ(tamanhoLixeira(cheia.p).bytes, 0);

  Maquina recusa(json{{"lixeira", {{"bytes", 10}, {"itens", 1}, {"esvaziar", "0x80004005"}}}});
  auto e = esvaziarLixeira(recusa.p);
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().mensagem, "código 0x80004005");

  Maquina semConsulta(json{{"lixeira", {{"bytes", 10}, {"erroConsulta", "0x80004005"}}}});
  EXPECT_EQ(tamanhoLixeira(semConsulta.p).bytes, 0);
  EXPECT_EQ(tamanhoLixeira(semConsulta.p).itens, 0);
}

TEST(OtimizarSSD, SoSSDDoWindows8EmDiante) {
  json dados;
  dados["programas"] = json::array({{{"programa", "defrag"}, {"contem", {"C:", "/L"}}, {"saida", "ok"}}});
  Maquina m(dados);
  EXPECT_EQ(otimizarSSD(m.p, Ficha{}), "");
  Ficha hd = fichaComSSD(22631);
  hd.Discos[0]->SSD = false;
  EXPECT_EQ(otimizarSSD(m.p, hd), "");
  EXPECT_EQ(otimizarSSD(m.p, fichaComSSD(7601)), "");
  EXPECT_EQ(defragsRodados(m), 0);
  EXPECT_EQ(otimizarSSD(m.p, fichaComSSD(0)), "SSD otimizado (TRIM)");
  EXPECT_EQ(otimizarSSD(m.p, fichaComSSD(9200)), "SSD otimizado (TRIM)");
  auto pedidos = m.c->programasPedidos();
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[0].programa, "C:\\Windows\\System32\\defrag.exe");
  EXPECT_EQ(pedidos[0].argumentos, (std::vector<std::string>{"C:", "/L"}));
  EXPECT_EQ(pedidos[0].limite, 300s);

  Maquina semDefrag;
  EXPECT_EQ(otimizarSSD(semDefrag.p, fichaComSSD(0)), "não deu para otimizar o SSD");
}

TEST(AtualizarEspaco, SoOQueSeLe) {
  Maquina m(json{{"volumes", {{"C:", {{"livreMB", 120000}}}}}});
  Ficha f;
  f.Volumes = {Volume{"C:", "", "", 500, 3, 0, true, false}};
  EXPECT_DOUBLE_EQ(livreGB(m.p, "C:"), 120000.0 * 1048576 / 1e9);
  atualizarEspaco(m.p, f);
  EXPECT_NEAR(f.Volumes[0].LivreGB, 125.83, 0.01);
}

// The run on the host sandbox: the old temporary files go, the new ones
// stay, and the freed size is what was deleted.
TEST(FazerLimpeza, ApagaSoOsAntigosEInformaOTotal) {
  Maquina m(json{{"volumes", {{"C:", {{"livreMB", 50000}}}}}});
  m.arquivo(temp + "\\antigo1.tmp", 300'000, 60);
  m.arquivo(temp + "\\sub\\antigo2.tmp", 200'000, 96);
  m.arquivo(temp + "\\novo.tmp", 777'000, 2);
  m.arquivo(ana + "\\Temp\\antigo3.tmp", 500'000, 49);
  m.arquivo(ana + "\\Temp\\novo2.tmp", 888'000, 47);
  m.arquivo("C:\\Windows\\SoftwareDistribution\\Download\\kb.cab", 1'000'000, 71);   // under 72 h
  m.arquivo(chromeCache + "\\data_0", 250'000, 0);   // caches have no age limit
  Dialogo d;
  definirAuto(true);   // auto mode with the option to clean
  Ficha f = fichaComSSD(0);
  auto r = fazerLimpeza(m.p, f, false);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->Feita);
  EXPECT_FALSE(r->Simulada);
  EXPECT_EQ(r->Total, 1'250'000);
  EXPECT_EQ(r->Letra, "C:");
  ASSERT_EQ(r->Itens.size(), 3u);
  EXPECT_EQ(r->Itens[0].Nome, "Temporários do Windows");
  EXPECT_EQ(r->Itens[0].Bytes, 500'000);
  EXPECT_EQ(r->Itens[0].Arquivos, 2);
  EXPECT_EQ(r->Itens[1].Nome, "Temporários dos usuários");   // equal sizes keep their order
  EXPECT_EQ(r->Itens[1].Bytes, 500'000);
  EXPECT_EQ(r->Itens[2].Nome, "Cache do Google Chrome");
  for (const char* a : {"\\antigo1.tmp", "\\sub\\antigo2.tmp"}) EXPECT_FALSE(m.existe(temp + a)) << a;
  EXPECT_FALSE(m.existe(ana + "\\Temp\\antigo3.tmp"));
  EXPECT_FALSE(m.existe(chromeCache + "\\data_0"));
  EXPECT_TRUE(m.existe(temp + "\\novo.tmp"));
  EXPECT_TRUE(m.existe(ana + "\\Temp\\novo2.tmp"));
  EXPECT_TRUE(m.existe("C:\\Windows\\SoftwareDistribution\\Download\\kb.cab"));
  EXPECT_EQ(m.arquivos->apagados().size(), 5u);   // four files and the emptied subfolder
  for (const auto& a : m.arquivos->apagados())
    EXPECT_TRUE(texto::comeca(a, temp + "\\") || texto::comeca(a, ana + "\\Temp\\") || texto::comeca(a, chromeCache + "\\"))
        << a;
  std::string saida = d.janela->saida();
  EXPECT_TRUE(texto::contem(saida, "Liberados 1 MB. Espaço livre no C: 52,4 GB → 52,4 GB")) << saida;
  EXPECT_TRUE(texto::contem(saida, "SSD otimizado (TRIM)") || texto::contem(saida, "não deu para otimizar o SSD"));
  EXPECT_EQ(r->LivreAntesGB, r->LivreDepoisGB);
  EXPECT_EQ(m.lixeira->esvaziamentos(), 0);
}

TEST(FazerLimpeza, ChromeAbertoCom300MBPerguntaE80MBNao) {
  for (uint64_t mb : {300u, 80u}) {
    SCOPED_TRACE(mb);
    json dados = comNavegadores(json::array({processo("chrome.exe", "C:\\c\\chrome.exe")}));
    Maquina m(dados);
    m.arquivo(chromeCache + "\\data_1", mb * 1'000'000, 0);
    m.arquivo(temp + "\\velho.tmp", 5000, 100);
    Dialogo d;
    // Chrome still runs after "fechei".
    d.janela->respostas = mb == 300 ? std::deque<std::string>{"fechei", "limpar"} : std::deque<std::string>{"limpar"};
    Ficha f;
    auto r = fazerLimpeza(m.p, f, false);
    ASSERT_TRUE(r);
    EXPECT_EQ(d.perguntou("Navegador aberto"), mb == 300);
    EXPECT_TRUE(d.perguntou("Fazer a limpeza agora?"));
    std::string saida = d.janela->saida();
    EXPECT_TRUE(texto::contem(saida, "(navegador aberto: fica para depois)")) << saida;
    if (mb == 300) {
      EXPECT_TRUE(texto::contem(saida, "O Chrome está aberto e segura 300 MB de cache.")) << saida;
      EXPECT_EQ(d.janela->perguntas[0].padrao, "fechei");
    }
    ASSERT_EQ(r->Itens.size(), 2u);
    EXPECT_EQ(r->Itens[0].Nome, "Temporários do Windows");
    EXPECT_EQ(r->Itens[1].Nome, "Cache do Google Chrome");
    EXPECT_EQ(r->Itens[1].Bytes, 0);
    EXPECT_EQ(r->Itens[1].Obs, "não limpo: o navegador estava aberto");
    EXPECT_EQ(r->Total, 5000);
    EXPECT_TRUE(m.existe(chromeCache + "\\data_1"));
  }
}

TEST(FazerLimpeza, NavegadorFechadoDepoisDaPerguntaELimpo) {
  Maquina m(comNavegadores({{"erro", "0x80041003"}}));   // the snapshot answers
  auto fotos = std::make_shared<ProcessosRoteiro>();
  fotos->fotos = {{"chrome.exe", "explorer.exe"}, {"explorer.exe"}};
  m.p.processos = fotos;
  m.arquivo(chromeCache + "\\data_1", 300'000'000, 0);
  Dialogo d;
  d.janela->respostas = {"fechei", "limpar"};
  Ficha f;
  auto r = fazerLimpeza(m.p, f, false);
  ASSERT_TRUE(r);
  EXPECT_EQ(fotos->pedidos, 2);
  ASSERT_EQ(r->Itens.size(), 1u);
  EXPECT_EQ(r->Itens[0].Bytes, 300'000'000);
  EXPECT_EQ(r->Total, 300'000'000);
  EXPECT_FALSE(m.existe(chromeCache + "\\data_1"));
}

TEST(FazerLimpeza, NavegadorDaJanelaDoProgramaNaoConta) {
  Maquina m(comNavegadores(json::array(
      {processo("msedge.exe", "msedge.exe --user-data-dir=C:\\Users\\Ana\\AppData\\Local\\Temp\\ZelkRaraduzida-janela")})));
  const std::string edge = ana + "\\Microsoft\\Edge\\User Data\\Profile 1\\Code Cache\\js\\x";
  m.arquivo(edge, 200'000'000, 0);
  Dialogo d;
  d.janela->respostas = {"limpar"};
  Ficha f;
  auto r = fazerLimpeza(m.p, f, false);
  ASSERT_TRUE(r);
  EXPECT_FALSE(d.perguntou("Navegador aberto"));
  EXPECT_EQ(r->Total, 200'000'000);
  EXPECT_FALSE(m.existe(edge));
}

TEST(FazerLimpeza, NadaParaLimpar) {
  Maquina m;
  m.arquivo(temp + "\\novo.tmp", 100, 1);
  Dialogo d;
  Ficha f;
  EXPECT_FALSE(fazerLimpeza(m.p, f, false));
  EXPECT_TRUE(d.janela->perguntas.empty());
  std::string saida = d.janela->saida();
  EXPECT_TRUE(texto::termina(texto::aparar(saida), "Nada para limpar: o computador já está limpo.")) << saida;
  EXPECT_TRUE(texto::contem(saida, "LIMPEZA DO COMPUTADOR"));
}

TEST(FazerLimpeza, SoALixeira) {
  Maquina m(json{{"lixeira", {{"bytes", 40'000'000}, {"itens", 7}}}});
  m.arquivo(temp + "\\velho.tmp", 1000, 100);
  Dialogo d;
  d.janela->respostas = {"nao", "S"};
  Ficha f;
  auto r = fazerLimpeza(m.p, f, false);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->Feita);
  EXPECT_TRUE(r->Itens.empty());
  EXPECT_EQ(r->Lixeira, 40'000'000);
  EXPECT_EQ(r->Total, 40'000'000);
  EXPECT_TRUE(m.existe(temp + "\\velho.tmp"));
  EXPECT_EQ(m.lixeira->esvaziamentos(), 1);
  EXPECT_TRUE(texto::contem(d.janela->saida(), "(7 itens, pergunto antes)"));
  ASSERT_EQ(d.janela->perguntas.size(), 2u);
  EXPECT_EQ(d.janela->perguntas[1].texto, "Esvaziar a lixeira também? Apaga DE VEZ o que o cliente jogou fora (40 MB).");
  EXPECT_EQ(d.janela->perguntas[1].padrao, "N");

  // Declining both changes nothing and gives no result.
  Maquina m2(json{{"lixeira", {{"bytes", 40'000'000}, {"itens", 7}}}});
  m2.arquivo(temp + "\\velho.tmp", 1000, 100);
  Dialogo d2;
  d2.janela->respostas = {"nao", "N"};
  EXPECT_FALSE(fazerLimpeza(m2.p, f, false));
  EXPECT_EQ(m2.lixeira->esvaziamentos(), 0);
}

TEST(FazerLimpeza, LixeiraQueFalhaAvisa) {
  Maquina m(json{{"lixeira", {{"bytes", 5000}, {"itens", 1}, {"esvaziar", "0x80070005"}}}});
  Dialogo d;
  d.janela->respostas = {"S"};
  Ficha f;
  EXPECT_FALSE(fazerLimpeza(m.p, f, false));
  EXPECT_TRUE(texto::contem(d.janela->saida(), "Não deu para esvaziar a lixeira (código 0x80070005).")) << d.janela->saida();
}

TEST(FazerLimpeza, SimulacaoNaoApagaNemPerguntaDaLixeira) {
  json dados;
  dados["lixeira"] = {{"bytes", 9'000'000}, {"itens", 3}};
  dados["programas"] = json::array({{{"programa", "defrag"}, {"saida", "ok"}}});
  Maquina m(dados);
  m.arquivo(temp + "\\velho.tmp", 2'000'000, 100);
  m.arquivo(chromeCache + "\\f", 1'000'000, 0);
  Dialogo d;
  d.janela->respostas = {"limpar"};
  Ficha f = fichaComSSD(0);
  auto r = fazerLimpeza(m.p, f, true);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->Simulada);
  EXPECT_TRUE(r->Feita);
  EXPECT_EQ(r->Total, 3'000'000);
  EXPECT_EQ(r->Lixeira, 0);
  EXPECT_EQ(r->Itens[0].Bytes, 2'000'000);
  EXPECT_EQ(r->Itens[0].Arquivos, 0);
  EXPECT_EQ(r->TRIM, "");
  EXPECT_EQ(defragsRodados(m), 0);
  EXPECT_EQ(d.janela->perguntas.size(), 1u);   // no bin question
  EXPECT_TRUE(m.existe(temp + "\\velho.tmp"));
  EXPECT_TRUE(m.existe(chromeCache + "\\f"));
  EXPECT_TRUE(m.arquivos->apagados().empty());
  EXPECT_EQ(m.lixeira->esvaziamentos(), 0);
  EXPECT_TRUE(texto::contem(d.janela->saida(), "  Seriam liberados (simulação, nada apagado) 3 MB.")) << d.janela->saida();
}

TEST(EtapaLimpeza, AutomaticoSemLimparNaoMexeEmNada) {
  Maquina m(json{{"lixeira", {{"bytes", 9'000'000}, {"itens", 3}}}});
  m.arquivo(temp + "\\velho.tmp", 2'000'000, 100);
  Dialogo d;
  definirAuto(true);
  Ficha f = fichaComSSD(0);
  f.TRIM = 0;
  f.Inicializacao.push_back(ProgInicio{"Spotify", "Spotify", "C:\\s\\spotify.exe", "HKU\\S-1-5-21-1\\Run", false, ""});
  etapaLimpeza(m.p, f, true, false, false);
  EXPECT_FALSE(f.Limpeza);
  EXPECT_FALSE(f.Otimizacao);
  EXPECT_TRUE(m.existe(temp + "\\velho.tmp"));
  EXPECT_TRUE(m.c->programasPedidos().empty());
  EXPECT_TRUE(m.registro->alteracoes().empty());

  // With `limpar`, auto mode cleans the files, but leaves the bin, the
  // startup programs and TRIM alone.
  etapaLimpeza(m.p, f, true, true, false);
  ASSERT_TRUE(f.Limpeza);
  EXPECT_EQ(f.Limpeza->Total, 2'000'000);
  EXPECT_FALSE(m.existe(temp + "\\velho.tmp"));
  EXPECT_EQ(m.lixeira->esvaziamentos(), 0);
  EXPECT_TRUE(m.registro->alteracoes().empty());
  EXPECT_EQ(f.Inicializacao.size(), 1u);
  EXPECT_FALSE(f.Otimizacao);
}

// The built-in sample computer, through the host build's own facilities.
TEST(FazerLimpeza, AmostraEmbutidaSimulada) {
  if (!aceitaMaquinaSimulada()) GTEST_SKIP() << "só no host";
  auto p = plataformaDoComputador("", false);
  ASSERT_TRUE(p) << p.error().mensagem;
  ASSERT_TRUE(p->arquivos && p->processos && p->lixeira && p->registro);
  Dialogo d;
  d.janela->respostas = {"limpar"};
  Ficha f;
  auto r = fazerLimpeza(*p, f, true);
  ASSERT_TRUE(r) << d.janela->saida();
  EXPECT_TRUE(r->Simulada);
  EXPECT_GT(r->Total, 0);
  auto arquivos = std::dynamic_pointer_cast<ArquivosSimulados>(p->arquivos);
  ASSERT_TRUE(arquivos);
  EXPECT_TRUE(arquivos->apagados().empty());
}

// A category folder that is a link, or lies under one, is never cleaned,
// whatever its target holds.
TEST(FazerLimpeza, PastaDaCategoriaQueEhLinkFicaIntacta) {
  Maquina m;
  const fs::path alvo = m.host("C:\\Guardado");
  m.arquivo("C:\\Guardado\\contrato.docx", 50'000, 1000);
  m.arquivo("C:\\Guardado\\Local\\Temp\\planilha.xlsx", 70'000, 1000);
  fs::remove_all(m.host(ana + "\\Temp"));   // the user's TEMP, made at load
  if (!m.link(ana + "\\Temp", alvo)) GTEST_SKIP() << "este sistema não cria links simbólicos";
  m.pasta("C:\\Users\\Bia");
  if (!m.link("C:\\Users\\Bia\\AppData", alvo)) GTEST_SKIP() << "este sistema não cria links simbólicos";
  if (!m.link("C:\\Windows\\Temp\\Guardado", alvo)) GTEST_SKIP() << "este sistema não cria links simbólicos";
  m.arquivo(temp + "\\velho.tmp", 1000, 100);
  Dialogo d;
  definirAuto(true);
  Ficha f;
  auto r = fazerLimpeza(m.p, f, false);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Total, 1000);
  EXPECT_TRUE(fs::exists(alvo / "contrato.docx"));
  EXPECT_TRUE(fs::exists(alvo / "Local" / "Temp" / "planilha.xlsx"));
  EXPECT_EQ(m.arquivos->apagados(), (std::vector<std::string>{temp + "\\velho.tmp"}));
}
