#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "base/texto.h"
#include "report/laudo.h"
#include "report/teste/laudo.h"

std::string_view ativo_laudo();

namespace {

using texto::contem;

std::size_t contar(const std::string& s, const std::string& parte) {
  std::size_t n = 0;
  for (auto p = s.find(parte); p != std::string::npos; p = s.find(parte, p + 1)) ++n;
  return n;
}

DadosLaudo dadosHostis() {
  return montarDadosLaudo(teste_laudo::ficha(), teste_laudo::avaliacao(), teste_laudo::loja(),
                          teste_laudo::atendimento(), "");
}

std::string render(const DadosLaudo& d) {
  auto r = paginaDoLaudo(d);
  EXPECT_TRUE(r) << (r ? "" : r.error().mensagem);
  return r ? *r : "";
}

}  // namespace

TEST(PaginaDoLaudo, SoOsCamposConfiaveisEntramSemEscape) {
  std::string modelo(ativo_laudo());
  std::set<std::string> crus;
  std::regex cru(R"(\{\{\{\s*([^}\s]+)\s*\}\}\}|\{\{&\s*([^}\s]+)\s*\}\})");
  for (std::sregex_iterator it(modelo.begin(), modelo.end(), cru), fim; it != fim; ++it)
    crus.insert((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
  EXPECT_EQ(crus, (std::set<std::string>{"Calendario", "Favicon", "Logo"}));
  // No other delimiters can sneak a raw insertion in.
  EXPECT_FALSE(contem(modelo, "{{="));
}

TEST(PaginaDoLaudo, TextosComMarcacaoSaemComoTexto) {
  std::string html = render(dadosHostis());
  // The page's own script is the only one.
  EXPECT_EQ(contar(html, "<script"), 1u);
  for (const char* vivo : {"<img src=x", "<svg onload", "<b>Intel", "<i>gasto", "<b>mesmo", "<u>11", "<x>",
                           "<Inc>", "\"><script", "<i>\"", "onerror=\""})
    EXPECT_FALSE(contem(html, vivo)) << vivo;
  EXPECT_TRUE(contem(html, "<h1 id=\"loja\">Loja &lt;script&gt;window.__xss=1&lt;/script&gt; &amp; Cia "
                           "&quot;Aspas&quot; &apos;Simples&apos;</h1>"));
  EXPECT_TRUE(contem(html, "&lt;/div&gt;&lt;script&gt;window.__xss=3&lt;/script&gt;não liga &amp; esquenta"));
  EXPECT_TRUE(contem(html, "&lt;img src=x onerror=&quot;window.__xss=2&quot;&gt;Maria"));
  // Attribute values stay inside their quotes.
  EXPECT_TRUE(contem(html, "<body data-id=\"1741953930123456789\">"));
  EXPECT_TRUE(contem(html, "value=\"&lt;img src=x onerror=&quot;window.__xss=2&quot;&gt;Maria\""));
}

TEST(PaginaDoLaudo, TituloECabecalho) {
  auto d = dadosHostis();
  std::string html = render(d);
  EXPECT_TRUE(contem(html, "<title>Laudo OS 123&quot;&gt;&lt;i&gt; - &lt;img src=x onerror=&quot;window.__xss=2"
                           "&quot;&gt;Maria - Loja &lt;script&gt;"));
  EXPECT_TRUE(contem(html, "<link rel=\"icon\" href=\"data:image/png;base64,iVBORw0KGgo"));
  EXPECT_TRUE(contem(html, "Rua &lt;b&gt;Um&lt;/b&gt;, 10 · São Paulo/SP"));
  EXPECT_TRUE(contem(html, "WhatsApp (11) 3333-4444 · Tel. &lt;u&gt;11 5555-6666&lt;/u&gt; · contato@loja.com.br"));
  EXPECT_TRUE(contem(html, "href=\"https://www.loja-teste.com.br\""));
  EXPECT_TRUE(contem(html, "href=\"https://wa.me/5511987654321?text="));
  EXPECT_TRUE(contem(html, "14/03/2025 às 09:05"));

  // Without a service order there is no "OS" anywhere, and the title starts with the customer.
  d.At.OS = "";
  d.At.Cliente = "João";
  d.At.Telefone = "123";
  d.WhatsCliente = "";
  d.Loja.Site = "";
  d.SiteLoja = d.SiteTexto = "";
  html = render(d);
  EXPECT_TRUE(contem(html, "<title>Laudo João - Loja"));
  EXPECT_FALSE(contem(html, "OS "));
  EXPECT_FALSE(contem(html, "Avisar o cliente no WhatsApp"));
  EXPECT_FALSE(contem(html, "id=\"site\""));
}

TEST(PaginaDoLaudo, NotaEPartes) {
  auto d = dadosHostis();
  std::string html = render(d);
  EXPECT_TRUE(contem(html, "nota-valor cor-ok"));
  EXPECT_TRUE(contem(html, "<span class=\"grande\">7,4/10</span>"));
  EXPECT_TRUE(contem(html, "style=\"left: 74.0%\""));
  EXPECT_TRUE(contem(html, "<span class=\"selo s-atencao\">Atenção</span>"));
  // An unknown status or a score off the ruler cannot style the page.
  d.A.Partes[0].Status = "x\" onclick=\"y";
  d.A.Cor = "azul";
  d.NotaPct = 123;
  html = render(d);
  EXPECT_TRUE(contem(html, "<span class=\"selo s-info\">Info</span>"));
  EXPECT_TRUE(contem(html, "nota-valor cor-info"));
  EXPECT_TRUE(contem(html, "style=\"left: 100.0%\""));
}

TEST(PaginaDoLaudo, Upgrades) {
  auto d = dadosHostis();
  std::string html = render(d);
  EXPECT_EQ(contar(html, "<tr class=\"up\" data-id=\"u"), 3u);
  EXPECT_EQ(contar(html, " checked>"), 2u);
  EXPECT_TRUE(contem(html, "id=\"total\""));
  EXPECT_TRUE(contem(html, "placeholder=\"R$ 0,00\""));
  EXPECT_FALSE(contem(html, "Nenhum upgrade necessário"));

  d.A.Upgrades.clear();
  html = render(d);
  EXPECT_TRUE(contem(html, "Nenhum upgrade necessário: o computador está bem equipado."));
  EXPECT_FALSE(contem(html, "id=\"total\""));
  EXPECT_FALSE(contem(html, "class=\"up\""));
}

TEST(PaginaDoLaudo, BlocosQueSoAparecemComDados) {
  auto d = dadosHostis();
  d.At.PecaLigar = "fonte <ATX>";
  d.Calendario = "<div class=\"cal\">calendário <b>pronto</b></div>";
  std::string html = render(d);
  EXPECT_TRUE(contem(html, "Para ligar e fazer este diagnóstico, foi trocado: <b>fonte &lt;ATX&gt;</b>."));
  EXPECT_TRUE(contem(html, "Últimos 60 dias: telas azuis e desligamentos"));
  EXPECT_TRUE(contem(html, "<div class=\"cal\">calendário <b>pronto</b></div>"));
  EXPECT_TRUE(contem(html, "O que não deu para ler (1)"));
  EXPECT_TRUE(contem(html, "Limpeza e otimização feitas</h2>"));
  EXPECT_TRUE(contem(html, "Teste de estresse · 4 min"));
  EXPECT_TRUE(contem(html, "<h2>Teste dos discos</h2>"));
  EXPECT_TRUE(contem(html, "amostra de 10% do disco · 51 GB · média 1.800 MB/s"));
  EXPECT_TRUE(contem(html, "não lido (amostra)"));
  EXPECT_EQ(contar(html, "class=\"fileira\""), 4u);
  EXPECT_EQ(contar(html, "<span class=\"ce\">"), 1u);
  EXPECT_FALSE(contem(html, "<h2>Desempenho</h2>"));

  Ficha nada;
  auto vazio = montarDadosLaudo(nada, Avaliacao{}, Loja{}, Atendimento{}, "");
  html = render(vazio);
  for (const char* bloco : {"Atenção: o computador não ligava", "O que o cliente relatou", "Limpeza e otimização",
                            "Últimos 60 dias", "Teste dos discos", "Teste de estresse", "<h2>Desempenho</h2>",
                            "O que não deu para ler", "class=\"logo\""})
    EXPECT_FALSE(contem(html, bloco)) << bloco;
  EXPECT_TRUE(contem(html, "<h2>Saúde, parte por parte</h2>"));
  EXPECT_TRUE(contem(html, "<b>—</b>"));
}

TEST(PaginaDoLaudo, LimpezaSimuladaEOtimizacao) {
  auto f = teste_laudo::ficha();
  f.Limpeza->Simulada = true;
  f.Limpeza->Itens.push_back(ItemLimpo{"Cache do Chrome", 0, 0, 0, "não limpo: o navegador estava aberto"});
  f.Limpeza->Itens.push_back(ItemLimpo{"Miniaturas", 5'000'000, 10, 1, "1 arquivo em uso ficaram"});
  f.Limpeza->Lixeira = 2'000'000;
  auto o = std::make_shared<ResultadoOtimizacao>();
  o->Desligados = {"OneDrive", "Spotify"};
  o->TRIMLigado = true;
  o->PlanoAntes = "Economia de energia";
  o->PlanoDepois = "Equilibrado";
  o->Removidos = {"LenovoUtility"};
  o->ArquivoRestaurar = "restaurar-inicializacao-2.reg";   // a second run for the same service call
  f.Otimizacao = o;
  std::string html = render(montarDadosLaudo(f, teste_laudo::avaliacao(), Loja{}, Atendimento{}, ""));
  EXPECT_TRUE(contem(html, "Cópia para desfazer: restaurar-inicializacao-2.reg, na pasta do atendimento."));
  EXPECT_TRUE(contem(html, "Limpeza e otimização feitas (simulação)</h2>"));
  EXPECT_TRUE(contem(html, "<td>Cache do Chrome</td><td class=\"valor\">não limpo: o navegador estava aberto"));
  EXPECT_TRUE(contem(html, "<td>Miniaturas</td><td class=\"valor\">5 MB · 1 arquivo em uso ficaram"));
  EXPECT_TRUE(contem(html, "<td>Lixeira esvaziada</td><td class=\"valor\">2 MB"));
  EXPECT_TRUE(contem(html, "OneDrive, Spotify<span class=\"sub\">Para religar: Gerenciador de Tarefas → Inicializar."));
  EXPECT_TRUE(contem(html, "Estava desligado; foi ligado (o SSD não perde velocidade com o tempo)"));
  EXPECT_TRUE(contem(html, "Economia de energia → Equilibrado"));
}

TEST(PaginaDoLaudo, PainelDeDesempenho) {
  auto d = dadosHostis();
  PainelDesempenho p;
  p.Geral = 6.8;
  p.GeralAntes = 5.9;
  p.AntesQuando = "02/01/2025";
  p.BaseGeral = 71.4;
  p.Base = "Comparado com 1.200 computadores testados pelas lojas Zelk.";
  LinhaDesempenho l;
  l.Nome = "Processador";
  l.Detalhe = "todos os núcleos · 8 threads";
  l.Valor = "9.800 pontos";
  l.Nota = 7.2;
  l.Percentil = 64;
  l.Antes = "8.100 pontos";
  l.Ganho = "+21%";
  l.Melhorou = true;
  p.Linhas.push_back(l);
  l.Nome = "Memória";
  l.Percentil = -1;
  l.Antes = "";
  l.Melhorou = false;
  p.Linhas.push_back(l);
  p.SemVideo = true;
  d.Desemp = p;
  std::string html = render(d);
  EXPECT_TRUE(contem(html, "<span class=\"grande\">6,8/10</span> nota de desempenho"));
  EXPECT_TRUE(contem(html, "Mais rápido que 71% dos computadores testados pelas lojas Zelk"));
  EXPECT_TRUE(contem(html, "Antes (02/01/2025): 5,9 → agora: 6,8"));
  EXPECT_TRUE(contem(html, "(topo de linha). Comparado com 1.200 computadores"));
  EXPECT_TRUE(contem(html, "<th>Lojas Zelk</th><th>Antes → agora</th>"));
  EXPECT_TRUE(contem(html, "mais rápido que <b>64</b>%"));
  EXPECT_TRUE(contem(html, "8.100 pontos <span class=\"melhor\">+21%</span>"));
  EXPECT_TRUE(contem(html, "style=\"width: 72.0%\""));
  EXPECT_EQ(contar(html, "<td>—</td>"), 2u);
  EXPECT_TRUE(contem(html, "Placa de vídeo sem nota"));

  // Without a comparison or an earlier visit those columns are left out.
  d.Desemp->Base = "";
  d.Desemp->BaseGeral = -1;
  d.Desemp->GeralAntes = -1;
  html = render(d);
  EXPECT_FALSE(contem(html, "Lojas Zelk"));
  EXPECT_FALSE(contem(html, "Antes →"));
}

TEST(PaginaDoLaudo, ModeloQuebradoEhErro) {
  auto r = paginaDoLaudo(dadosHostis(), "<p>{{#partes}}sem fim</p>");
  ASSERT_FALSE(r);
  EXPECT_TRUE(contem(r.error().mensagem, "modelo do laudo inválido"));
}
