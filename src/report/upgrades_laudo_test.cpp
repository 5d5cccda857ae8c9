// What the knowledge and the suggestions put into the report: the chipset
// and model-base rows of the computer sheet, and the price table of a whole
// simulated desktop read, evaluated and rendered.
#include <gtest/gtest.h>

#include "base/texto.h"
#include "knowledge/chipset.h"
#include "reading/coletar.h"
#include "reading/teste/discos.h"
#include "report/laudo.h"
#include "dialogo/dialogo.h"
#include "dialogo/teste/console.h"

namespace {

TEST(UpgradesNoLaudo, DesktopAntigoComHD) {
  auto console = std::make_shared<ConsoleFalso>();
  usarConsole(console);
  definirAuto(true);
  auto m = discos_teste::amostra("desktop-hd-win7.json");
  ASSERT_TRUE(m.computador);
  Ficha f = coletar(m.plataforma);
  definirAuto(false);
  usarConsole(nullptr);
  ASSERT_TRUE(f.Chipset);
  ASSERT_EQ(f.Chipset->Nome, "H61");

  Avaliacao a = avaliar(f);
  ASSERT_FALSE(a.Upgrades.empty());
  // The system HD is either failing (then it is replaced with its files) or
  // healthy (then it is cloned onto an SSD); one of the two, never both.
  int discos = 0;
  for (const auto& u : a.Upgrades)
    if (u.Titulo == "Trocar o HD por SSD" || u.Titulo == "Trocar o HD com defeito e salvar os arquivos") ++discos;
  EXPECT_EQ(discos, 1);
  for (std::size_t i = 0; i < a.Upgrades.size(); ++i) {
    EXPECT_EQ(a.Upgrades[i].ID, "u" + std::to_string(i + 1));
    if (i > 0) {
      EXPECT_LE(a.Upgrades[i - 1].Prioridade, a.Upgrades[i].Prioridade);
    }
  }

  Loja loja;
  loja.Nome = "Loja Teste";
  DadosLaudo d = montarDadosLaudo(f, a, loja, Atendimento{}, "");
  auto html = paginaDoLaudo(d);
  ASSERT_TRUE(html) << html.error().mensagem;
  EXPECT_TRUE(texto::contem(*html, "<tr><td>Chipset</td><td class=\"valor\">" + descChipset(*f.Chipset) + "</td></tr>"));
  EXPECT_TRUE(texto::contem(*html, "<table id=\"upgrades\">"));
  EXPECT_FALSE(texto::contem(*html, "Nenhum upgrade necessário"));
  for (const auto& u : a.Upgrades) {
    SCOPED_TRACE(u.Titulo);
    const auto linha = html->find("<tr class=\"up\" data-id=\"" + u.ID + "\">");
    ASSERT_NE(linha, std::string::npos);
    const auto fim = html->find("</tr>", linha);
    const std::string tr = html->substr(linha, fim - linha);
    // Each row has its price field, ticked for the urgent and recommended
    // ones, except the second of two alternatives, which says so.
    EXPECT_TRUE(texto::contem(tr, "placeholder=\"R$ 0,00\""));
    EXPECT_EQ(texto::contem(tr, " checked>"), u.Prioridade <= 2 && u.alternativaDe.empty());
    EXPECT_EQ(texto::contem(tr, "Alternativa a “"), !u.alternativaDe.empty());
  }
  // This desktop gets both ways to a faster processor.
  const auto kit = std::find_if(a.Upgrades.begin(), a.Upgrades.end(),
                                [](const Upgrade& u) { return u.Titulo == "Trocar placa-mãe e processador"; });
  ASSERT_NE(kit, a.Upgrades.end());
  EXPECT_EQ(kit->alternativaDe, "Trocar só o processador pelo Core i7-3770");
  EXPECT_TRUE(texto::contem(*html, "<span class=\"sub alternativa\">Alternativa a “Trocar só o processador pelo Core "
                                   "i7-3770”: escolha uma das duas.</span>"));
  EXPECT_TRUE(texto::contem(*html, "<td colspan=\"3\">Total</td>"));
}

TEST(UpgradesNoLaudo, LinhaDaBaseDeModelos) {
  Ficha f;
  auto m = std::make_shared<ModeloBase>();
  m->M2 = "nvme";
  m->SoldadaGB = 8;
  m->MaxGB = 40;
  m->Origem = "ia";
  m->Confianca = "alta";
  f.Modelo = m;
  struct Caso {
    std::string origem, confianca, rotulo;
  };
  const std::vector<Caso> casos{
      {"ia", "alta", "Base Zelk (página oficial do fabricante)"},
      {"manual", "media", "Base Zelk"},
      {"tecnicos", "alta", "Base Zelk (respostas de técnicos)"},
      {"", "", "Base da loja"},
  };
  for (const auto& c : casos) {
    m->Origem = c.origem;
    m->Confianca = c.confianca;
    auto linhas = montarFicha(f);
    auto it = std::find_if(linhas.begin(), linhas.end(), [&](const LinhaFicha& l) { return l.first == c.rotulo; });
    ASSERT_NE(it, linhas.end()) << c.rotulo;
    EXPECT_EQ(it->second, "M.2 NVMe · 8 GB soldados · aceita até 40 GB");
  }
}

}  // namespace
