#include "knowledge/base_modelos.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include <nlohmann/json.hpp>

#include "base/arquivos.h"
#include "base/json.h"
#include "base/texto.h"
#include "base/teste/pasta_temporaria.h"
#include "record/ficha_json.h"
#include "dialogo/dialogo.h"
#include "dialogo/teste/console.h"
#include "service/teste/servico_falso.h"

namespace {

void gravar(const fs::path& p, std::string_view s) {
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(s.data(), static_cast<std::streamsize>(s.size()));
}

ModeloBase entrada(std::string nome, std::string m2, int64_t soldada, int64_t max) {
  ModeloBase m;
  m.Nome = std::move(nome);
  m.M2 = std::move(m2);
  m.SoldadaGB = soldada;
  m.MaxGB = max;
  m.Origem = "ia";
  return m;
}

// A notebook the built-in copy knows, and a shop-built desktop whose model
// is a placeholder so that the board names it.
Ficha latitude(std::string modelo = "Latitude 3420") {
  Ficha f;
  f.Computador.Fabricante = "Dell";
  f.Computador.Modelo = std::move(modelo);
  f.Computador.Notebook = true;
  f.Placa.Fabricante = "Dell Inc.";
  f.Placa.Modelo = "0K2DF7";
  f.CPU.Nome = "11th Gen Intel Core i5-1135G7 @ 2.40GHz";
  f.Memoria.TotalGB = 8;
  return f;
}

Ficha montado() {
  Ficha f;
  f.Computador.Fabricante = "";
  f.Computador.Modelo = "System Product Name";
  f.Placa.Fabricante = "ASUSTeK COMPUTER INC.";
  f.Placa.Modelo = "PRIME B550M-K";
  f.CPU.Nome = "AMD Ryzen 5 5600G with Radeon Graphics";
  f.Memoria.TotalGB = 15.9;
  f.Chipset = std::make_shared<InfoChipset>(
      InfoChipset{"B550", "amd", "AM4", "DDR4", 128, "sempre", "Ryzen 7 5700X3D", "", true});
  return f;
}

// A small built-in copy: the Latitude, two keys that fit the same double
// name equally well, and a useless entry.
std::shared_ptr<const BaseModelos> copiaDeTeste() {
  auto b = std::make_shared<BaseModelos>();
  ModeloBase l = entrada("Dell Latitude 3420", "nvme", 0, 64);
  l.Confianca = "alta";
  b->Modelos["dell latitude 3420"] = l;
  b->Modelos["dell vostro 3520"] = entrada("Dell Vostro 3520", "nvme", 0, 16);
  b->Modelos["dell inspiron 3520"] = entrada("Dell Inspiron 3520", "nvme", 0, 16);
  b->Modelos["dell inspiron 5000"] = ModeloBase{};
  return b;
}

// Own program and Documents folders, a fake console, the fake maker service.
class BaseTeste : public ::testing::Test {
 protected:
  PastaTemporaria raiz{"zr-base-"};
  std::shared_ptr<ConsoleFalso> con = std::make_shared<ConsoleFalso>();
  std::unique_ptr<ServicoFalso> falso;
  AcessoBase acesso;

  void SetUp() override {
    fs::create_directories(raiz / "pendrive");
    fs::create_directories(raiz / "Documentos");
    auto f = ServicoFalso::iniciar();
    ASSERT_TRUE(f) << f.error().mensagem;
    falso = std::move(*f);
    acesso = acessoBase(textoDoCaminho(raiz / "pendrive"), textoDoCaminho(raiz / "Documentos"), clienteHTTP(),
                        falso->base());
    acesso.embutida = copiaDeTeste();
    con->saidaEhConsole = true;  // colours are kept only on a console
    definirAuto(false);
    definirJanela(nullptr);
    usarConsole(con);
    iniciarConsole();
  }
  void TearDown() override {
    definirAuto(false);
    usarConsole(nullptr);
  }
  fs::path primario() const { return raiz / "pendrive" / "base-modelos.json"; }
  fs::path reserva() const { return raiz / "Documentos" / "Zelk Raraduzida" / "base-modelos.json"; }
  void digitar(std::initializer_list<const char*> linhas) {
    for (const char* l : linhas) con->entradaTexto(std::string(l) + "\n");
  }
  void servicoResponde(int status, std::string corpo) { falso->responder("GET", "/api/v1/modelo", {status, corpo}); }
  BaseModelos lidoDe(const fs::path& p) {
    auto t = lerArquivo(p);
    EXPECT_TRUE(t) << textoDoCaminho(p);
    auto j = jsonLer(t ? *t : "");
    EXPECT_TRUE(j);
    BaseModelos b;
    if (j) from_json(*j, b);
    return b;
  }
};

TEST(LimpoBase, DobraSoOsAcentosDaTabela) {
  EXPECT_EQ(limpoBase("  Positivo® Stilo™ XCI3650 (R) (TM) "), "positivo stilo xci3650");
  EXPECT_EQ(limpoBase("Ação Ímpar ÓTIMO Úñü"), "acao impar otimo unu");
  // Ä and È are not folded: lower-cased they are no a–z, so they turn into blanks.
  EXPECT_EQ(limpoBase("BÄR ÈX"), "b r x");
  EXPECT_EQ(limpoBase("TUF GAMING B550M-PLUS (WI-FI)"), "tuf gaming b550m-plus wi-fi");
  EXPECT_EQ(limpoBase("IdeaPad_3 15ITL6/82H8, v1.0+"), "ideapad 3 15itl6 82h8 v1.0+");
}

TEST(FabricanteBase, PalavraDoFabricante) {
  const std::vector<std::pair<std::string, std::string>> casos{
      {"ASUSTeK COMPUTER INC.", "asus"},
      {"Micro-Star International Co., Ltd.", "msi"},
      {"Gigabyte Technology Co., Ltd.", "gigabyte"},
      {"Hewlett-Packard", "hp"},
      {"HP Inc.", "hp"},
      {"Positivo Informatica SA", "positivo"},
      {"Positivo Tecnologia S.A.", "positivo"},
      {"Sony Corporation", "vaio"},
      {"Dynabook Inc.", "toshiba"},
      {"Elitegroup Computer Systems", "ecs"},
      {"Contoso Ltda", "contoso"},  // unknown maker: its first word
      {"Inc.", ""},
      {"", ""},
  };
  for (const auto& [nome, palavra] : casos) EXPECT_EQ(fabricanteBase(nome), palavra) << nome;
}

TEST(ChaveServico, Casos) {
  EXPECT_EQ(chaveServico("Dell Inc.", "Latitude 3420"), "dell latitude 3420");
  EXPECT_EQ(chaveServico("Dell Inc.", "Dell Latitude 3420"), "dell latitude 3420");  // maker said once
  EXPECT_EQ(chaveServico("ASUSTeK COMPUTER INC.", "PRIME B550M-K"), "asus prime b550m-k");
  EXPECT_EQ(chaveServico("", "PRIME B550M-K"), "prime b550m-k");
  for (const char* generico : {"To Be Filled By O.E.M.", "default string", "XXXX", "000", "  ", "OEM"})
    EXPECT_EQ(chaveServico("ASUSTeK COMPUTER INC.", generico), "") << generico;
  EXPECT_EQ(chaveServico("Dell Inc.", "Ü"), "");  // too short once cleaned
  EXPECT_EQ(chaveServico("Dell Inc.", std::string(81, 'a')), "");
}

TEST(PalavrasBase, SeparaELimpa) {
  EXPECT_EQ(palavrasBase("asus vivobook_15 x515ja/notebook --pc-- .series. tuf+"),
            (std::vector<std::string>{"asus", "vivobook", "15", "x515ja", "tuf"}));
  EXPECT_TRUE(palavrasBase(" - . + ").empty());
}

TEST(SobraInofensiva, Formas) {
  for (const char* w : {"latitude", "gaming", "14", "15.6", "17", "s15", "ms-7c95", "2021", "asrock"})
    EXPECT_TRUE(sobraInofensiva(w)) << w;
  for (const char* w : {"vpro", "18", "15.66", "s19", "ms-7c9", "2041", "1999", "b550m-k"})
    EXPECT_FALSE(sobraInofensiva(w)) << w;
}

TEST(CabeNaBase, LatitudeComSobras) {
  EXPECT_TRUE(cabeNaBase("dell latitude 3420", "dell latitude 3420"));
  EXPECT_TRUE(cabeNaBase("dell latitude 3420", "dell latitude 14 3420"));   // screen size
  EXPECT_TRUE(cabeNaBase("dell latitude 3420", "dell latitude 3420 2021")); // year
  EXPECT_FALSE(cabeNaBase("dell latitude 3420", "dell latitude 3420 vpro"));
  EXPECT_FALSE(cabeNaBase("dell latitude 3420", "dell 3420"));  // the key's word is missing
  // Without a model number a key fits far too much.
  EXPECT_FALSE(cabeNaBase("dell latitude", "dell latitude"));
  EXPECT_FALSE(cabeNaBase("dell", "dell"));
  EXPECT_FALSE(cabeNaBase("dell 14", "dell 14"));  // two bytes are no model number
}

TEST(ChaveModelo, ComputadorOuPlaca) {
  auto [k1, r1] = chaveModelo(latitude());
  EXPECT_EQ(k1, "dell latitude 3420");
  EXPECT_EQ(r1, "Dell Latitude 3420");
  auto [k2, r2] = chaveModelo(montado());
  EXPECT_EQ(k2, "asustek computer inc. prime b550m-k");
  EXPECT_EQ(r2, "ASUSTeK COMPUTER INC. PRIME B550M-K");
  Ficha nada;
  nada.Computador.Modelo = "To Be Filled By O.E.M.";
  EXPECT_EQ(chaveModelo(nada), (std::pair<std::string, std::string>{}));

  auto q = modeloParaBase(montado());
  EXPECT_EQ(q.fabricante, "ASUSTeK COMPUTER INC.");
  EXPECT_EQ(q.modelo, "PRIME B550M-K");
  EXPECT_EQ(q.tipo, "placa");
  EXPECT_EQ(modeloParaBase(latitude()).tipo, "notebook");
  Ficha mesa = latitude("OptiPlex 3080");
  mesa.Computador.Notebook = false;
  EXPECT_EQ(modeloParaBase(mesa).tipo, "desktop");
}

TEST(ResumoModelo, Pedacos) {
  ModeloBase m;
  EXPECT_EQ(resumoModelo(m), "sem informações");
  m.M2 = "nvme";
  m.SoldadaGB = 8;
  m.MaxGB = 40;
  EXPECT_EQ(resumoModelo(m), "M.2 NVMe · 8 GB soldados · aceita até 40 GB");
  m.M2 = "sata";
  m.SoldadaGB = 0;
  m.MaxGB = 0;
  m.MemoriaTipo = "DDR4 SO-DIMM";
  m.Slots = 2;
  m.Sata25 = false;
  m.CPUMax = "Core i7-1165G7";
  EXPECT_EQ(resumoModelo(m),
            "M.2 só SATA · sem memória soldada · DDR4 SO-DIMM, 2 slot(s) · sem lugar para SSD 2,5\" · "
            "processador até Core i7-1165G7");
  m = {};
  m.M2 = "nao";
  m.MemoriaTipo = "DDR3";
  m.Sata25 = true;
  EXPECT_EQ(resumoModelo(m), "sem M.2 · DDR3 · cabe SSD SATA 2,5\"");
}

TEST(CopiaEmbutida, LeEAsChavesSaoDoServico) {
  const BaseModelos& b = copiaEmbutida();
  ASSERT_FALSE(b.Modelos.empty());
  const ModeloBase& l = b.Modelos.at("dell latitude 3420");
  EXPECT_EQ(l.M2, "nvme");
  EXPECT_EQ(l.SoldadaGB, 0);
  EXPECT_EQ(l.MaxGB, 64);
  EXPECT_EQ(l.Slots, std::optional<int64_t>(2));
  EXPECT_EQ(l.Sata25, std::optional<bool>(true));
  const ModeloBase& p = b.Modelos.at("asus prime b550m-k");
  EXPECT_EQ(p.MaxGB, 128);
  EXPECT_EQ(p.Soquete, "AM4");
  for (const auto& [chave, m] : b.Modelos) {
    // A key out of the service's form would never be found.
    EXPECT_EQ(limpoBase(chave), chave);
    EXPECT_EQ(fabricanteBase(chave), texto::campos(chave).front()) << chave;
    EXPECT_TRUE(m.util()) << chave;
    EXPECT_EQ(m.Origem, "ia") << chave;
    EXPECT_TRUE(m.Confianca == "alta" || m.Confianca == "media" || m.Confianca == "baixa") << chave;
  }
  // The sample computer with the ASUS TUF board finds its entry.
  Ficha gamer;
  gamer.Placa.Fabricante = "ASUSTeK COMPUTER INC.";
  gamer.Placa.Modelo = "TUF GAMING B550M-PLUS (WI-FI)";
  auto e = procurarEmbutida(gamer, b);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Nome, "ASUS TUF GAMING B550M-PLUS (WI-FI)");
}

TEST(ProcurarEmbutida, SobrasEEmpates) {
  auto copia = copiaDeTeste();
  struct Caso {
    std::string modelo, achado;  // empty: nothing
  };
  const std::vector<Caso> casos{
      {"Latitude 3420", "Dell Latitude 3420"},
      {"Latitude 14 3420", "Dell Latitude 3420"},
      {"Latitude 3420 (2021)", "Dell Latitude 3420"},
      {"Latitude 3420 vPro", ""},
      {"Vostro 3520 / Inspiron 3520", ""},  // two keys of three words fit: no guess
      {"Vostro 3520", "Dell Vostro 3520"},
      {"Inspiron 5000", ""},               // known, but says nothing
  };
  for (const auto& c : casos) {
    auto e = procurarEmbutida(latitude(c.modelo), *copia);
    EXPECT_EQ(e ? e->Nome : "", c.achado) << c.modelo;
  }
  EXPECT_FALSE(procurarEmbutida(latitude(), BaseModelos{}));
}

TEST_F(BaseTeste, CarregarJuntaOsArquivosOPrimeiroGanha) {
  gravar(primario(), R"({"modelos": {"a b1": {"nome": "do pendrive", "max_gb": 8}}})");
  gravar(reserva(), R"({"modelos": {"a b1": {"nome": "de Documentos"}, "c d2": {"nome": "só lá", "m2": "nao"}}})");
  BaseModelos b = carregarBase(acesso.caminhos);
  ASSERT_EQ(b.Modelos.size(), 2u);
  EXPECT_EQ(b.Modelos.at("a b1").Nome, "do pendrive");
  EXPECT_EQ(b.Modelos.at("c d2").M2, "nao");

  gravar(primario(), "{\"modelos\": {\"a b1\": ");  // cut short
  b = carregarBase(acesso.caminhos);
  ASSERT_EQ(b.Modelos.size(), 2u);
  EXPECT_EQ(b.Modelos.at("a b1").Nome, "de Documentos");
  fs::remove(reserva());
  EXPECT_TRUE(carregarBase(acesso.caminhos).Modelos.empty());
}

TEST_F(BaseTeste, SalvarGuardaOArquivoDanificado) {
  BaseModelos b;
  b.Modelos["a b1"].Nome = "novo";
  const std::string cortado = "{\"modelos\": {\"x y9\": {\"nome\": \"da loja\"";
  gravar(primario(), cortado);
  ASSERT_TRUE(salvar(b, acesso.caminhos));
  EXPECT_EQ(lerArquivo(caminho(textoDoCaminho(primario()) + ".danificado")).value_or(""), cortado);
  EXPECT_EQ(carregarBase(acesso.caminhos).Modelos.at("a b1").Nome, "novo");
  // A readable base is written over in place.
  fs::remove(caminho(textoDoCaminho(primario()) + ".danificado"));
  ASSERT_TRUE(salvar(b, acesso.caminhos));
  EXPECT_FALSE(fs::exists(caminho(textoDoCaminho(primario()) + ".danificado")));
}

TEST_F(BaseTeste, ModeloDaLojaSemPedido) {
  BaseModelos b;
  b.Modelos["dell latitude 3420"] = entrada("Dell Latitude 3420", "sata", 4, 20);
  b.Modelos["dell latitude 3420"].Origem = "";
  ASSERT_TRUE(salvar(b, acesso.caminhos));
  Ficha f = latitude();
  consultarBase(f, "Loja", acesso);
  ASSERT_TRUE(f.Modelo);
  EXPECT_EQ(f.Modelo->M2, "sata");
  EXPECT_TRUE(falso->pedidos().empty());
  EXPECT_EQ(con->saida(),
            "  Modelo na base da loja (Dell Latitude 3420): M.2 só SATA · 4 GB soldados · aceita até 20 GB\r\n");
}

TEST_F(BaseTeste, PlacaPerguntadaAoServicoQueConhece) {
  ModeloBase r = entrada("ASUS PRIME B550M-K", "nvme", 0, 128);
  r.Confianca = "alta";
  r.Dicas = {"BIOS\x1b[2J nova"};  // a control sequence would garble the console
  nlohmann::ordered_json j;
  to_json(j["modelo"], r);
  servicoResponde(200, jsonTexto(j, -1));
  Ficha f = montado();
  consultarBase(f, "Loja", acesso);
  ASSERT_TRUE(f.Modelo);
  EXPECT_EQ(f.Modelo->MaxGB, 128);
  EXPECT_EQ(f.Modelo->Dicas, (std::vector<std::string>{"BIOS [2J nova"}));

  auto pedidos = falso->pedidos("GET", "/api/v1/modelo");
  ASSERT_EQ(pedidos.size(), 1u);
  // Keys in alphabetical order; a board lookup sends no "placa".
  EXPECT_EQ(pedidos[0].consulta,
            "chipset=B550&cpu=AMD+Ryzen+5+5600G+with+Radeon+Graphics&fabricante=ASUSTeK+COMPUTER+INC."
            "&memoria=16+GB&modelo=PRIME+B550M-K&tipo=placa");
  EXPECT_EQ(pedidos[0].cabecalho("User-Agent"), "Zelk Raraduzida/1.6.0");
  EXPECT_EQ(con->saidaNaCor(corVerde), "base Zelk (página oficial do fabricante)\r\n");
  EXPECT_TRUE(texto::contem(con->saida(), "  Base de upgrades da Zelk        base Zelk"));
  EXPECT_TRUE(texto::contem(con->saida(),
                            "  ASUSTeK COMPUTER INC. PRIME B550M-K: M.2 NVMe · sem memória soldada · aceita até 128 GB\r\n"));
  // Nothing asked, nothing stored.
  EXPECT_FALSE(fs::exists(primario()));
}

TEST_F(BaseTeste, ComputadorComPlacaMandaAPlaca) {
  servicoResponde(200, R"({"modelo": null})");
  Ficha f = latitude();
  f.Chipset.reset();
  f.Memoria.TotalGB = 0;
  f.CPU.Nome = "";
  auto r = consultarOnline(f, acesso.servico);
  EXPECT_FALSE(r.entrada);
  EXPECT_FALSE(r.erro);
  auto pedidos = falso->pedidos("GET", "/api/v1/modelo");
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].consulta, "fabricante=Dell&modelo=Latitude+3420&placa=Dell+Inc.+0K2DF7&tipo=notebook");
}

TEST_F(BaseTeste, ServicoNaoConheceVaiParaACopia) {
  for (int status : {404, 200}) {
    SCOPED_TRACE(status);
    servicoResponde(status, status == 200 ? R"({"modelo": null})" : ServicoFalso::semRota);
    Ficha f = latitude("Latitude 14 3420");
    consultarBase(f, "Loja", acesso);
    ASSERT_TRUE(f.Modelo);
    EXPECT_EQ(f.Modelo->Nome, "Dell Latitude 3420");
  }
  // Neither knows it: the grey line, then the questions (here all skipped).
  definirAuto(true);
  con->escritas.clear();
  servicoResponde(404, ServicoFalso::semRota);
  Ficha f = latitude("Latitude 3420 vPro");
  consultarBase(f, "Loja", acesso);
  EXPECT_FALSE(f.Modelo);
  EXPECT_EQ(con->saidaNaCor(corCinza), "ainda não conhece (entrou na fila de pesquisa)\r\n");
}

TEST_F(BaseTeste, RespostasEstranhasDoServico) {
  Ficha f = latitude("Latitude 3420 vPro");
  struct Caso {
    int status;
    std::string corpo;
    bool erro;
  };
  const std::vector<Caso> casos{
      {200, R"({"modelo": {"nome": "vazio"}})", false},  // useless entry
      {200, R"({"outra": 1})", false},
      {500, "falhou", false},
      {200, "<html>", true},
      {200, R"([1, 2])", true},
      {200, R"({"modelo": "nvme"})", true},
      {200, R"({"modelo": {"nome": ")" + std::string(300 * 1024, 'x') + R"("}})", true},  // past 256 KiB
  };
  for (const auto& c : casos) {
    servicoResponde(c.status, c.corpo);
    auto r = consultarOnline(f, acesso.servico);
    EXPECT_FALSE(r.entrada) << c.corpo.substr(0, 40);
    EXPECT_EQ(r.erro.has_value(), c.erro) << c.corpo.substr(0, 40);
  }
}

TEST_F(BaseTeste, ServicoLentoContaComoSemConexao) {
  falso->responder("GET", "/api/v1/modelo", {200, R"({"modelo": null})", std::chrono::milliseconds(8000)});
  definirAuto(true);
  Ficha f = latitude("Latitude 3420 vPro");
  consultarBase(f, "Loja", acesso);
  EXPECT_FALSE(f.Modelo);
  EXPECT_EQ(con->saidaNaCor(corCinza), "sem conexão (vale a cópia do programa)\r\n");
}

TEST_F(BaseTeste, SemEnderecoNaoPedeNemManda) {
  acesso.servico.base = "";
  definirAuto(false);
  digitar({"1", "", "16"});
  Ficha f = latitude("Latitude 3420 vPro");
  consultarBase(f, "Loja", acesso);
  ASSERT_TRUE(f.Modelo);
  EXPECT_TRUE(falso->pedidos().empty());
  // Nothing was sent, so nothing went into a research queue.
  EXPECT_TRUE(texto::comeca(con->saidaNaCor(corCinza),
                            "base online não consultada (a cópia do programa não conhece)\r\n"));
}

TEST_F(BaseTeste, NotebookTresPerguntasGuardaEManda) {
  Ficha f = latitude("Latitude 3420 vPro");
  f.Memoria.SoldadaGB = 4;
  f.Memoria.MaxGB = 3;  // below 4: the board's figure is no hint
  digitar({"1", "", "32 GB"});
  consultarBase(f, "Info & Cia", acesso);
  ASSERT_TRUE(f.Modelo);
  EXPECT_EQ(f.Modelo->M2, "nvme");
  EXPECT_EQ(f.Modelo->SoldadaGB, 4);  // Enter took the detected figure
  EXPECT_EQ(f.Modelo->MaxGB, 32);
  EXPECT_EQ(f.Modelo->Nome, "Dell Latitude 3420 vPro");
  EXPECT_FALSE(f.Modelo->Atualizado.ehZero());

  const std::string s = con->saida();
  EXPECT_TRUE(texto::contem(s, "Memória soldada na placa, em GB, 0 = nenhuma (Enter = o detectado) [4]:"));
  EXPECT_TRUE(texto::contem(s, "Aceita até quantos GB de memória? (Enter = não sei):"));
  EXPECT_TRUE(texto::contem(
      con->saidaNaCor(corCinza),
      "  Dell Latitude 3420 vPro ainda não está na base. São 3 perguntas, só desta vez (Enter pula)."));
  EXPECT_TRUE(texto::contem(con->saidaNaCor(corVerde),
                            "  Guardado na base da loja: M.2 NVMe · 4 GB soldados · aceita até 32 GB"));

  BaseModelos b = lidoDe(primario());
  ASSERT_EQ(b.Modelos.count("dell latitude 3420 vpro"), 1u);
  EXPECT_EQ(b.Modelos.at("dell latitude 3420 vpro").MaxGB, 32);
  EXPECT_TRUE(texto::contem(*lerArquivo(primario()), "{\n  \"modelos\": {\n    \"dell latitude 3420 vpro\""));

  auto enviados = falso->pedidos("POST", "/api/v1/resposta");
  ASSERT_EQ(enviados.size(), 1u);
  EXPECT_EQ(enviados[0].corpo,
            R"({"fabricante":"Dell","loja":"Info \u0026 Cia","m2":"nvme","max_gb":32,)"
            R"("modelo":"Latitude 3420 vPro","soldada_gb":4})");
  EXPECT_EQ(enviados[0].cabecalho("Content-Type"), "application/json");

  // The next run finds it in the shop's file without asking.
  con->escritas.clear();
  falso->esquecerPedidos();
  Ficha outra = latitude("Latitude 3420 vPro");
  consultarBase(outra, "Info & Cia", acesso);
  ASSERT_TRUE(outra.Modelo);
  EXPECT_TRUE(falso->pedidos().empty());
}

TEST_F(BaseTeste, RespostasDeNumero) {
  struct Caso {
    const char* soldada;
    const char* maximo;
    double detectado, informado;
    int64_t esperaSoldada, esperaMax;
  };
  const std::vector<Caso> casos{
      {"0", "", 0, 15.7, 0, 16},      // 0 is an answer; Enter takes the board's figure
      {"", "nem ideia", 0, 0, -1, 0}, // no hint, no digits
      {"8gb", "0", 3.6, 0, 8, 0},
      {"", "99999999999999999999", 3.6, 0, 4, 0},  // rounded hint; digits that do not fit
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.soldada) + " / " + c.maximo);
    Ficha f = latitude("Latitude 3420 vPro");
    f.Memoria.SoldadaGB = c.detectado;
    f.Memoria.MaxGB = c.informado;
    digitar({"2", c.soldada, c.maximo});
    consultarBase(f, "", acesso);
    ASSERT_TRUE(f.Modelo);
    EXPECT_EQ(f.Modelo->SoldadaGB, c.esperaSoldada);
    EXPECT_EQ(f.Modelo->MaxGB, c.esperaMax);
    fs::remove(primario());
  }
  // Without a shop name nothing is sent.
  EXPECT_TRUE(falso->pedidos("POST", "/api/v1/resposta").empty());
}

TEST_F(BaseTeste, DesktopDuasPerguntasSemRespostaNaoGuarda) {
  Ficha f = montado();
  f.Placa.Modelo = "PRIME Z999M-X";
  f.Memoria.MaxGB = 0;
  digitar({"4", ""});
  consultarBase(f, "Loja", acesso);
  EXPECT_FALSE(f.Modelo);
  EXPECT_FALSE(texto::contem(con->saida(), "Memória soldada"));
  EXPECT_TRUE(texto::contem(con->saida(), "Aceita até quantos GB de memória?"));
  EXPECT_FALSE(fs::exists(primario()));
  EXPECT_TRUE(falso->pedidos("POST", "/api/v1/resposta").empty());

  // Answering one question is enough; a desktop has no soldered memory.
  // The shop's earlier answers stay in the file beside the new one.
  BaseModelos antes;
  antes.Modelos["outro x100"] = entrada("Outro X100", "sata", 0, 8);
  ASSERT_TRUE(salvar(antes, acesso.caminhos));
  digitar({"3", ""});
  f.Memoria.MaxGB = 32;
  consultarBase(f, "Loja", acesso);
  ASSERT_TRUE(f.Modelo);
  EXPECT_EQ(f.Modelo->M2, "nao");
  EXPECT_EQ(f.Modelo->SoldadaGB, 0);
  EXPECT_EQ(f.Modelo->MaxGB, 32);
  EXPECT_TRUE(texto::contem(con->saida(), "(Enter = o que a placa informa) [32]:"));
  BaseModelos depois = lidoDe(primario());
  EXPECT_EQ(depois.Modelos.size(), 2u);
  EXPECT_EQ(depois.Modelos.count("asustek computer inc. prime z999m-x"), 1u);
}

TEST_F(BaseTeste, NaJanelaSoValemAsOpcoes) {
  auto j = std::make_shared<JanelaFalsa>();
  j->respostas = {"nvme\"><script>", "16"};
  definirJanela(j);
  Ficha f = montado();
  f.Placa.Modelo = "PRIME Z999M-X";
  consultarBase(f, "Loja", acesso);
  definirJanela(nullptr);
  ASSERT_EQ(j->perguntas.size(), 2u);
  EXPECT_EQ(j->perguntas[0].tipo, "escolha");
  EXPECT_EQ(j->perguntas[0].titulo, "Encaixe M.2 para SSD");
  EXPECT_EQ(j->perguntas[0].padrao, "");
  EXPECT_EQ(j->perguntas[0].opcoes.size(), 4u);
  ASSERT_TRUE(f.Modelo);
  EXPECT_EQ(f.Modelo->M2, "");
  EXPECT_EQ(f.Modelo->MaxGB, 16);
}

TEST_F(BaseTeste, ModoAutoNaoPergunta) {
  definirAuto(true);
  servicoResponde(404, ServicoFalso::semRota);
  Ficha f = latitude("Latitude 3420 vPro");
  consultarBase(f, "Loja", acesso);
  EXPECT_FALSE(f.Modelo);
  EXPECT_FALSE(texto::contem(con->saida(), "BASE DE MODELOS DA LOJA"));
  EXPECT_FALSE(fs::exists(primario()));
  EXPECT_TRUE(falso->pedidos("POST", "/api/v1/resposta").empty());
}

TEST_F(BaseTeste, SemLugarParaGravarAindaUsaEManda) {
  // Files stand where both folders should be.
  acesso.caminhos = {textoDoCaminho(raiz / "pendrive" / "arquivo" / "base-modelos.json"),
                     textoDoCaminho(raiz / "Documentos" / "arquivo" / "base-modelos.json")};
  gravar(raiz / "pendrive" / "arquivo", "x");
  gravar(raiz / "Documentos" / "arquivo", "x");
  digitar({"1", "", ""});
  Ficha f = latitude("Latitude 3420 vPro");
  consultarBase(f, "Loja", acesso);
  ASSERT_TRUE(f.Modelo);
  EXPECT_TRUE(texto::contem(con->saidaNaCor(corAmarelo), "  Não consegui salvar a base ("));
  EXPECT_EQ(falso->pedidos("POST", "/api/v1/resposta").size(), 1u);
}

TEST_F(BaseTeste, SalvarCaiNaReserva) {
  fs::remove_all(raiz / "pendrive");
  gravar(raiz / "pendrive", "não é pasta");
  BaseModelos b;
  b.Modelos["x y1"] = entrada("X Y1", "nvme", 0, 8);
  ASSERT_TRUE(salvar(b, acesso.caminhos));
  EXPECT_EQ(lidoDe(reserva()).Modelos.at("x y1").Nome, "X Y1");
  EXPECT_EQ(carregarBase(acesso.caminhos).Modelos.size(), 1u);
}

}  // namespace
