// A maker service that misbehaves: stalls, drops the connection, sends far
// too much or never finishes, answers bodies that are not what they claim.
// Every call must come back with an error value (or a cut reply) within its
// time limit; the limits here are short so the stalls stay short.
#include <gtest/gtest.h>

#include <thread>

#include <nlohmann/json.hpp>

#include "shop/crm.h"
#include "service/teste/servico_falso.h"
#include "service/servico.h"

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

namespace {

const std::string rota = "/api/v1/crm/os";
const std::string lista = R"({"os":[{"numero":1284,"cliente":"Ana"}],"tecnicos":[]})";

RespostaFalsa mal(Desvio d, std::string corpo = lista, std::size_t tamanho = 0) {
  RespostaFalsa r{200, std::move(corpo)};
  r.desvio = d;
  r.tamanho = tamanho;
  return r;
}

class ServicoHostil : public ::testing::Test {
 protected:
  std::unique_ptr<ServicoFalso> falso;
  ServicoZelk servico;

  void SetUp() override {
    auto f = ServicoFalso::iniciar();
    ASSERT_TRUE(f) << f.error().mensagem;
    falso = std::move(*f);
    servico = {clienteHTTP(), falso->base(), "Zk-51a2-segredo"};
  }

  ChamadaServico chamada(std::chrono::milliseconds limite) const {
    ChamadaServico c;
    c.caminho = rota;
    c.limite = limite;
    c.teto = limitesServico::tetoCRM;
    c.comCodigo = true;
    return c;
  }

  // The client let go of every connection (a stalled reply holds its own
  // until then). Polled: the fake sees the close a moment after the call.
  bool soltouTudo() const {
    for (int i = 0; i < 200 && falso->conexoesAbertas() > 0; ++i) std::this_thread::sleep_for(25ms);
    return falso->conexoesAbertas() == 0;
  }
};

}  // namespace

TEST_F(ServicoHostil, ParadoOuPingandoAcabaNoLimiteDeTempo) {
  RespostaFalsa pingando = mal(Desvio::semFim, R"({"os":[)");
  pingando.intervalo = 20ms;  // bytes keep coming, the whole exchange still has its limit
  const std::pair<const char*, RespostaFalsa> casos[] = {
      {"sem cabeçalho", mal(Desvio::calarAntes)},
      {"meio corpo e silêncio", mal(Desvio::calarNoMeio)},
      {"corpo que nunca acaba", pingando},
  };
  for (const auto& [nome, r] : casos) {
    SCOPED_TRACE(nome);
    falso->responder("GET", rota, r);
    auto res = chamarServico(servico, chamada(300ms));
    ASSERT_FALSE(res) << res->corpo.size();
    EXPECT_EQ(res.error().mensagem, "127.0.0.1 não respondeu em 300 ms");
    // The CRM reader passes it on as it is.
    json j;
    auto e = pedirCRM(servico, "GET", rota, nullptr, &j, 300ms);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().mensagem, "127.0.0.1 não respondeu em 300 ms");
    EXPECT_TRUE(soltouTudo());
  }
  EXPECT_EQ(falso->pedidos("GET", rota).size(), 6u);
}

TEST_F(ServicoHostil, ConexaoCortadaEErroDeTransporte) {
  const std::pair<const char*, RespostaFalsa> casos[] = {
      {"fechada sem resposta", mal(Desvio::fecharJa)},
      {"fechada no meio do corpo", mal(Desvio::fecharNoMeio)},
      {"Content-Length maior que o corpo", mal(Desvio::tamanhoErrado, lista, lista.size() + 100)},
  };
  for (const auto& [nome, r] : casos) {
    SCOPED_TRACE(nome);
    falso->responder("GET", rota, r);
    auto res = chamarServico(servico, chamada(5s));
    ASSERT_FALSE(res) << res->corpo;
    EXPECT_TRUE(res.error().mensagem.starts_with("falha na conexão com 127.0.0.1 (")) << res.error().mensagem;
    EXPECT_EQ(res.error().mensagem.find("Zk-51a2"), std::string::npos);
    // Never a half list taken for the CRM's answer.
    InicioCRM i = inicioCRM(servico);
    EXPECT_FALSE(i.Ok);
    EXPECT_TRUE(i.OS.empty());
  }
}

TEST_F(ServicoHostil, CorpoEnormeParaNoTetoDoChamador) {
  // Far more than the CRM's 1 MiB, sent as it is made: with a length and in chunks.
  for (bool emPedacos : {false, true}) {
    SCOPED_TRACE(emPedacos ? "em pedaços" : "com Content-Length");
    RespostaFalsa r = mal(Desvio::enorme, R"({"os":[{"numero":1},)", 64u << 20);
    r.emPedacos = emPedacos;
    falso->responder("GET", rota, r);
    auto res = chamarServico(servico, chamada(20s));
    ASSERT_TRUE(res) << res.error().mensagem;
    EXPECT_EQ(res->status, 200);
    EXPECT_TRUE(res->cortada);
    EXPECT_EQ(res->corpo.size(), limitesServico::tetoCRM);
    json j;
    auto e = pedirCRM(servico, "GET", rota, nullptr, &j);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().mensagem, "a resposta do CRM passou de 1 MiB");
    EXPECT_TRUE(soltouTudo());
  }
  // Exactly the cap is not cut.
  falso->responder("GET", rota, mal(Desvio::enorme, " ", limitesServico::tetoCRM));
  auto res = chamarServico(servico, chamada(20s));
  ASSERT_TRUE(res) << res.error().mensagem;
  EXPECT_FALSE(res->cortada);
  EXPECT_EQ(res->corpo.size(), limitesServico::tetoCRM);
}

TEST_F(ServicoHostil, CorpoMalformadoEStatusDeErro) {
  struct Caso {
    const char* nome;
    RespostaFalsa r;
    std::string erro;
  };
  const Caso casos[] = {
      {"página de erro em HTML", {200, "<html><body>Erro</body></html>", {}, "text/html"},
       "JSON inválido na linha 1, coluna 1"},
      {"JSON cortado", {200, R"({"os":[{"numero":1284,"cli)"}, "JSON incompleto: o texto acaba no meio"},
      {"Content-Length menor que o corpo", mal(Desvio::tamanhoErrado, lista, 10),
       "JSON incompleto: o texto acaba no meio"},
      {"aninhado demais", {200, ServicoFalso::jsonAninhado(200000)}, "JSON com níveis demais (mais de 512)"},
      {"lista em vez de objeto", {200, "[1,2,3]"}, "a resposta do CRM não é um objeto JSON"},
      {"corpo vazio", {200, ""}, "texto vazio, sem JSON"},
      {"500 com corpo", {500, R"({"erro":"banco fora do ar"})"}, "CRM respondeu HTTP 500"},
      {"500 sem corpo", {500, "", {}, ""}, "CRM respondeu HTTP 500"},
      {"503 com HTML", {503, "<h1>manutenção</h1>", {}, "text/html"}, "CRM respondeu HTTP 503"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    falso->responder("GET", rota, c.r);
    json j = "intocado";
    auto e = pedirCRM(servico, "GET", rota, nullptr, &j);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().mensagem, c.erro);
    EXPECT_EQ(j, "intocado");
    EXPECT_FALSE(inicioCRM(servico).Ok);
  }
}

TEST_F(ServicoHostil, TiposErradosNaoViramDados) {
  // Lists that are not lists and records with the wrong types are skipped.
  falso->responder("GET", rota, {200, R"({"os":"muitas","tecnicos":{"id":3,"nome":"Carlos"}})"});
  InicioCRM i = inicioCRM(servico);
  EXPECT_TRUE(i.Ok);
  EXPECT_TRUE(i.OS.empty());
  EXPECT_TRUE(i.Tecnicos.empty());

  falso->responder("GET", rota,
                   {200, R"({"os":[7,null,{"numero":"1284","cliente":5,"tecnico":"9"},{"numero":1290}],)"
                         R"("tecnicos":[{"id":1.5,"nome":["x"]},{"id":3,"nome":"Carlos"}]})"});
  i = inicioCRM(servico);
  EXPECT_TRUE(i.Ok);
  ASSERT_EQ(i.OS.size(), 2u);
  EXPECT_EQ(i.OS[0].Numero, 0);
  EXPECT_EQ(i.OS[0].Cliente, "");
  EXPECT_EQ(i.OS[0].Tecnico, 0);
  EXPECT_EQ(i.OS[1].Numero, 1290);
  ASSERT_EQ(i.Tecnicos.size(), 2u);
  EXPECT_EQ(i.Tecnicos[0].ID, 0);
  EXPECT_EQ(i.Tecnicos[1].Nome, "Carlos");

  // A new order whose number is not a positive whole number is no order.
  for (const char* corpo : {R"({"numero":"1284"})", R"({"numero":12.5})", R"({"numero":-3})", R"({"numero":1e300})",
                            R"({"numero":null})"}) {
    SCOPED_TRACE(corpo);
    falso->responder("POST", rota, {200, corpo});
    auto n = criarOSnoCRM(servico, 3, "Ana", "", "");
    ASSERT_FALSE(n);
    EXPECT_EQ(n.error().mensagem, "CRM não devolveu o número da OS");
  }
}
