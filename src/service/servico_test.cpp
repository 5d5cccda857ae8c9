// The service conventions against the fake maker service, with the real
// HTTP client of this build (WinHTTP under Wine, libcurl on the host).
#include "service/servico.h"

#include <gtest/gtest.h>

#include <atomic>

#include "service/teste/servico_falso.h"

using namespace std::chrono_literals;

namespace {

// Runs chamarServico and its helpers against a scripted loopback server and checks both ends: the
// result the caller gets and the requests the server recorded. The fixture starts a fresh server
// for each test and points servico at it with an access code, so scripts and records do not leak
// from one test to the next. A test scripts a route, makes the call, then reads falso->pedidos().
// Where an address must be refused before the network, ClienteContador stands in for the real
// client and its count is the evidence.
class ServicoTeste : public ::testing::Test {
 protected:
  std::unique_ptr<ServicoFalso> falso;
  ServicoZelk servico;
  // Kept as a member so that tests can search error messages for it as well as compare the
  // Authorization header.
  const std::string segredo = "Zk-51a2-segredo";

  void SetUp() override {
    auto f = ServicoFalso::iniciar();
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null falso.
    ASSERT_TRUE(f) << f.error().mensagem;
    falso = std::move(*f);
    servico = {clienteHTTP(), falso->base(), segredo};
  }
};

// Counts requests and answers none: proves a call never reached the network.
class ClienteContador : public ClienteHTTP {
 public:
  std::atomic<int> pedidos{0};
  Resultado<RespostaHTTP> pedir(const PedidoHTTP&) override {
    ++pedidos;
    // The 200 makes a call that does get through succeed, so allowed and refused calls differ in
    // their result as well as in the count.
    return RespostaHTTP{200, "{}", false};
  }
};

// A call that carries the access code, with the CRM limits; tests change single fields of the
// returned copy.
ChamadaServico crm(std::string metodo = "GET", std::optional<std::string> corpo = std::nullopt) {
  ChamadaServico c;
  c.metodo = std::move(metodo);
  c.caminho = "/api/v1/crm/os";
  c.corpoJSON = std::move(corpo);
  c.limite = limitesServico::crm;
  c.teto = limitesServico::tetoCRM;
  c.comCodigo = true;
  return c;
}

}  // namespace

TEST_F(ServicoTeste, CabecalhosDeCadaPedido) {
  falso->responder("GET", "/api/v1/modelo", {200, R"({"achou":false})"});
  falso->responder("POST", "/api/v1/crm/os", {201, R"({"numero":1284})"});

  // Trailing slashes of the base address are not doubled into the path.
  ServicoZelk comBarras = servico;
  // The base now ends in "///" and the path starts with "/". The server must still see exactly
  // "/api/v1/modelo", checked below in ps[0].
  comBarras.base += "///";
  ChamadaServico m;
  m.caminho = "/api/v1/modelo";
  auto r = chamarServico(comBarras, m);
  ASSERT_TRUE(r) << r.error().mensagem;
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->corpo, R"({"achou":false})");

  r = chamarServico(servico, crm("POST", R"({"cliente":"Ana"})"));
  ASSERT_TRUE(r) << r.error().mensagem;
  EXPECT_EQ(r->status, 201);

  // The two calls ran one after the other, so index 0 is the model request and index 1 the CRM
  // one.
  auto ps = falso->pedidos();
  ASSERT_EQ(ps.size(), 2u);
  EXPECT_EQ(ps[0].caminho, "/api/v1/modelo");
  EXPECT_EQ(ps[0].cabecalho("User-Agent"), "Zelk Raraduzida/1.6.0");
  EXPECT_EQ(ps[0].cabecalho("Authorization"), "");  // the model base carries no credential
  EXPECT_EQ(ps[0].cabecalho("Content-Type"), "");
  EXPECT_EQ(ps[1].metodo, "POST");
  EXPECT_EQ(ps[1].cabecalho("User-Agent"), "Zelk Raraduzida/1.6.0");
  EXPECT_EQ(ps[1].cabecalho("Authorization"), "Zelk " + segredo);
  EXPECT_EQ(ps[1].cabecalho("Content-Type"), "application/json");
  EXPECT_EQ(ps[1].corpo, R"({"cliente":"Ana"})");
}

TEST_F(ServicoTeste, LojaSemCRM) {
  // No code: no request at all.
  ServicoZelk semCodigo = servico;
  semCodigo.codigo.clear();
  auto r = chamarServico(semCodigo, crm());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensagem, "loja sem CRM");
  EXPECT_TRUE(falso->pedidos().empty());

  // 402 and 403 mean the same; other statuses go back to the caller.
  falso->enfileirar("GET", "/api/v1/crm/os", {402, "{}"});
  falso->enfileirar("GET", "/api/v1/crm/os", {403, "{}"});
  falso->enfileirar("GET", "/api/v1/crm/os", {500, "{}"});
  for (int i = 0; i < 2; ++i) {
    r = chamarServico(servico, crm());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem, "loja sem CRM");
  }
  r = chamarServico(servico, crm());
  ASSERT_TRUE(r) << r.error().mensagem;
  EXPECT_EQ(r->status, 500);
  // Three is one request for each queued reply; the call without a code added none.
  EXPECT_EQ(falso->pedidos("GET", "/api/v1/crm/os").size(), 3u);

  // Without the code a 403 is just a status.
  falso->responder("GET", "/api/v1/programa/atualizacao", {403, "{}"});
  ChamadaServico a;
  a.caminho = "/api/v1/programa/atualizacao";
  // servico still holds a code here, but comCodigo is false in this call, so 403 is not turned
  // into an error.
  r = chamarServico(servico, a);
  ASSERT_TRUE(r) << r.error().mensagem;
  EXPECT_EQ(r->status, 403);
}

TEST_F(ServicoTeste, CodigoSoPorHTTPSOuLoopback) {
  struct Caso {
    const char* url;
    bool pode;
  };
  const Caso casos[] = {
      {"https://servico.zelk.invalid/doze-divarizudu", true},
      {"HTTPS://servico.exemplo", true},
      {"http://127.0.0.1:8080/x", true},
      {"http://127.4.5.6/x", true},
      {"http://[::1]:9/x", true},
      {"http://servico.zelk.invalid/doze-divarizudu", false},
      {"http://localhost:8080/", false},
      {"http://127.0.0.1.nip.exemplo/", false},
      {"http://10.0.0.1/", false},
      {"http://0177.0.0.1/", false},
      {"ftp://127.0.0.1/", false},
  };
  for (const auto& c : casos) EXPECT_EQ(podeLevarCodigo(c.url), c.pode) << c.url;

  auto contador = std::make_shared<ClienteContador>();
  ServicoZelk claro{contador, "http://servico.zelk.invalid/doze-divarizudu", segredo};
  auto r = chamarServico(claro, crm());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensagem.find(segredo), std::string::npos);
  EXPECT_EQ(contador->pedidos.load(), 0);
  // Without the code plain HTTP is allowed (the caller chose the address).
  ChamadaServico m;
  m.caminho = "/api/v1/modelo";
  EXPECT_TRUE(chamarServico(claro, m));
  EXPECT_EQ(contador->pedidos.load(), 1);
  // An empty base address asks nothing.
  ServicoZelk vazio{contador, "", segredo};
  // The count stays at 1 from the call before, so the refusal came before the client was used.
  EXPECT_FALSE(chamarServico(vazio, m));
  EXPECT_EQ(contador->pedidos.load(), 1);
}

TEST_F(ServicoTeste, LimitesDoChamador) {
  // The body is 20000 blanks plus "{}", 20002 bytes, against a cap of 16384. The reply must come
  // back as a success cut to exactly the cap, with cortada set.
  falso->responder("POST", "/api/v1/desempenho", {200, std::string(20000, ' ') + "{}"});
  ChamadaServico d;
  d.metodo = "POST";
  d.caminho = "/api/v1/desempenho";
  d.corpoJSON = "{}";
  d.limite = limitesServico::desempenho;
  d.teto = limitesServico::tetoDesempenho;
  d.comCodigo = true;
  auto r = chamarServico(servico, d);
  ASSERT_TRUE(r) << r.error().mensagem;
  EXPECT_EQ(r->corpo.size(), 16384u);
  EXPECT_TRUE(r->cortada);

  // A slow service runs into the caller's time limit; the error names the host, never the code.
  falso->responder("GET", "/api/v1/crm/os", {200, "{}", 3s});
  // The 3 s delay is shorter than the 8 s limit that crm() sets, so a time-out can come only from
  // the 300 ms set here.
  auto c = crm();
  c.limite = 300ms;
  r = chamarServico(servico, c);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensagem, "127.0.0.1 não respondeu em 300 ms");
  EXPECT_EQ(r.error().mensagem.find(segredo), std::string::npos);

  // An unscripted route is a 404 reply.
  ChamadaServico x;
  x.caminho = "/api/v1/nada";
  r = chamarServico(servico, x);
  ASSERT_TRUE(r) << r.error().mensagem;
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(r->corpo, ServicoFalso::semRota);
}

TEST(ErrHTTP, FrasesPadrao) {
  EXPECT_EQ(errHTTP(500).mensagem, "resposta Internal Server Error");
  EXPECT_EQ(errHTTP(404).mensagem, "resposta Not Found");
  EXPECT_EQ(errHTTP(429).mensagem, "resposta Too Many Requests");
  EXPECT_EQ(errHTTP(503).mensagem, "resposta Service Unavailable");
  EXPECT_EQ(fraseHTTP(402), "Payment Required");
  EXPECT_EQ(fraseHTTP(299), "");
  // 299 has no standard phrase, so the message falls back to the number.
  EXPECT_EQ(errHTTP(299).mensagem, "resposta HTTP 299");
  EXPECT_EQ(agenteDoPrograma(), "Zelk Raraduzida/1.6.0");
  EXPECT_EQ(enderecoDoServico("https://h.exemplo/doze-divarizudu//", "/api/v1/crm/os"),
            "https://h.exemplo/doze-divarizudu/api/v1/crm/os");
}
