// The HTTP client of this build (libcurl on the host, WinHTTP under Wine)
// against the program's own loopback server.
#include "platform/http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "base/servidor_http.h"

using namespace std::chrono_literals;

namespace {

class ClienteHTTPTeste : public ::testing::Test {
 protected:
  std::mutex mu;
  std::vector<PedidoLocal> vistos;
  std::atomic<bool> respondeuTarde{false};
  std::unique_ptr<ServidorHTTP> srv;
  std::shared_ptr<ClienteHTTP> cliente = clienteHTTP();

  void SetUp() override {
    auto s = ServidorHTTP::iniciar([this](const PedidoLocal& p, const RetornoLocal& r) {
      {
        std::lock_guard t(mu);
        vistos.push_back(p);
      }
      RespostaLocal x;
      if (p.caminho == "eco") {
        x.tipo = "text/plain";
        x.corpo = p.metodo + "|" + p.cabecalho("user-agent") + "|" + p.cabecalho("x-um") + "|" +
                  p.cabecalho("content-type") + "|" + p.corpo;
      } else if (p.caminho.starts_with("status/")) {
        x.status = std::stoi(p.caminho.substr(7));
        x.corpo = "{\"erro\":\"x\"}";
      } else if (p.caminho == "grande") {
        x.corpo = std::string(200000, 'g');
      } else if (p.caminho == "mil") {
        x.corpo = std::string(1000, 'm');
      } else if (p.caminho == "demora") {
        // Answers only long after any client's limit in these tests.
        r.prazo(30s, [this, r] {
          respondeuTarde = true;
          r.enviar(RespostaLocal{});
        });
        return;
      } else if (p.caminho == "vai") {
        x.status = 302;
        x.cabecalhos = {{"Location", "/" + srv->token() + "/destino"}};
      } else if (p.caminho == "destino") {
        x.corpo = "chegou";
      } else {
        x.status = 404;
      }
      r.enviar(std::move(x));
    });
    ASSERT_TRUE(s) << s.error().mensagem;
    srv = std::move(*s);
  }

  std::string url(const std::string& c) { return srv->endereco() + c; }
  std::size_t quantos() {
    std::lock_guard t(mu);
    return vistos.size();
  }
};

}  // namespace

TEST_F(ClienteHTTPTeste, MandaERecebe) {
  PedidoHTTP p;
  p.metodo = "POST";
  p.url = url("eco");
  p.cabecalhos = {{"User-Agent", "Agente/1.0"}, {"X-Um", "um valor"}, {"Content-Type", "application/json"}};
  p.corpo = "{\"a\":1}";
  auto r = cliente->pedir(p);
  ASSERT_TRUE(r) << r.error().mensagem;
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->corpo, "POST|Agente/1.0|um valor|application/json|{\"a\":1}");
  EXPECT_FALSE(r->cortada);

  // A GET carries no body.
  PedidoHTTP g;
  g.url = url("eco");
  r = cliente->pedir(g);
  ASSERT_TRUE(r) << r.error().mensagem;
  EXPECT_TRUE(r->corpo.starts_with("GET|"));
  EXPECT_TRUE(r->corpo.ends_with("||"));

  // Any status is a reply, not an error.
  for (int st : {201, 204, 402, 403, 404, 500, 503}) {
    PedidoHTTP e;
    e.url = url("status/" + std::to_string(st));
    auto x = cliente->pedir(e);
    ASSERT_TRUE(x) << st << ": " << x.error().mensagem;
    EXPECT_EQ(x->status, st);
  }
}

TEST_F(ClienteHTTPTeste, CorpoLidoAteOTeto) {
  PedidoHTTP p;
  p.url = url("grande");
  p.teto = 100;
  auto r = cliente->pedir(p);
  ASSERT_TRUE(r) << r.error().mensagem;
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->corpo, std::string(100, 'g'));
  EXPECT_TRUE(r->cortada);

  // Exactly the cap is a whole reply.
  p.url = url("mil");
  p.teto = 1000;
  r = cliente->pedir(p);
  ASSERT_TRUE(r) << r.error().mensagem;
  EXPECT_EQ(r->corpo.size(), 1000u);
  EXPECT_FALSE(r->cortada);

  // Streamed to a receiver: the same cap, nothing kept in the reply.
  std::string recebido;
  p.url = url("grande");
  p.teto = 150000;
  p.receber = [&](std::string_view s) {
    recebido += s;
    return true;
  };
  r = cliente->pedir(p);
  ASSERT_TRUE(r) << r.error().mensagem;
  EXPECT_EQ(recebido, std::string(150000, 'g'));
  EXPECT_TRUE(r->corpo.empty());
  EXPECT_TRUE(r->cortada);

  // A receiver that stops the transfer fails the request.
  p.receber = [](std::string_view) { return false; };
  r = cliente->pedir(p);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensagem, "a leitura da resposta foi interrompida");
}

TEST_F(ClienteHTTPTeste, TempoEsgotadoEConexaoRecusada) {
  PedidoHTTP p;
  p.url = url("demora");
  p.limite = 300ms;
  auto r = cliente->pedir(p);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensagem, "127.0.0.1 não respondeu em 300 ms");
  // The client gave up by itself, it did not wait for the late answer.
  EXPECT_FALSE(respondeuTarde.load());

  // Nothing listens on the port of a stopped server.
  auto outro = ServidorHTTP::iniciar(tratadorImediato([](const PedidoLocal&) { return RespostaLocal{}; }));
  ASSERT_TRUE(outro);
  std::string morto = (*outro)->endereco();
  (*outro)->parar();
  p.url = morto;
  p.limite = 5s;
  r = cliente->pedir(p);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensagem, "não consegui conectar em 127.0.0.1 (confira a internet)");
}

TEST_F(ClienteHTTPTeste, PedidoInvalidoNemSai) {
  std::vector<PedidoHTTP> ruins(5);
  ruins[0].url = url("eco");
  ruins[0].cabecalhos = {{"X-Um", "a\r\nX-Injetado: 1"}};
  ruins[1].url = url("eco");
  ruins[1].cabecalhos = {{"X Um", "a"}};
  ruins[2].url = url("eco");
  ruins[2].metodo = "GET /x";
  ruins[3].url = "ftp://127.0.0.1/x";
  ruins[4].url = "http://eu@127.0.0.1:" + std::to_string(srv->porta()) + "/";
  for (const auto& p : ruins) {
    auto r = cliente->pedir(p);
    EXPECT_FALSE(r) << p.url;
  }
  EXPECT_EQ(quantos(), 0u);
}

TEST_F(ClienteHTTPTeste, RedirecionamentoSoSemCredencial) {
  PedidoHTTP p;
  p.url = url("vai");
  auto r = cliente->pedir(p);
  ASSERT_TRUE(r) << r.error().mensagem;
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->corpo, "chegou");
  EXPECT_EQ(quantos(), 2u);

  // With a credential the caller sees the redirect and nothing follows it.
  p.cabecalhos = {{"Authorization", "Zelk segredo"}};
  r = cliente->pedir(p);
  ASSERT_TRUE(r) << r.error().mensagem;
  EXPECT_EQ(r->status, 302);
  EXPECT_EQ(quantos(), 3u);
}

TEST(PartirURL, Casos) {
  using http_detalhe::partirURL;
  auto a = partirURL("HTTPS://Servico.Exemplo:8443/doze/api?x=1#frag");
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->seguro);
  EXPECT_EQ(a->host, "Servico.Exemplo");
  EXPECT_EQ(a->porta, 8443);
  EXPECT_EQ(a->caminho, "/doze/api?x=1");
  auto b = partirURL("http://[::1]/");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->host, "::1");
  EXPECT_EQ(b->porta, 80);
  auto c = partirURL("https://h.exemplo?q");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->porta, 443);
  EXPECT_EQ(c->caminho, "/?q");
  for (const char* ruim : {"", "h.exemplo/x", "http://", "http://h:0/", "http://h:99999/", "http://h:8a/",
                           "http://a b/", "http://h/\r\n", "javascript:alert(1)", "http://u:p@h/"})
    EXPECT_FALSE(partirURL(ruim)) << ruim;
}
