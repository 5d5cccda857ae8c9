#include "report/laudo.h"

#include <functional>
#include <random>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "base/arquivos.h"
#include "base/texto.h"
#include "base/teste/pasta_temporaria.h"
#include "report/avaliacao.h"
#include "report/teste/laudo.h"

namespace {

std::string valorDe(const std::vector<LinhaFicha>& linhas, const std::string& rotulo) {
  for (const auto& [r, v] : linhas)
    if (r == rotulo) return v;
  return "(sem linha)";
}

std::vector<std::string> rotulos(const std::vector<LinhaFicha>& linhas) {
  std::vector<std::string> r;
  for (const auto& l : linhas) r.push_back(l.first);
  return r;
}

// A fresh folder per test, removed at the end.
class PastaLaudo : public ::testing::Test {
 protected:
  std::string texto(const std::string& nome) const { return textoDoCaminho(pasta / caminho(nome)); }
  std::vector<std::string> arquivos() const {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(pasta)) r.push_back(textoDoCaminho(e.path().filename()));
    std::sort(r.begin(), r.end());
    return r;
  }
  PastaTemporaria pasta{"zr-laudo-", "-ção"};
};

}  // namespace

TEST(MontarFicha, LinhasNaOrdemEVazias) {
  auto f = teste_laudo::ficha();
  auto linhas = montarFicha(f);
  std::vector<std::string> esperado = {"Equipamento", "Nº de série", "Processador", "Memória", "Discos", "Vídeo",
                                       "Placa-mãe",   "BIOS",        "Windows",     "Wi-Fi",   "Nome na rede"};
  EXPECT_EQ(rotulos(linhas), esperado);
  EXPECT_EQ(valorDe(linhas, "Memória"), "16 GB DDR4 3200 MHz · 1 de 2 encaixes usados");
  EXPECT_EQ(valorDe(linhas, "BIOS"), "1.20.0 de 03/2025");
  EXPECT_EQ(valorDe(linhas, "Windows"), "Windows 11 Pro 64 bits (versão 22631)");

  Ficha vazia;
  vazia.Windows.Nome = "Windows 10 Home";
  vazia.Windows.Bits = "64 bits";
  vazia.Windows.Build = "19045";
  auto poucas = montarFicha(vazia);
  std::vector<std::string> so = {"Equipamento", "Windows"};
  EXPECT_EQ(rotulos(poucas), so);
  EXPECT_EQ(valorDe(poucas, "Equipamento"), "Desktop");
  EXPECT_EQ(valorDe(poucas, "Windows"), "Windows 10 Home 64 bits (versão 19045)");
}

// A home-built desktop's firmware leaves the model as a placeholder (the
// reading empties it): the board names the computer, as in the model base.
TEST(MontarFicha, EquipamentoSemModeloUsaAPlaca) {
  struct Caso {
    std::string fabricante, modelo, placaFab, placaModelo, esperado;
  };
  const std::vector<Caso> casos{
      {"", "", "ASUSTeK COMPUTER INC.", "PRIME B550M-K", "Desktop ASUSTeK COMPUTER INC. PRIME B550M-K"},
      {"ASUS", "System Product Name", "ASUSTeK COMPUTER INC.", "TUF GAMING B550M-PLUS",
       "Desktop ASUSTeK COMPUTER INC. TUF GAMING B550M-PLUS"},
      {"Positivo", "", "", "", "Desktop Positivo"},
      {"Dell", "OptiPlex 3080", "Dell Inc.", "0M5GJ4", "Desktop Dell OptiPlex 3080"},
  };
  for (const auto& c : casos) {
    Ficha f;
    f.Computador.Fabricante = c.fabricante;
    f.Computador.Modelo = c.modelo;
    f.Placa.Fabricante = c.placaFab;
    f.Placa.Modelo = c.placaModelo;
    EXPECT_EQ(equipamento(f), c.esperado);
    EXPECT_EQ(valorDe(montarFicha(f), "Equipamento"), c.esperado);
  }
}

TEST(MontarFicha, DiscoExternoSoNaFichaNaoNosTestes) {
  auto f = teste_laudo::ficha();
  // An empty card reader is a drive without media: not a disk of 0 GB.
  auto leitor = std::make_shared<Disco>();
  leitor->Modelo = "Generic- SD/MMC USB Device";
  leitor->Externo = true;
  f.Discos.push_back(leitor);
  EXPECT_EQ(valorDe(montarFicha(f), "Discos"),
            "SSD NVMe 512 GB · " + teste_laudo::modeloHostil + "\nHD 32 GB (externo/USB) · Pendrive <x>");
  auto d = montarDadosLaudo(f, teste_laudo::avaliacao(), teste_laudo::loja(), teste_laudo::atendimento(), "");
  ASSERT_EQ(d.Discos.size(), 1u);
  EXPECT_FALSE(d.Discos[0]->Externo);
}

// The health read through a USB bridge shows on the disk's line, with its
// source; the disk still gets no section and leaves the score alone.
TEST(MontarFicha, SaudeDoDiscoExternoNaLinha) {
  auto f = teste_laudo::ficha();
  const double nota = avaliar(f).Nota;
  Disco& usb = *f.Discos.back();
  ASSERT_TRUE(usb.Externo);
  struct Caso {
    std::vector<std::string> fontes;
    int64_t realocados, pendentes;
    std::string fim;
  };
  const Caso casos[] = {
      {{"SMART (USB)"}, 0, 0, " · saúde: saudável (SMART (USB))"},
      {{"SMART (USB)", "SMART (USB)"}, 12, 0, " · saúde: atenção, 12 setores defeituosos já trocados (SMART (USB))"},
      {{"NVMe (USB)", "Windows"}, 0, 3,
       " · saúde: COM DEFEITO, 3 setores instáveis esperando troca (NVMe (USB), Windows)"},
      {{}, 12, 3, ""},   // nothing answered: nothing is said
  };
  for (const auto& c : casos) {
    usb.Saude.Fontes = c.fontes;
    usb.Saude.Realocados = c.realocados;
    usb.Saude.Pendentes = c.pendentes;
    EXPECT_EQ(valorDe(montarFicha(f), "Discos"), "SSD NVMe 512 GB · " + teste_laudo::modeloHostil +
                                                     "\nHD 32 GB (externo/USB) · Pendrive <x>" + c.fim);
    const Avaliacao a = avaliar(f);
    EXPECT_EQ(a.Nota, nota);
    for (const auto& p : a.Partes) EXPECT_EQ(p.Nome.find("32 GB"), std::string::npos) << p.Nome;
  }
}

TEST(MontarFicha, MemoriaSemTipoSemVelocidadeSemEncaixes) {
  Ficha f;
  f.Memoria.TotalGB = 7.8;
  EXPECT_EQ(valorDe(montarFicha(f), "Memória"), "8 GB ");
  f.Memoria.TotalGB = 0;
  f.Memoria.Tipo = "DDR4";
  EXPECT_EQ(valorDe(montarFicha(f), "Memória"), "(sem linha)");
}

TEST(MontarFicha, BaseDeModelos) {
  Ficha f;
  f.Memoria.SoldadaGB = 4;
  EXPECT_EQ(valorDe(montarFicha(f), "Memória soldada"), "4 GB (não sai da placa)");

  auto m = std::make_shared<ModeloBase>();
  m->Dicas = {"Dica um", "  ", "Dica três", "Dica quatro"};
  m->Fonte = "https://fabricante.example/manual";
  m->SoldadaGB = 8;
  f.Modelo = m;
  auto linhas = montarFicha(f);
  std::vector<std::string> upgrades;
  for (const auto& [r, v] : linhas)
    if (r == "Upgrade") upgrades.push_back(v);
  // The blank second tip takes its place among the first three.
  EXPECT_EQ(upgrades, (std::vector<std::string>{"Dica um", "Dica três"}));
  EXPECT_EQ(valorDe(linhas, "Fonte"), m->Fonte);
  // The entry's figure wins over the reading, also when it says "none".
  EXPECT_EQ(valorDe(linhas, "Memória soldada"), "8 GB (não sai da placa)");
  m->SoldadaGB = 0;
  EXPECT_EQ(valorDe(montarFicha(f), "Memória soldada"), "(sem linha)");
  m->SoldadaGB = -1;
  EXPECT_EQ(valorDe(montarFicha(f), "Memória soldada"), "4 GB (não sai da placa)");
}

TEST(LinkDoCliente, RegraDosDigitos) {
  struct Caso {
    const char* telefone;
    const char* numero;
  } casos[] = {
      {"", ""},
      {"98765-432", ""},                   // 9 digits
      {"(11) 3333-4444", "551133334444"},  // 10
      {"(11) 98765-4321", "5511987654321"},
      {"+55 11 98765-4321", "5511987654321"},  // 13: as typed
      {"351 912 345 678", "351912345678"},     // 12
      {"tel ١٢٣٤٥٦٧٨٩٠", ""},                 // only ASCII digits count
  };
  for (auto c : casos) EXPECT_EQ(numeroWhatsApp(c.telefone), c.numero) << c.telefone;
}

TEST(LinkDoCliente, MensagemCodificada) {
  Loja l;
  l.Nome = "Byte & Cia";
  Avaliacao a;
  a.Nota = 7.4;
  a.Classe = "Bom";
  a.Resumo = "Tudo certo.";
  Atendimento at;
  at.Telefone = "(11) 98765-4321";
  EXPECT_EQ(linkWhatsCliente(at, l, a),
            "https://wa.me/5511987654321?text=Ol%C3%A1%21+Aqui+%C3%A9+da+Byte+%26+Cia.+O+diagn%C3%B3stico+do+seu+"
            "computador+ficou+pronto%3A+nota+7%2C4+de+10+%28Bom%29.+Tudo+certo.");
  at.Telefone = "9876-5432";
  EXPECT_EQ(linkWhatsCliente(at, l, a), "");
}

TEST(DadosLaudo, CamposDoRegistro) {
  auto f = teste_laudo::ficha();
  auto at = teste_laudo::atendimento();
  auto d = montarDadosLaudo(f, teste_laudo::avaliacao(), teste_laudo::loja(), at, "data:image/png;base64,AAAA");
  EXPECT_EQ(d.ID, "1741953930123456789");
  // The date and time are those of the zone the start carries (-03:00), not UTC.
  EXPECT_EQ(d.Data, "14/03/2025");
  EXPECT_EQ(d.Hora, "09:05");
  EXPECT_EQ(d.Versao, "1.6.0");
  EXPECT_EQ(d.Programa, "Zelk Raraduzida");
  EXPECT_EQ(d.Equipamento, "Notebook Dell <Inc> Latitude 3420");
  EXPECT_EQ(d.WhatsLoja, "551133334444");
  EXPECT_EQ(d.SiteLoja, "https://www.loja-teste.com.br");
  EXPECT_EQ(d.SiteTexto, "www.loja-teste.com.br");
  EXPECT_TRUE(texto::comeca(d.WhatsCliente, "https://wa.me/5511987654321?text="));
  EXPECT_EQ(d.NotaTexto, "7,4");
  EXPECT_DOUBLE_EQ(d.NotaPct, 74);
  EXPECT_FALSE(d.Simulada);
  EXPECT_TRUE(texto::comeca(d.Favicon, "data:image/png;base64,iVBORw0KGgo"));
  EXPECT_EQ(d.Logo, "data:image/png;base64,AAAA");

  f.Otimizacao = std::make_shared<ResultadoOtimizacao>();
  f.Otimizacao->Simulada = true;
  EXPECT_TRUE(montarDadosLaudo(f, {}, {}, at, "").Simulada);
}

TEST(DadosLaudo, NomesDosArquivos) {
  auto t = teste_laudo::inicio();
  EXPECT_EQ(nomeDoLaudo(t), "Laudo 2025-03-14 09h05.html");
  EXPECT_EQ(nomeDosDados(t), "dados 2025-03-14 09h05.json");
}

TEST_F(PastaLaudo, SalvaLaudoEDados) {
  auto f = teste_laudo::ficha();
  auto a = teste_laudo::avaliacao();
  auto at = teste_laudo::atendimento();
  auto r = salvarLaudo(textoDoCaminho(pasta), f, a, teste_laudo::loja(), at, textoDoCaminho(pasta / "sem-logo"));
  ASSERT_TRUE(r) << r.error().mensagem;
  EXPECT_EQ(*r, texto("Laudo 2025-03-14 09h05.html"));
  EXPECT_EQ(arquivos(), (std::vector<std::string>{"Laudo 2025-03-14 09h05.html", "dados 2025-03-14 09h05.json"}));
  auto html = lerArquivo(caminho(*r));
  ASSERT_TRUE(html);
  EXPECT_TRUE(texto::comeca(*html, "<!DOCTYPE html>"));
  EXPECT_FALSE(texto::contem(*html, "class=\"logo\""));
  auto dados = lerArquivo(pasta / caminho("dados 2025-03-14 09h05.json"));
  ASSERT_TRUE(dados);
  EXPECT_TRUE(texto::contem(*dados, "\"Versao\": \"1.6.0\""));
}

TEST_F(PastaLaudo, MesmoMinutoSubstitui) {
  auto f = teste_laudo::ficha();
  auto at = teste_laudo::atendimento();
  auto a = teste_laudo::avaliacao();
  ASSERT_TRUE(salvarLaudo(textoDoCaminho(pasta), f, a, teste_laudo::loja(), at, ""));
  at.Inicio = teste_laudo::inicio(5, 59);
  a.Resumo = "Resumo da segunda vez";
  auto r = salvarLaudo(textoDoCaminho(pasta), f, a, teste_laudo::loja(), at, "");
  ASSERT_TRUE(r);
  EXPECT_EQ(arquivos(), (std::vector<std::string>{"Laudo 2025-03-14 09h05.html", "dados 2025-03-14 09h05.json"}));
  EXPECT_TRUE(texto::contem(*lerArquivo(caminho(*r)), "Resumo da segunda vez"));
  EXPECT_TRUE(texto::contem(*lerArquivo(pasta / caminho("dados 2025-03-14 09h05.json")), "Resumo da segunda vez"));
}

// Runs started in the same minute share the name; only the same service call
// (order number and customer) on the same computer writes over the earlier one.
TEST_F(PastaLaudo, OutroComputadorOuOutroAtendimentoGanhaNomeProprio) {
  const auto primeiraFicha = teste_laudo::ficha();
  const auto primeiroAt = teste_laudo::atendimento();
  struct Caso {
    const char* nome;
    std::function<void(Ficha&, Atendimento&)> mudar;
    bool substitui;
  };
  const std::vector<Caso> casos = {
      {"mesmo atendimento, mesmo computador", [](Ficha&, Atendimento&) {}, true},
      {"mesmo computador com série em outra caixa", [](Ficha& f, Atendimento&) { f.Placa.Serie = "abc123"; }, true},
      {"outro computador (outra série)", [](Ficha& f, Atendimento&) { f.Placa.Serie = "XYZ999"; }, false},
      {"outro computador sem série (outro nome na rede)",
       [](Ficha& f, Atendimento&) {
         f.Placa.Serie.clear();
         f.Computador.NomeMaquina = "BALCAO-02";
       },
       false},
      {"outra OS", [](Ficha&, Atendimento& a) { a.OS = "124"; }, false},
      {"outro cliente com a mesma OS", [](Ficha&, Atendimento& a) { a.Cliente = "Maria"; }, false},
      {"sem OS nada diz que é o mesmo atendimento", [](Ficha&, Atendimento& a) { a.OS.clear(); }, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    for (const auto& e : fs::directory_iterator(pasta)) fs::remove_all(e.path());
    Ficha f1 = primeiraFicha, f2 = primeiraFicha;
    Atendimento a1 = primeiroAt, a2 = primeiroAt;
    c.mudar(f2, a2);
    // (the case without OS: both runs have none)
    if (a2.OS.empty()) a1.OS.clear();
    a2.Inicio = teste_laudo::inicio(5, 59);
    auto av1 = teste_laudo::avaliacao(), av2 = teste_laudo::avaliacao();
    av1.Resumo = "Resumo da primeira";
    av2.Resumo = "Resumo da segunda";
    auto r1 = salvarLaudo(textoDoCaminho(pasta), f1, av1, teste_laudo::loja(), a1, "");
    auto r2 = salvarLaudo(textoDoCaminho(pasta), f2, av2, teste_laudo::loja(), a2, "");
    ASSERT_TRUE(r1 && r2);
    if (c.substitui) {
      EXPECT_EQ(*r2, *r1);
      EXPECT_EQ(arquivos(), (std::vector<std::string>{"Laudo 2025-03-14 09h05.html", "dados 2025-03-14 09h05.json"}));
      EXPECT_TRUE(texto::contem(*lerArquivo(caminho(*r2)), "Resumo da segunda"));
    } else {
      EXPECT_EQ(*r2, texto("Laudo 2025-03-14 09h05 (2).html"));
      EXPECT_EQ(arquivos(), (std::vector<std::string>{"Laudo 2025-03-14 09h05 (2).html", "Laudo 2025-03-14 09h05.html",
                                                      "dados 2025-03-14 09h05 (2).json", "dados 2025-03-14 09h05.json"}));
      EXPECT_TRUE(texto::contem(*lerArquivo(caminho(*r1)), "Resumo da primeira"));
      EXPECT_TRUE(texto::contem(*lerArquivo(pasta / caminho("dados 2025-03-14 09h05.json")), "Resumo da primeira"));
      EXPECT_TRUE(texto::contem(*lerArquivo(pasta / caminho("dados 2025-03-14 09h05 (2).json")), "Resumo da segunda"));
    }
  }
}

// What is already there decides: a report without its data file, or a damaged
// data file, is kept; a later run of a call that went to " (2)" replaces that one.
TEST_F(PastaLaudo, ArquivosQueJaEstaoNaPasta) {
  auto f = teste_laudo::ficha();
  auto a = teste_laudo::avaliacao();
  auto at = teste_laudo::atendimento();
  ASSERT_TRUE(gravarAtomico(pasta / caminho("Laudo 2025-03-14 09h05.html"), "laudo de outra rodada"));
  auto r = salvarLaudo(textoDoCaminho(pasta), f, a, teste_laudo::loja(), at, "");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, texto("Laudo 2025-03-14 09h05 (2).html"));
  EXPECT_EQ(*lerArquivo(pasta / caminho("Laudo 2025-03-14 09h05.html")), "laudo de outra rodada");

  ASSERT_TRUE(gravarAtomico(pasta / caminho("dados 2025-03-14 09h05 (3).json"), "{\"Atendimento\": "));
  at.Inicio = teste_laudo::inicio(5, 40);
  a.Resumo = "Resumo da segunda vez";
  r = salvarLaudo(textoDoCaminho(pasta), f, a, teste_laudo::loja(), at, "");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, texto("Laudo 2025-03-14 09h05 (2).html"));
  EXPECT_TRUE(texto::contem(*lerArquivo(caminho(*r)), "Resumo da segunda vez"));

  // Another computer passes the damaged data file by.
  f.Placa.Serie = "OUTRA";
  r = salvarLaudo(textoDoCaminho(pasta), f, a, teste_laudo::loja(), at, "");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, texto("Laudo 2025-03-14 09h05 (4).html"));
  EXPECT_EQ(*lerArquivo(pasta / caminho("dados 2025-03-14 09h05 (3).json")), "{\"Atendimento\": ");
}

// Many computers saving into one folder at the same moment: each keeps its own files.
TEST_F(PastaLaudo, SalvandoAoMesmoTempoNinguemPerde) {
  constexpr int n = 6;
  std::vector<std::thread> fios;
  std::vector<Resultado<std::string>> r(n, std::unexpected(Erro("não rodou")));
  for (int i = 0; i < n; ++i)
    fios.emplace_back([&, i] {
      auto f = teste_laudo::ficha();
      f.Placa.Serie = "SERIE-" + std::to_string(i);
      auto a = teste_laudo::avaliacao();
      a.Resumo = "Resumo do computador " + std::to_string(i);
      r[i] = salvarLaudo(textoDoCaminho(pasta), f, a, teste_laudo::loja(), teste_laudo::atendimento(), "");
    });
  for (auto& t : fios) t.join();
  std::set<std::string> caminhos;
  for (int i = 0; i < n; ++i) {
    ASSERT_TRUE(r[i]) << r[i].error().mensagem;
    caminhos.insert(*r[i]);
    EXPECT_TRUE(texto::contem(*lerArquivo(caminho(*r[i])), "Resumo do computador " + std::to_string(i)));
  }
  EXPECT_EQ(caminhos.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(arquivos().size(), 2u * n);
}

TEST_F(PastaLaudo, LogoDaPastaDoPrograma) {
  fs::create_directories(pasta / "programa");
  ASSERT_TRUE(gravarAtomico(pasta / "programa" / "logo.png", std::string("\x89PNG\r\n\x1a\n", 8)));
  fs::create_directories(pasta / "atendimento");
  auto r = salvarLaudo(textoDoCaminho(pasta / "atendimento"), teste_laudo::ficha(), teste_laudo::avaliacao(),
                       teste_laudo::loja(), teste_laudo::atendimento(), textoDoCaminho(pasta / "programa"));
  ASSERT_TRUE(r);
  EXPECT_TRUE(texto::contem(*lerArquivo(caminho(*r)), "<img class=\"logo\" src=\"data:image/png;base64,iVBORw0KGgo=\""));
}

TEST_F(PastaLaudo, PastaQueNaoExisteEhErroSemArquivos) {
  auto r = salvarLaudo(textoDoCaminho(pasta / "nao-existe"), teste_laudo::ficha(), teste_laudo::avaliacao(),
                       teste_laudo::loja(), teste_laudo::atendimento(), "");
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().mensagem.empty());
  EXPECT_FALSE(fs::exists(pasta / "nao-existe"));
}

TEST_F(PastaLaudo, DadosQueNaoGravamNaoImpedemOLaudo) {
  // A folder where the data file should go makes its write fail.
  fs::create_directories(pasta / caminho("dados 2025-03-14 09h05.json") / "ocupado");
  auto r = salvarLaudo(textoDoCaminho(pasta), teste_laudo::ficha(), teste_laudo::avaliacao(), teste_laudo::loja(),
                       teste_laudo::atendimento(), "");
  ASSERT_TRUE(r) << r.error().mensagem;
  EXPECT_TRUE(fs::is_regular_file(caminho(*r)));
  EXPECT_TRUE(fs::is_directory(pasta / caminho("dados 2025-03-14 09h05.json")));
  // No temporary file is left behind.
  EXPECT_EQ(arquivos(), (std::vector<std::string>{"Laudo 2025-03-14 09h05.html", "dados 2025-03-14 09h05.json"}));
}
