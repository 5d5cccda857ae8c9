// The CRM client and the service-call intake against the fake maker service.
#include "shop/crm.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include <nlohmann/json.hpp>

#include "base/arquivos.h"
#include "base/texto.h"
#include "base/teste/pasta_temporaria.h"
#include "record/ficha.h"
#include "report/avaliacao.h"
#include "dialogo/dialogo.h"
#include "dialogo/teste/console.h"
#include "shop/atendimento_intake.h"
#include "service/teste/servico_falso.h"

using json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

const std::string rotaOS = "/api/v1/crm/os";

// Two open orders and three technicians. The second order belongs to Bia (7);
// the first has equipment and defect texts that together pass 90 characters.
const std::string equipamentoLongo = "Notebook Dell Inspiron 15 3000 prata, com carregador original e capa";
const std::string defeitoLongo = "não liga e às vezes esquenta muito perto da dobradiça";
std::string listaCRM() {
  json j;
  j["os"] = json::array({
      {{"numero", 1284}, {"cliente", "Ana Souza"}, {"telefone", "(21) 98888-1111"}, {"equipamento", equipamentoLongo},
       {"defeito", defeitoLongo}, {"situacao", "aberta"}, {"tecnico", 9}},
      {{"numero", 1290}, {"cliente", "Padaria Bom Dia"}, {"telefone", "(21) 3333-2222"}, {"equipamento", "  "},
       {"defeito", " está lento "}, {"situacao", "aberta"}, {"tecnico", 7}},
      "não é uma OS",
  });
  j["tecnicos"] =
      json::array({{{"id", 3}, {"nome", "Carlos"}}, {{"id", 7}, {"nome", "Bia"}}, {{"id", 9}, {"nome", "Davi"}}});
  return j.dump();
}

void gravar(const fs::path& p, std::string_view s) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(s.data(), static_cast<std::streamsize>(s.size()));
}

std::string ler(const fs::path& p) {
  auto r = lerArquivo(p);
  return r ? *r : std::string("<ausente>");
}

json corpoDe(const PedidoFalso& p) { return json::parse(p.corpo); }

// Answers every request itself and keeps what it was asked: for what the
// fake service cannot show (time limits, caps) and for time-outs.
class ClienteGravador : public ClienteHTTP {
 public:
  std::vector<PedidoHTTP> pedidos;
  Resultado<RespostaHTTP> resposta = RespostaHTTP{200, "{}", false};
  Resultado<RespostaHTTP> pedir(const PedidoHTTP& p) override {
    pedidos.push_back(p);
    return resposta;
  }
};

// A fake service, a program folder of its own, a fake console, no window, no auto mode.
class CRMTeste : public ::testing::Test {
 protected:
  std::unique_ptr<ServicoFalso> falso;
  ServicoZelk servico;
  PastaTemporaria pasta{"zr-crm-"};
  std::shared_ptr<ConsoleFalso> con = std::make_shared<ConsoleFalso>();
  const std::string codigo = "Zk-crm-7731";

  void SetUp() override {
    auto f = ServicoFalso::iniciar();
    ASSERT_TRUE(f) << f.error().mensagem;
    falso = std::move(*f);
    servico = {clienteHTTP(), falso->base(), codigo};
    definirAuto(false);
    definirJanela(nullptr);
    usarConsole(con);
    iniciarConsole();
  }
  void TearDown() override {
    definirAuto(false);
    definirJanela(nullptr);
    usarConsole(nullptr);
  }
  std::string programa() const { return textoDoCaminho(pasta); }
  std::shared_ptr<JanelaFalsa> janela() {
    auto j = std::make_shared<JanelaFalsa>();
    definirJanela(j);
    return j;
  }
  void digitar(std::initializer_list<const char*> linhas) {
    for (const char* l : linhas) con->entradaTexto(std::string(l) + "\n");
  }
  std::vector<PedidoFalso> posts() const {
    std::vector<PedidoFalso> r;
    for (const auto& p : falso->pedidos())
      if (p.metodo == "POST") r.push_back(p);
    return r;
  }
};

std::vector<std::string> nomes(const PerguntaUI& p) {
  std::vector<std::string> r;
  for (const auto& c : p.campos) r.push_back(c.Nome);
  return r;
}

const Campo& campoDe(const PerguntaUI& p, const std::string& nome) {
  for (const auto& c : p.campos)
    if (c.Nome == nome) return c;
  throw std::runtime_error("campo ausente: " + nome);
}

Ficha fichaDell() {
  Ficha f;
  f.Computador.Fabricante = "Dell Inc.";
  f.Computador.Modelo = "Latitude 3420";
  return f;
}

Avaliacao avaliacaoBoa() {
  Avaliacao a;
  a.Nota = 7.4;
  a.Classe = "Bom";
  a.Resumo = "Bom para o dia a dia; o HD deixa o Windows lento.";
  a.Upgrades = {{"u1", "Trocar o HD por um SSD", "O HD é o gargalo.", "Liga em segundos", "SSD SATA 480 GB", 1},
                {"u2", "Mais memória", "8 GB ficam no limite.", "Mais abas abertas", "Pente DDR4 8 GB", 3}};
  return a;
}

}  // namespace

TEST_F(CRMTeste, PedidoLevaCodigoEStatusDecidem) {
  falso->responder("GET", rotaOS, {200, R"({"os":[],"tecnicos":[]})"});
  json corpo = {{"tecnico", 3}};
  falso->responder("POST", "/api/v1/crm/os/5/inicio", {200, "não é JSON: nenhuma resposta é lida"});
  auto sem = pedirCRM(servico, "POST", "/api/v1/crm/os/5/inicio", &corpo, nullptr);
  ASSERT_TRUE(sem) << sem.error().mensagem;
  json r;
  auto ok = pedirCRM(servico, "GET", rotaOS, nullptr, &r);
  ASSERT_TRUE(ok) << ok.error().mensagem;
  EXPECT_TRUE(r.contains("os"));
  auto ps = falso->pedidos();
  ASSERT_EQ(ps.size(), 2u);
  EXPECT_EQ(ps[0].cabecalho("Authorization"), "Zelk " + codigo);
  EXPECT_EQ(ps[0].cabecalho("User-Agent"), "Zelk Raraduzida/1.6.0");
  EXPECT_EQ(ps[0].cabecalho("Content-Type"), "application/json");
  EXPECT_EQ(ps[0].corpo, R"({"tecnico":3})");
  EXPECT_EQ(ps[1].cabecalho("Authorization"), "Zelk " + codigo);
  EXPECT_EQ(ps[1].cabecalho("Content-Type"), "");

  struct Caso {
    RespostaFalsa resposta;
    std::string erro;  // empty: only that there is one
  };
  const Caso casos[] = {
      {{402, "{}"}, "loja sem CRM"},
      {{403, R"({"erro":"plano vencido"})"}, "loja sem CRM"},
      {{500, "{}"}, "CRM respondeu HTTP 500"},
      {{201, R"({"os":[]})"}, "CRM respondeu HTTP 201"},
      {{404, "{}"}, "CRM respondeu HTTP 404"},
      {{200, "<html>manutenção</html>"}, ""},
      {{200, R"({"os":[)"}, ""},
      {{200, "[1,2]"}, ""},
  };
  for (const auto& c : casos) {
    falso->responder("GET", rotaOS, c.resposta);
    auto e = pedirCRM(servico, "GET", rotaOS, nullptr, &r);
    ASSERT_FALSE(e) << c.resposta.corpo;
    if (!c.erro.empty()) {
      EXPECT_EQ(e.error().mensagem, c.erro) << c.resposta.status;
    }
  }

  // No code or no address: the same error, and nothing goes out.
  falso->esquecerPedidos();
  for (ServicoZelk s : {ServicoZelk{clienteHTTP(), falso->base(), ""}, ServicoZelk{clienteHTTP(), "", codigo}}) {
    auto e = pedirCRM(s, "GET", rotaOS, nullptr, &r);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().mensagem, "loja sem CRM");
  }
  EXPECT_TRUE(falso->pedidos().empty());
}

TEST_F(CRMTeste, LimitesDeTempoETetoDaResposta) {
  auto g = std::make_shared<ClienteGravador>();
  ServicoZelk s{g, "https://zelk.invalid/doze-divarizudu/", codigo};
  (void)inicioCRM(s);
  (void)criarOSnoCRM(s, 0, "Ana", "", "");
  avisarInicioCRM(s, 12, 3);
  auto arq = pasta / "laudo.html";
  gravar(arq, "<html></html>");
  (void)mandarLaudoCRM(s, 12, textoDoCaminho(arq), fichaDell(), avaliacaoBoa(), "");
  ASSERT_EQ(g->pedidos.size(), 4u);
  EXPECT_EQ(g->pedidos[0].url, "https://zelk.invalid/doze-divarizudu/api/v1/crm/os");
  EXPECT_EQ(g->pedidos[2].url, "https://zelk.invalid/doze-divarizudu/api/v1/crm/os/12/inicio");
  EXPECT_EQ(g->pedidos[3].url, "https://zelk.invalid/doze-divarizudu/api/v1/crm/os/12/laudo");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(g->pedidos[i].limite, 8000ms) << i;
  EXPECT_EQ(g->pedidos[3].limite, 60000ms);
  for (const auto& p : g->pedidos) EXPECT_EQ(p.teto, 1u << 20);

  // A reply cut at the cap is not half-read as a list.
  g->resposta = RespostaHTTP{200, R"({"os":[],"tecnicos":[]})", true};
  EXPECT_FALSE(inicioCRM(s).Ok);
}

TEST_F(CRMTeste, InicioLeListasEPulaItensEstragados) {
  falso->responder("GET", rotaOS, {200, listaCRM()});
  auto r = inicioCRM(servico);
  ASSERT_TRUE(r.Ok);
  ASSERT_EQ(r.OS.size(), 2u);
  EXPECT_EQ(r.OS[0].Numero, 1284);
  EXPECT_EQ(r.OS[0].Cliente, "Ana Souza");
  EXPECT_EQ(r.OS[0].Situacao, "aberta");
  EXPECT_EQ(r.OS[0].Tecnico, 9);
  EXPECT_EQ(r.OS[1].Telefone, "(21) 3333-2222");
  ASSERT_EQ(r.Tecnicos.size(), 3u);
  EXPECT_EQ(r.Tecnicos[1].ID, 7);
  EXPECT_EQ(r.Tecnicos[1].Nome, "Bia");

  // null lists are empty lists; the CRM still counts as there.
  falso->responder("GET", rotaOS, {200, R"({"os":null})"});
  r = inicioCRM(servico);
  EXPECT_TRUE(r.Ok);
  EXPECT_TRUE(r.OS.empty());
  EXPECT_TRUE(r.Tecnicos.empty());
}

TEST_F(CRMTeste, CriarOS) {
  falso->enfileirar("POST", rotaOS, {200, R"({"numero":1301})"});
  falso->enfileirar("POST", rotaOS, {200, R"({"numero":0})"});
  falso->enfileirar("POST", rotaOS, {200, R"({"ok":true})"});
  falso->enfileirar("POST", rotaOS, {500, "{}"});
  auto n = criarOSnoCRM(servico, 7, "Padaria \"Bom\" Dia", "(21) 3333-2222", "desliga sozinho");
  ASSERT_TRUE(n) << n.error().mensagem;
  EXPECT_EQ(*n, 1301);
  auto ps = falso->pedidos("POST", rotaOS);
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0].corpo,
            R"({"cliente":"Padaria \"Bom\" Dia","telefone":"(21) 3333-2222","defeito":"desliga sozinho","tecnico":7})");
  for (const char* erro :
       {"CRM não devolveu o número da OS", "CRM não devolveu o número da OS", "CRM respondeu HTTP 500"}) {
    n = criarOSnoCRM(servico, 0, "Ana", "", "");
    ASSERT_FALSE(n);
    EXPECT_EQ(n.error().mensagem, erro);
  }
}

TEST_F(CRMTeste, IntakeComOSDoCRM) {
  falso->responder("GET", rotaOS, {200, listaCRM()});
  falso->responder("POST", "/api/v1/crm/os/1290/inicio", {200, "{}"});
  auto j = janela();
  j->respostas = {"1290", "7", "nao"};
  j->formularios.push_back(
      {{"cliente", "Padaria Bom Dia"}, {"telefone", " (21) 97777-0000 "}, {"problema", "está lento"}});
  auto r = perguntarAtendimento(servico, programa());

  ASSERT_EQ(j->perguntas.size(), 4u);
  const auto& os = j->perguntas[0];
  EXPECT_EQ(os.tipo, "escolha");
  EXPECT_EQ(os.titulo, "Atendimento");
  EXPECT_EQ(os.texto, "Escolha a OS deste computador. O laudo volta pra ela sozinho no CRM.");
  EXPECT_EQ(os.padrao, "1284");
  ASSERT_EQ(os.opcoes.size(), 3u);
  EXPECT_EQ(os.opcoes[0].Valor, "1284");
  EXPECT_EQ(os.opcoes[0].Rotulo, "OS 1284 · Ana Souza");
  // Equipment and defect joined, 90 characters (not bytes) and an ellipsis.
  std::string junto = equipamentoLongo + " — " + defeitoLongo;
  ASSERT_GT(texto::caracteres(junto), 90u);
  EXPECT_EQ(os.opcoes[0].Dica, texto::primeiros(junto, 90) + "…");
  EXPECT_EQ(texto::caracteres(os.opcoes[0].Dica), 91u);
  EXPECT_EQ(os.opcoes[1].Dica, "está lento");  // a blank equipment text is left out
  EXPECT_EQ(os.opcoes[2].Valor, "nova");
  EXPECT_EQ(os.opcoes[2].Rotulo, "Cliente novo");
  EXPECT_EQ(os.opcoes[2].Dica, "abre uma OS nova no CRM");

  const auto& tec = j->perguntas[1];
  EXPECT_EQ(tec.titulo, "Técnico responsável");
  EXPECT_EQ(tec.texto, "Quem vai fazer o diagnóstico deste computador? O nome sai no laudo e na OS do CRM.");
  EXPECT_EQ(tec.padrao, "7");  // the chosen order's technician
  ASSERT_EQ(tec.opcoes.size(), 3u);
  EXPECT_EQ(tec.opcoes[2].Valor, "9");
  EXPECT_EQ(tec.opcoes[2].Rotulo, "Davi");

  const auto& form = j->perguntas[2];
  EXPECT_EQ(form.tipo, "form");
  EXPECT_EQ(form.titulo, "Atendimento");
  EXPECT_EQ(form.botao, "Começar o diagnóstico");
  EXPECT_EQ(form.texto, "OS 1290 do CRM. Confira os dados: o que mudar aqui sai só no laudo.");
  EXPECT_EQ(nomes(form), (std::vector<std::string>{"cliente", "telefone", "problema"}));
  EXPECT_EQ(campoDe(form, "cliente").Valor, "Padaria Bom Dia");
  EXPECT_EQ(campoDe(form, "cliente").Dica, "ex.: Padaria Bom Dia");
  EXPECT_EQ(campoDe(form, "telefone").Tipo, "tel");
  EXPECT_EQ(campoDe(form, "telefone").Rotulo, "Telefone / WhatsApp do cliente");
  EXPECT_EQ(campoDe(form, "problema").Valor, " está lento ");
  EXPECT_EQ(campoDe(form, "problema").Tipo, "area");
  EXPECT_EQ(j->perguntas[3].titulo, "Antes do teste");

  EXPECT_EQ(r.numeroCRM, 1290);
  EXPECT_EQ(r.atendimento.OS, "1290");
  EXPECT_EQ(r.atendimento.Tecnico, "Bia");
  EXPECT_EQ(r.atendimento.Telefone, "(21) 97777-0000");
  EXPECT_EQ(r.atendimento.Problema, "está lento");
  EXPECT_EQ(r.atendimento.PecaLigar, "");
  EXPECT_FALSE(r.atendimento.Inicio.ehZero());
  EXPECT_EQ(ler(pasta / "ultimo-tecnico.txt"), "Bia");
  // The order is told once; none is created.
  auto ps = posts();
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0].caminho, "/api/v1/crm/os/1290/inicio");
  EXPECT_EQ(ps[0].corpo, R"({"tecnico":7})");
  EXPECT_TRUE(j->saida().empty());
}

// Orders whose number did not come right are listed without a number, never
// as "OS 0"; the one picked is neither told about the start nor given the
// report, and no order 0 is ever addressed.
TEST_F(CRMTeste, OSComNumeroEstragado) {
  json lista;
  lista["os"] = json::array({
      {{"numero", "1284"}, {"cliente", "Texto"}, {"defeito", "não liga"}},
      {{"numero", 0}, {"cliente", "Zero"}},
      {{"numero", -4}, {"cliente", "Negativo"}},
      {{"numero", 12.5}, {"cliente", "Quebrado"}},
      {{"cliente", "Sem número"}, {"tecnico", 7}},
      {{"numero", 1290}, {"cliente", "Padaria Bom Dia"}},
  });
  lista["tecnicos"] = json::array({{{"id", 7}, {"nome", "Bia"}}});
  falso->responder("GET", rotaOS, {200, lista.dump()});
  struct Caso {
    std::string escolha;
    std::string cliente;
  } casos[] = {{"sem-numero-1", "Texto"}, {"sem-numero-2", "Zero"}, {"sem-numero-5", "Sem número"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.escolha);
    auto j = janela();
    j->respostas = {c.escolha, "7", "nao"};
    j->formularios.push_back({{"cliente", c.cliente}});
    auto r = perguntarAtendimento(servico, programa());
    ASSERT_EQ(j->perguntas.size(), 4u);
    const auto& os = j->perguntas[0];
    EXPECT_EQ(os.padrao, "sem-numero-1");
    std::vector<std::string> valores, rotulos;
    for (const auto& o : os.opcoes) {
      valores.push_back(o.Valor);
      rotulos.push_back(o.Rotulo);
    }
    EXPECT_EQ(valores, (std::vector<std::string>{"sem-numero-1", "sem-numero-2", "sem-numero-3", "sem-numero-4",
                                                 "sem-numero-5", "1290", "nova"}));
    EXPECT_EQ(rotulos, (std::vector<std::string>{"OS sem número · Texto", "OS sem número · Zero",
                                                 "OS sem número · Negativo", "OS sem número · Quebrado",
                                                 "OS sem número · Sem número", "OS 1290 · Padaria Bom Dia",
                                                 "Cliente novo"}));
    // The order's data fill the form; its text has no "OS 0".
    const auto& form = j->perguntas[2];
    EXPECT_EQ(form.texto, "OS do CRM sem número: o laudo não volta pra ela sozinho. Confira os dados: o que mudar "
                          "aqui sai só no laudo.");
    EXPECT_EQ(campoDe(form, "cliente").Valor, c.cliente);
    EXPECT_EQ(r.numeroCRM, 0);
    EXPECT_EQ(r.atendimento.OS, "");
    EXPECT_EQ(r.atendimento.Cliente, c.cliente);
    EXPECT_EQ(r.atendimento.Tecnico, "Bia");
    EXPECT_TRUE(posts().empty());  // no start notice, no new order
  }

  // Order 0 or below is never sent a report.
  auto arq = pasta / "laudo.html";
  gravar(arq, "<p/>");
  for (int64_t n : {0, -4}) {
    auto e = mandarLaudoCRM(servico, n, textoDoCaminho(arq), fichaDell(), avaliacaoBoa(), "");
    ASSERT_FALSE(e) << n;
    EXPECT_EQ(e.error().mensagem, "OS sem número no CRM");
    avisarInicioCRM(servico, n, 7);
  }
  EXPECT_TRUE(posts().empty());
}

TEST_F(CRMTeste, IntakeNoConsole) {
  falso->responder("GET", rotaOS, {200, listaCRM()});
  digitar({"1", "", "", "", "", "2", "  fonte queimada, usei a da bancada  "});
  auto r = perguntarAtendimento(servico, programa());
  std::string s = con->saida();
  EXPECT_NE(
      s.find("  1 = OS 1284 · Ana Souza (" + texto::primeiros(equipamentoLongo + " — " + defeitoLongo, 90) + "…)"),
      std::string::npos)
      << s;
  EXPECT_NE(s.find("  2 = OS 1290 · Padaria Bom Dia (está lento)\r\n"), std::string::npos);
  EXPECT_NE(s.find("  3 = Cliente novo (abre uma OS nova no CRM)\r\n"), std::string::npos);
  EXPECT_NE(s.find("  3 = Davi\r\n"), std::string::npos);
  EXPECT_NE(s.find("ATENDIMENTO\r\n"), std::string::npos);
  EXPECT_NE(s.find("Nome do cliente [Ana Souza]:"), std::string::npos);
  EXPECT_NE(s.find("PEÇA TROCADA PRA LIGAR"), std::string::npos);
  EXPECT_EQ(r.numeroCRM, 1284);
  EXPECT_EQ(r.atendimento.Tecnico, "Davi");  // Enter took the order's technician
  EXPECT_EQ(r.atendimento.Cliente, "Ana Souza");
  EXPECT_EQ(r.atendimento.PecaLigar, "fonte queimada, usei a da bancada");
  auto ps = falso->pedidos("POST", "/api/v1/crm/os/1284/inicio");
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0].corpo, R"({"tecnico":9})");
}

TEST_F(CRMTeste, TecnicosSemOSAbreOSNova) {
  json lista = {{"os", json::array()},
                {"tecnicos", json::array({{{"id", 3}, {"nome", "Carlos"}}, {{"id", 7}, {"nome", "Bia"}}})}};
  falso->responder("GET", rotaOS, {200, lista.dump()});
  falso->responder("POST", rotaOS, {200, R"({"numero":1301})"});
  gravar(pasta / "ultimo-tecnico.txt", "  BIA \r\n");

  auto j = janela();
  j->respostas = {"7", "nao"};
  j->formularios.push_back({{"cliente", "Padaria Bom Dia"}, {"telefone", ""}, {"problema", "desliga sozinho"}});
  auto r = perguntarAtendimento(servico, programa());
  ASSERT_EQ(j->perguntas.size(), 3u);
  EXPECT_EQ(j->perguntas[0].titulo, "Técnico responsável");
  EXPECT_EQ(j->perguntas[0].padrao, "7");  // the last technician, any case
  const auto& form = j->perguntas[1];
  EXPECT_EQ(form.texto, "Cliente novo: a OS é aberta no CRM com estes dados (o número sai no laudo).");
  EXPECT_EQ(nomes(form), (std::vector<std::string>{"cliente", "telefone", "problema"}));
  EXPECT_EQ(campoDe(form, "cliente").Valor, "");
  auto ps = falso->pedidos("POST", rotaOS);
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0].corpo, R"({"cliente":"Padaria Bom Dia","telefone":"","defeito":"desliga sozinho","tecnico":7})");
  EXPECT_EQ(r.numeroCRM, 1301);
  EXPECT_EQ(r.atendimento.OS, "1301");
  ASSERT_EQ(j->escritas.size(), 1u);
  EXPECT_EQ(j->escritas[0].first, "  OS 1301 aberta no CRM.\r\n");
  EXPECT_EQ(j->escritas[0].second, corVerde);

  // Neither customer nor phone: no order is opened.
  falso->esquecerPedidos();
  j = janela();
  j->respostas = {"3", "nao"};
  j->formularios.push_back({{"cliente", ""}, {"telefone", ""}, {"problema", "não liga"}});
  r = perguntarAtendimento(servico, programa());
  EXPECT_TRUE(posts().empty());
  EXPECT_EQ(r.numeroCRM, 0);
  EXPECT_EQ(r.atendimento.OS, "");
  EXPECT_EQ(r.atendimento.Tecnico, "Carlos");
  EXPECT_TRUE(j->escritas.empty());
}

TEST_F(CRMTeste, OSQueNaoAbreAvisaESegue) {
  falso->responder("GET", rotaOS, {200, R"({"os":[],"tecnicos":[]})"});
  struct Caso {
    RespostaFalsa resposta;
    std::string aviso;
  };
  const Caso casos[] = {
      {{500, "{}"}, "  Não consegui abrir a OS no CRM (CRM respondeu HTTP 500). O diagnóstico segue normal.\r\n"},
      {{200, R"({"numero":0})"},
       "  Não consegui abrir a OS no CRM (CRM não devolveu o número da OS). O diagnóstico segue normal.\r\n"},
  };
  for (const auto& c : casos) {
    falso->responder("POST", rotaOS, c.resposta);
    auto j = janela();
    j->respostas = {"nao"};
    j->formularios.push_back({{"tecnico", "Zé"}, {"cliente", ""}, {"telefone", "2199990000"}, {"problema", ""}});
    auto r = perguntarAtendimento(servico, programa());
    // No technicians listed: the name is typed, with the CRM's hint.
    const auto& form = j->perguntas[0];
    EXPECT_EQ(nomes(form), (std::vector<std::string>{"tecnico", "cliente", "telefone", "problema"}));
    EXPECT_TRUE(campoDe(form, "tecnico").Obrig);
    EXPECT_EQ(campoDe(form, "tecnico").Dica, "cadastre os técnicos no CRM pra escolher da lista");
    ASSERT_EQ(j->escritas.size(), 1u);
    EXPECT_EQ(j->escritas[0].first, c.aviso);
    EXPECT_EQ(j->escritas[0].second, corAmarelo);
    EXPECT_EQ(r.numeroCRM, 0);
    EXPECT_EQ(r.atendimento.OS, "");
    EXPECT_EQ(r.atendimento.Tecnico, "Zé");
    EXPECT_EQ(r.atendimento.Telefone, "2199990000");
  }
}

TEST_F(CRMTeste, OSSemTecnicosNoCRM) {
  json lista = {{"os", json::array({{{"numero", 1284}, {"cliente", "Ana"}, {"tecnico", 4}}})}, {"tecnicos", nullptr}};
  falso->responder("GET", rotaOS, {200, lista.dump()});
  falso->responder("POST", "/api/v1/crm/os/1284/inicio", {500, "{}"});  // ignored
  gravar(pasta / "ultimo-tecnico.txt", "Rafa");
  auto j = janela();
  j->respostas = {"1284", "nao"};
  j->formularios.push_back({{"tecnico", "Rafael"}, {"cliente", "Ana"}});
  auto r = perguntarAtendimento(servico, programa());
  ASSERT_EQ(j->perguntas.size(), 3u);
  const auto& form = j->perguntas[1];
  EXPECT_EQ(nomes(form), (std::vector<std::string>{"tecnico", "cliente", "telefone", "problema"}));
  EXPECT_EQ(campoDe(form, "tecnico").Valor, "Rafa");
  EXPECT_EQ(campoDe(form, "tecnico").Rotulo, "Técnico responsável");
  EXPECT_EQ(r.atendimento.Tecnico, "Rafael");
  EXPECT_EQ(ler(pasta / "ultimo-tecnico.txt"), "Rafael");
  EXPECT_EQ(r.numeroCRM, 1284);
  auto ps = falso->pedidos("POST", "/api/v1/crm/os/1284/inicio");
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0].corpo, R"({"tecnico":0})");
  EXPECT_TRUE(j->saida().empty());
}

// 402, 403, a broken CRM, a time-out and no code at all are the same intake:
// the local form, the OS number typed, nothing said about the CRM.
TEST_F(CRMTeste, SemCRMFormularioLocal) {
  gravar(pasta / "ultimo-tecnico.txt", "João");
  auto tempo = std::make_shared<ClienteGravador>();
  tempo->resposta = std::unexpected(http_detalhe::erroTempo("127.0.0.1", 8000ms));
  struct Caso {
    const char* nome;
    RespostaFalsa resposta;
    ServicoZelk servico;
  };
  std::vector<Caso> casos = {
      {"402", {402, "{}"}, servico},
      {"403", {403, "{}"}, servico},
      {"500", {500, "{}"}, servico},
      {"json ruim", {200, "{os:"}, servico},
      {"sem código", {200, listaCRM()}, ServicoZelk{clienteHTTP(), falso->base(), ""}},
      {"tempo", {200, listaCRM()}, ServicoZelk{tempo, falso->base(), codigo}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    falso->responder("GET", rotaOS, c.resposta);
    falso->responder("POST", rotaOS, {200, R"({"numero":1301})"});
    falso->esquecerPedidos();
    auto j = janela();
    j->respostas = {"nao"};
    j->formularios.push_back({{"tecnico", "João"}, {"cliente", "Ana"}, {"os", "77"}, {"telefone", "2199"}});
    auto r = perguntarAtendimento(c.servico, programa());
    ASSERT_EQ(j->perguntas.size(), 2u);
    const auto& form = j->perguntas[0];
    EXPECT_EQ(form.texto,
              "Só o técnico é obrigatório. O resto, se preencher, sai no laudo e dá nome à pasta do atendimento.");
    EXPECT_EQ(nomes(form), (std::vector<std::string>{"tecnico", "cliente", "os", "telefone", "problema"}));
    EXPECT_EQ(campoDe(form, "tecnico").Dica, "ex.: João");
    EXPECT_EQ(campoDe(form, "tecnico").Valor, "João");
    EXPECT_EQ(campoDe(form, "os").Rotulo, "Número da OS");
    EXPECT_EQ(campoDe(form, "os").Dica, "ex.: 1284");
    EXPECT_EQ(r.numeroCRM, 0);
    EXPECT_EQ(r.atendimento.OS, "77");
    EXPECT_EQ(r.atendimento.Cliente, "Ana");
    EXPECT_TRUE(posts().empty());
    EXPECT_TRUE(j->saida().empty()) << j->saida();
  }
}

TEST_F(CRMTeste, AutoPegaPrimeiraOSEMandaOLaudo) {
  falso->responder("GET", rotaOS, {200, listaCRM()});
  falso->responder("POST", "/api/v1/crm/os/1284/inicio", {200, "{}"});
  falso->responder("POST", "/api/v1/crm/os/1284/laudo", {200, R"({"ok":true})"});
  definirAuto(true);
  auto r = perguntarAtendimento(servico, programa());
  EXPECT_EQ(r.numeroCRM, 1284);
  EXPECT_EQ(r.atendimento.OS, "1284");
  EXPECT_EQ(r.atendimento.Cliente, "Ana Souza");
  EXPECT_EQ(r.atendimento.Telefone, "(21) 98888-1111");
  EXPECT_EQ(r.atendimento.Problema, defeitoLongo);
  EXPECT_EQ(r.atendimento.Tecnico, "Davi");  // the order's technician, not the first listed
  EXPECT_EQ(r.atendimento.PecaLigar, "");
  ASSERT_EQ(falso->pedidos("POST", "/api/v1/crm/os/1284/inicio").size(), 1u);
  EXPECT_EQ(falso->pedidos("POST", "/api/v1/crm/os/1284/inicio")[0].corpo, R"({"tecnico":9})");

  auto arq = pasta / "Laudo 2026-03-07 09h05.html";
  gravar(arq, "<html><body>Laudo ção</body></html>");
  auto e =
      mandarLaudoCRM(servico, r.numeroCRM, textoDoCaminho(arq), fichaDell(), avaliacaoBoa(), r.atendimento.PecaLigar);
  ASSERT_TRUE(e) << e.error().mensagem;
  auto ps = falso->pedidos("POST", "/api/v1/crm/os/1284/laudo");
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0].cabecalho("Authorization"), "Zelk " + codigo);
  EXPECT_EQ(corpoDe(ps[0])["html"], "<html><body>Laudo ção</body></html>");
}

TEST_F(CRMTeste, CorpoDoLaudo) {
  falso->responder("POST", "/api/v1/crm/os/88/laudo", {200, ""});
  auto arq = pasta / "laudo.html";
  gravar(arq, "<p>ok</p>");
  auto e = mandarLaudoCRM(servico, 88, textoDoCaminho(arq), fichaDell(), avaliacaoBoa(), "  fonte queimada  ");
  ASSERT_TRUE(e) << e.error().mensagem;
  auto ps = falso->pedidos("POST", "/api/v1/crm/os/88/laudo");
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0].cabecalho("Content-Type"), "application/json");
  json c = corpoDe(ps[0]);
  std::vector<std::string> chaves;
  for (const auto& [k, v] : c.items()) chaves.push_back(k);
  EXPECT_EQ(chaves, (std::vector<std::string>{"nota", "classe", "resumo", "sugestoes", "html", "equipamento"}));
  EXPECT_EQ(c["nota"], "7,4");
  EXPECT_EQ(c["classe"], "Bom");
  EXPECT_EQ(c["resumo"],
            "Precisou trocar peça pra ligar: fonte queimada. Bom para o dia a dia; o HD deixa o Windows lento.");
  EXPECT_EQ(c["html"], "<p>ok</p>");
  EXPECT_EQ(c["equipamento"], "Dell Inc. Latitude 3420");
  json esperadas = json::array({
      {{"titulo", "Peça trocada pra ligar: fonte queimada"},
       {"motivo", "o computador não ligava com a peça dele; o teste foi feito com a peça da bancada"},
       {"peca", ""},
       {"prioridade", 1}},
      {{"titulo", "Trocar o HD por um SSD"},
       {"motivo", "O HD é o gargalo."},
       {"peca", "SSD SATA 480 GB"},
       {"prioridade", 1}},
      {{"titulo", "Mais memória"}, {"motivo", "8 GB ficam no limite."}, {"peca", "Pente DDR4 8 GB"}, {"prioridade", 3}},
  });
  EXPECT_EQ(c["sugestoes"], esperadas);

  // No swapped part, no suggestions, a whole grade and a computer without model.
  Avaliacao a;
  a.Nota = 10;
  a.Classe = "Ótimo";
  a.Resumo = "Tudo em ordem.";
  Ficha f;
  f.Computador.Fabricante = "Positivo";
  json d = corpoDoLaudo(f, a, "   ", "x");
  EXPECT_EQ(d["nota"], "10");
  EXPECT_EQ(d["resumo"], "Tudo em ordem.");
  EXPECT_EQ(d["sugestoes"], json::array());
  EXPECT_EQ(d["equipamento"], "Positivo");
  // Without a model the order gets the board, as the report shows it.
  f.Placa.Fabricante = "Positivo Informatica SA";
  f.Placa.Modelo = "POS-MIH61CF";
  EXPECT_EQ(corpoDoLaudo(f, a, "", "x")["equipamento"], "Positivo Informatica SA POS-MIH61CF");
}

TEST_F(CRMTeste, LaudoGrandeVaiSemHTML) {
  falso->responder("POST", "/api/v1/crm/os/5/laudo", {200, "{}"});
  auto arq = pasta / "laudo.html";
  for (std::size_t tam : {std::size_t{6291456}, std::size_t{6291457}}) {
    gravar(arq, std::string(tam, 'a'));
    falso->esquecerPedidos();
    auto e = mandarLaudoCRM(servico, 5, textoDoCaminho(arq), fichaDell(), avaliacaoBoa(), "memória");
    ASSERT_TRUE(e) << e.error().mensagem;
    auto ps = falso->pedidos("POST", "/api/v1/crm/os/5/laudo");
    ASSERT_EQ(ps.size(), 1u);
    json c = corpoDe(ps[0]);
    EXPECT_EQ(c.size(), 6u);
    EXPECT_EQ(c["html"].get<std::string>().size(), tam == 6291456 ? tam : 0u) << tam;
    EXPECT_EQ(c["sugestoes"].size(), 3u);
    EXPECT_EQ(c["equipamento"], "Dell Inc. Latitude 3420");
  }
}

TEST_F(CRMTeste, LaudoQueNaoVai) {
  falso->responder("POST", "/api/v1/crm/os/5/laudo", {500, "{}"});
  auto e = mandarLaudoCRM(servico, 5, textoDoCaminho(pasta / "nao-existe.html"), fichaDell(), avaliacaoBoa(), "");
  ASSERT_FALSE(e);
  EXPECT_TRUE(falso->pedidos().empty());  // nothing sent without the page

  auto arq = pasta / "laudo.html";
  gravar(arq, "<p/>");
  e = mandarLaudoCRM(servico, 5, textoDoCaminho(arq), fichaDell(), avaliacaoBoa(), "");
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().mensagem, "CRM respondeu HTTP 500");
  falso->responder("POST", "/api/v1/crm/os/5/laudo", {402, "{}"});
  e = mandarLaudoCRM(servico, 5, textoDoCaminho(arq), fichaDell(), avaliacaoBoa(), "");
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().mensagem, "loja sem CRM");
}

TEST(TecnicoPadrao, Casos) {
  std::vector<TecnicoCRM> t = {{3, "Carlos"}, {7, "Bia"}, {9, "João"}};
  struct Caso {
    int64_t id;
    std::string nome;
    int64_t esperado;
  };
  const Caso casos[] = {
      {7, "Carlos", 7},   // the id wins over the name
      {0, "JOÃO", 9},     // the name, any case
      {42, "bia", 7},     // an id not listed falls back to the name
      {-1, "", 3},        // nothing preferred: the first
      {0, "Ninguém", 3},
  };
  for (const auto& c : casos) EXPECT_EQ(tecnicoPadrao(t, c.id, c.nome), c.esperado) << c.id << " " << c.nome;
  EXPECT_EQ(tecnicoPadrao({}, 7, "Bia"), 0);
}

TEST_F(CRMTeste, UltimoTecnico) {
  EXPECT_EQ(ultimoTecnico(programa()), "");  // no file
  ASSERT_TRUE(guardarUltimoTecnico(programa(), "  Maria José \n"));
  EXPECT_EQ(ler(pasta / "ultimo-tecnico.txt"), "Maria José");
  EXPECT_EQ(ultimoTecnico(programa()), "Maria José");
  // 80 characters (accented, so more bytes) are a name; 81 are not.
  std::string oitenta;
  for (int i = 0; i < 40; ++i) oitenta += "çã";
  gravar(pasta / "ultimo-tecnico.txt", oitenta);
  EXPECT_EQ(ultimoTecnico(programa()), oitenta);
  gravar(pasta / "ultimo-tecnico.txt", oitenta + "x");
  EXPECT_EQ(ultimoTecnico(programa()), "");
  // Bytes that are not UTF-8 (Latin-1 "José", a lone surrogate's encoding) become U+FFFD.
  gravar(pasta / "ultimo-tecnico.txt", "Jos\xe9 \xed\xa0\x80X");
  EXPECT_EQ(ultimoTecnico(programa()), "Jos\uFFFD \uFFFD\uFFFD\uFFFDX");
  // Replaced, not appended; no temporary file left behind.
  ASSERT_TRUE(guardarUltimoTecnico(programa(), "Ana"));
  EXPECT_EQ(ultimoTecnico(programa()), "Ana");
  int arquivos = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(pasta)) ++arquivos;
  EXPECT_EQ(arquivos, 1);
  // A folder that cannot be written is an error, not a crash.
  EXPECT_FALSE(guardarUltimoTecnico(textoDoCaminho(pasta / "nao" / "existe"), "Ana"));
}

TEST(NaoVazios, ApararEDescartar) {
  EXPECT_EQ(naoVazios({" a ", "", "  \t", "b"}), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(naoVazios({}).empty());
  EXPECT_EQ(dicaDaOS("  ", " "), "");
  EXPECT_EQ(dicaDaOS("Notebook", ""), "Notebook");
  EXPECT_EQ(dicaDaOS(std::string(90, 'x'), ""), std::string(90, 'x'));  // exactly 90 is not cut
}

TEST_F(CRMTeste, PecaLigar) {
  digitar({"1"});
  EXPECT_EQ(perguntarPecaLigar(), "");
  std::string s = con->saida();
  EXPECT_NE(s.find("Antes do teste"), std::string::npos);
  EXPECT_NE(s.find("  Precisou trocar alguma peça pra este computador ligar e fazer o teste?"), std::string::npos);
  EXPECT_NE(s.find("  1 = Não, ligou com as peças dele\r\n"), std::string::npos);
  EXPECT_NE(s.find("  2 = Sim, troquei peça pra ligar (sai em destaque no laudo e no orçamento da OS)\r\n"),
            std::string::npos);
  EXPECT_EQ(s.find("PEÇA TROCADA"), std::string::npos);

  auto j = janela();
  j->respostas = {"sim"};
  j->formularios.push_back({{"peca", "  memória com defeito, coloquei uma de 8 GB "}});
  EXPECT_EQ(perguntarPecaLigar(), "memória com defeito, coloquei uma de 8 GB");
  ASSERT_EQ(j->perguntas.size(), 2u);
  const auto& f = j->perguntas[1];
  EXPECT_EQ(f.titulo, "Peça trocada pra ligar");
  EXPECT_EQ(f.texto, "O diagnóstico vai ser feito com a peça que você colocou. Isso sai em destaque no laudo.");
  EXPECT_EQ(f.botao, "Começar o diagnóstico");
  ASSERT_EQ(f.campos.size(), 1u);
  EXPECT_EQ(f.campos[0].Nome, "peca");
  EXPECT_EQ(f.campos[0].Tipo, "area");
  EXPECT_TRUE(f.campos[0].Largo);
  EXPECT_TRUE(f.campos[0].Obrig);

  // Any other answer from the page is "no".
  j = janela();
  j->respostas = {"talvez"};
  EXPECT_EQ(perguntarPecaLigar(), "");
  EXPECT_EQ(j->perguntas.size(), 1u);

  definirJanela(nullptr);
  definirAuto(true);
  EXPECT_EQ(perguntarPecaLigar(), "");
}
