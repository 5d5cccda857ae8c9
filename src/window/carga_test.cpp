// The window server under a crowd: hundreds of parked polls, hostile and
// broken requests, slow headers and dropped connections, all at once, while
// a client that does what the page does must keep working; afterwards the
// process holds no more connections and not much more memory than before.
#include "window/janela_ui.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/teste/conexao_crua.h"
#include "platform/http.h"

using nlohmann::json;
using namespace std::chrono_literals;
using namespace std::string_literals;
using Relogio = std::chrono::steady_clock;

namespace {


struct JanelaCarga {
  std::shared_ptr<janelaUI> j;
  std::shared_ptr<ClienteHTTP> http = clienteHTTP();
  std::atomic<int> saidas{0}, notas{0};

  explicit JanelaCarga(std::chrono::milliseconds esperaEstado = 20s) {
    ConfigJanela c;
    c.passoSensores = 1h;
    c.passoVigia = 1h;
    c.esperaEstado = esperaEstado;
    c.site = "zelk.invalid";
    c.terminarProcesso = [this](int) { ++saidas; };
    auto r = janelaUI::iniciarJanela(c);
    if (!r) throw std::runtime_error(r.error().mensagem);
    j = *r;
    j->instalarAnotar([this](const std::string&) {
      ++notas;
      return true;
    });
  }

  std::string host() const { return "127.0.0.1:" + std::to_string(j->porta()); }
  std::string alvo(const std::string& caminho) const { return "/" + j->token() + "/" + caminho; }
  int64_t versao() { return json::parse(j->estadoJSON())["v"].get<int64_t>(); }

  std::string pedido(const std::string& metodo, const std::string& caminho, const std::string& corpo = "",
                     const std::string& extra = "") const {
    std::string h = metodo + " " + alvo(caminho) + " HTTP/1.1\r\nHost: " + host() + "\r\n" + extra;
    if (metodo == "POST") {
      // As the program's pages post, unless the case says otherwise.
      if (extra.find("Content-Type:") == std::string::npos) h += "Content-Type: application/json\r\n";
      h += "Content-Length: " + std::to_string(corpo.size()) + "\r\n";
    }
    return h + "\r\n" + corpo;
  }

  Resultado<RespostaHTTP> pedir(const std::string& metodo, const std::string& caminho,
                                std::optional<std::string> corpo = {}) {
    PedidoHTTP p;
    p.metodo = metodo;
    p.url = j->endereco() + caminho;
    p.corpo = std::move(corpo);
    if (p.corpo) p.cabecalhos = {{"Content-Type", "application/json"}};
    p.limite = 10s;
    return http->pedir(p);
  }

  // What the page does: load, fetch the state, long poll with v until the
  // question shows, answer it. Empty when all went right, else what failed.
  std::string pagina(const std::string& valor) {
    auto pg = pedir("GET", "");
    if (!pg || pg->status != 200 || pg->corpo.find("<title>Zelk Raraduzida</title>") == std::string::npos)
      return "página: " + (pg ? std::to_string(pg->status) : pg.error().mensagem);
    PerguntaUI p;
    p.tipo = "texto";
    p.titulo = "Carga";
    auto resposta = std::async(std::launch::async, [&] { return j->perguntarBruto(p); });
    std::string erro;
    int64_t v = -1, id = 0;
    for (int i = 0; i < 20 && id == 0 && erro.empty(); ++i) {
      auto r = pedir("GET", "estado?v=" + std::to_string(v));
      if (!r || r->status != 200) {
        erro = "estado: " + (r ? std::to_string(r->status) : r.error().mensagem);
        break;
      }
      json e = json::parse(r->corpo, nullptr, false);
      if (e.is_discarded()) erro = "estado sem JSON";
      else if (!e["pergunta"].is_null()) id = e["pergunta"]["id"].get<int64_t>();
      else v = e["v"].get<int64_t>();
    }
    if (erro.empty() && id == 0) erro = "a pergunta não apareceu";
    if (erro.empty()) {
      auto r = pedir("POST", "responder", json{{"id", id}, {"valor", valor}}.dump());
      if (!r || r->status != 204) erro = "responder: " + (r ? std::to_string(r->status) : r.error().mensagem);
    }
    if (!erro.empty()) {
      // Release the asker so a failure does not hang the test.
      for (int i = 0; i < 200; ++i) {
        json e = json::parse(j->estadoJSON());
        if (e["pergunta"].is_object()) {
          PedidoLocal pl;
          pl.metodo = "POST";
          pl.caminho = "responder";
          pl.corpo = json{{"id", e["pergunta"]["id"]}, {"valor", ""}}.dump();
          j->atender(pl);
          break;
        }
        std::this_thread::sleep_for(10ms);
      }
    }
    if (resposta.wait_for(10s) != std::future_status::ready) return erro.empty() ? "a resposta não chegou" : erro;
    std::string veio = resposta.get();
    if (erro.empty() && veio != json(valor).dump()) erro = "resposta errada: " + veio;
    return erro;
  }
};

std::vector<CasoCru> casosHostis(const JanelaCarga& w) {
  const std::string h = w.host();
  const std::string t = w.j->token();
  const std::string fechar = json{{"acao", "fechar"}, {"texto", std::string(20000, 'x')}}.dump();
  const std::string anotar = json{{"acao", "anotar"}, {"texto", std::string(70000, 'n')}}.dump();
  const std::string resposta = json{{"id", 1}, {"valor", std::string(65536, 'r')}}.dump();
  std::string pedacos;
  for (int i = 0; i < 12; ++i) pedacos += "2000\r\n" + std::string(8192, 'c') + "\r\n";
  return {
      {"linha sem sentido", "lixo\r\n\r\n", {400}, true},
      {"cabeçalho sem dois pontos", "GET " + w.alvo("") + " HTTP/1.1\r\nHost: " + h + "\r\nsem dois pontos\r\n\r\n",
       {400}, true},
      {"nome de cabeçalho com espaço", "GET " + w.alvo("") + " HTTP/1.1\r\nHost: " + h + "\r\nX A: b\r\n\r\n", {400},
       true},
      {"byte nulo na linha", "GET /\0x HTTP/1.1\r\nHost: "s + h + "\r\n\r\n", {400}, true},
      {"alvo com espaços", "GET " + w.alvo("a b") + " HTTP/1.1\r\nHost: " + h + "\r\n\r\n", {400}, true},
      {"linha de pedido gigante", "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\nHost: " + h + "\r\n\r\n", {431},
       true},
      {"cabeçalho gigante", "GET " + w.alvo("") + " HTTP/1.1\r\nHost: " + h + "\r\nX-Lixo: " + std::string(20000, 'a') +
           "\r\n\r\n",
       {431}, true},
      {"cabeçalhos demais", [&] {
         std::string s = "GET " + w.alvo("") + " HTTP/1.1\r\nHost: " + h + "\r\n";
         for (int i = 0; i < 3000; ++i) s += "X-" + std::to_string(i) + ": v\r\n";
         return s + "\r\n";
       }(),
       {431}, true},
      {"Host de outra porta", "GET " + w.alvo("estado?v=-1") + " HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n", {403}, true},
      {"Host por nome", "GET " + w.alvo("estado?v=-1") + " HTTP/1.1\r\nHost: localhost:" + std::to_string(w.j->porta()) +
           "\r\n\r\n",
       {403}, true},
      {"sem Host", "GET " + w.alvo("estado?v=-1") + " HTTP/1.1\r\n\r\n", {403}, true},
      {"sem token", "GET /estado?v=-1 HTTP/1.1\r\nHost: " + h + "\r\n\r\n", {404}, true},
      {"token errado", "GET /" + std::string(24, '0') + "/estado HTTP/1.1\r\nHost: " + h + "\r\n\r\n", {404}, true},
      {"token sem barra", "GET /" + t + " HTTP/1.1\r\nHost: " + h + "\r\n\r\n", {404}, true},
      {"token em maiúsculas", "GET /" + std::string(t.size(), 'A') + "/ HTTP/1.1\r\nHost: " + h + "\r\n\r\n", {404},
       true},
      {"Content-Length inválido", "POST " + w.alvo("responder") + " HTTP/1.1\r\nHost: " + h +
           "\r\nContent-Type: application/json\r\nContent-Length: abc\r\n\r\n{}",
       {400}, true},
      {"Content-Length negativo", "POST " + w.alvo("responder") + " HTTP/1.1\r\nHost: " + h +
           "\r\nContent-Type: application/json\r\nContent-Length: -1\r\n\r\n{}",
       {400}, true},
      {"Content-Length enorme", "POST " + w.alvo("responder") + " HTTP/1.1\r\nHost: " + h +
           "\r\nContent-Type: application/json\r\nContent-Length: 99999999999999999999999\r\n\r\n{}",
       {400}, true},
      {"dois Content-Length", "POST " + w.alvo("responder") + " HTTP/1.1\r\nHost: " + h +
           "\r\nContent-Type: application/json\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}",
       {400}, true},
      // The rest of the body reads as the next request, which is garbage.
      {"Content-Length menor que o corpo", "POST " + w.alvo("responder") + " HTTP/1.1\r\nHost: " + h +
           "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}LIXO\r\n\r\n",
       {204, 400}, true},
      {"resposta acima do teto", w.pedido("POST", "responder", resposta), {400}, true},
      // Another page in a browser of this computer.
      {"formulário de outra página", w.pedido("POST", "responder", "{\"id\":1,\"valor\":\"S\"}",
                                               "Origin: http://127.0.0.1:1\r\nContent-Type: text/plain\r\n"),
       {403}, true},
      {"resposta em text/plain", w.pedido("POST", "responder", "{\"id\":1}", "Content-Type: text/plain\r\n"), {415},
       true},
      {"link de outro site", w.pedido("GET", "estado?v=-1", "", "Sec-Fetch-Site: cross-site\r\n"), {403}, true},
      {"resposta em pedaços acima do teto", "POST " + w.alvo("responder") + " HTTP/1.1\r\nHost: " + h +
           "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" + pedacos + "0\r\n\r\n",
       {400}, true},
      // Over the action cap the body decodes as nothing: no close, no note.
      {"ação acima do teto da ação", w.pedido("POST", "acao", fechar), {204}, false},
      {"ação acima do teto do servidor", w.pedido("POST", "acao", anotar), {204}, true},
      // Framing that never ends must not be read forever.
      {"linha de pedaço sem fim", "POST " + w.alvo("acao") + " HTTP/1.1\r\nHost: " + h +
           "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n1;x=" + std::string(4 << 20, 'a'),
       {}, true},
      {"trailer sem fim", "POST " + w.alvo("acao") + " HTTP/1.1\r\nHost: " + h +
           "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n" + [] {
             std::string s;
             while (s.size() < (4u << 20)) s += "X-Fim: " + std::string(100, 'f') + "\r\n";
             return s;
           }(),
       {}, true},
      {"resposta funda demais", w.pedido("POST", "responder", "{\"id\":1,\"valor\":" + std::string(30000, '[') +
                                                                 std::string(30000, ']') + "}"),
       {400}, false},
      {"100-continue", w.pedido("POST", "responder", "{}", "Expect: 100-continue\r\n"), {100, 204}, false},
      {"resposta que não é JSON", w.pedido("POST", "responder", "{\"id\":"), {400}, false},
      {"método errado", w.pedido("DELETE", "responder") + w.pedido("GET", "acao"), {405, 405}, false},
      {"dois pedidos de uma vez", w.pedido("GET", "icone.png") + w.pedido("GET", "estado?v=-1"), {200, 200}, false},
      {"HTTP/1.0 fecha depois", "GET " + w.alvo("estado?v=-1") + " HTTP/1.0\r\nHost: " + h + "\r\n\r\n", {200}, true},
  };
}

// Connections that break off: right after connecting, mid-line, mid-body,
// parked, or without reading the reply.
std::vector<std::string> rodarQuebrados(JanelaCarga& w, int voltas) {
  std::vector<std::string> erros;
  ClienteCru cli;
  const std::string meioCorpo = w.pedido("POST", "responder", std::string(1000, 'x')).substr(0, 200);
  for (int volta = 0; volta < voltas; ++volta) {
    const std::vector<std::string> partes = {"", "GET /" + w.j->token(), meioCorpo,
                                             w.pedido("GET", "estado?v=" + std::to_string(w.versao())),
                                             w.pedido("GET", "")};
    for (std::size_t i = 0; i < partes.size(); ++i) {
      auto con = cli.abrir(w.j->porta());
      if (!con) {
        erros.push_back("quebrado: " + con.error().mensagem);
        continue;
      }
      if (!partes[i].empty()) (*con)->mandar(partes[i]);
      (*con)->fechar(i % 2 == 0);
    }
    // A parked poll that floods what it sends ahead is dropped.
    auto con = cli.abrir(w.j->porta());
    if (!con) {
      erros.push_back("enxurrada: " + con.error().mensagem);
      continue;
    }
    (*con)->mandar(w.pedido("GET", "estado?v=" + std::to_string(w.versao())) + std::string(100000, 'x'));
    if (!(*con)->esperarFechamento(5s)) erros.push_back("enxurrada: a conexão ficou aberta");
  }
  return erros;
}

// Opens `n` connections, each parked on a poll of version `v`.
std::vector<std::unique_ptr<ConexaoCrua>> estacionar(ClienteCru& cli, const JanelaCarga& w, int n, int64_t v) {
  std::vector<std::unique_ptr<ConexaoCrua>> cs;
  for (int i = 0; i < n; ++i) {
    auto c = cli.abrir(w.j->porta());
    if (!c) {
      ADD_FAILURE() << "conexão " << i << ": " << c.error().mensagem;
      break;
    }
    if (!(*c)->mandar(w.pedido("GET", "estado?v=" + std::to_string(v)))) ADD_FAILURE() << "envio " << i;
    cs.push_back(std::move(*c));
  }
  return cs;
}

// Reads one state reply from each; how many gave a version above `acimaDe`.
int lerEstados(std::vector<std::unique_ptr<ConexaoCrua>>& cs, int64_t acimaDe) {
  int ok = 0;
  for (auto& c : cs) {
    auto r = c->ler(10s);
    if (!r || r->status != 200 || r->cabecalho("Cache-Control") != "no-store") continue;
    json e = json::parse(r->corpo, nullptr, false);
    if (!e.is_discarded() && e["v"].get<int64_t>() > acimaDe) ++ok;
  }
  return ok;
}

}  // namespace

// Everything at once: slow clients in the background, hostile and broken
// requests from several threads, and a crowd of parked polls, while the
// page keeps asking and answering.
TEST(CargaJanela, TempestadeNaoDerrubaNemPrendeAPagina) {
  const int n = conexoesDaCarga();
  JanelaCarga w;
  const int porta = w.j->porta();
  auto casos = casosHostis(w);
  ClienteCru cli;

  // Warm up every path once, so the baseline already holds what a first use allocates.
  ASSERT_EQ(w.pagina("aquecer"), "");
  for (const auto& e : conferirCasosCrus(porta, casos, 1)) ADD_FAILURE() << e;
  auto antes = medirProcesso();
  const auto inicio = Relogio::now();

  const std::string lento = "GET " + w.alvo("estado?v=-1") + " HTTP/1.1\r\nHost: " + w.host() + "\r\nX-Lento: " +
                            std::string(1000, 'a');
  auto lentos = std::async(std::launch::async, [&] { return rodarLentos(porta, lento, 8, 250ms, 15s); });
  std::vector<std::future<std::vector<std::string>>> hostis;
  for (int i = 0; i < 3; ++i)
    hostis.push_back(std::async(std::launch::async, [&] { return conferirCasosCrus(porta, casos, comASan ? 3 : 6); }));
  hostis.push_back(std::async(std::launch::async, [&] { return rodarQuebrados(w, 40); }));

  int64_t v = w.versao();
  auto cs = estacionar(cli, w, n, v);
  ASSERT_EQ(static_cast<int>(cs.size()), n);
  std::this_thread::sleep_for(300ms);
  int quietas = 0;
  for (auto& c : cs) quietas += c->quieta();
  EXPECT_EQ(quietas, n) << "uma espera foi respondida sem mudança";

  // A plain request is served while the crowd waits.
  auto r = w.pedir("GET", "estado?v=-1");
  ASSERT_TRUE(r) << r.error().mensagem;
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(json::parse(r->corpo)["v"], v);

  // One change answers every parked poll.
  w.j->escrever("mudou\n", 7);
  EXPECT_EQ(lerEstados(cs, v), n);

  // Parked again; a third leaves abruptly, a third cleanly, the rest is
  // answered by the page's own question and answer.
  v = w.versao();
  for (auto& c : cs) ASSERT_TRUE(c->mandar(w.pedido("GET", "estado?v=" + std::to_string(v))));
  std::vector<std::unique_ptr<ConexaoCrua>> ficam;
  for (std::size_t i = 0; i < cs.size(); ++i) {
    if (i % 3 == 2) ficam.push_back(std::move(cs[i]));
    else cs[i]->fechar(i % 3 == 0);
  }
  cs.clear();
  EXPECT_EQ(w.pagina("durante"), "");
  EXPECT_EQ(lerEstados(ficam, v), static_cast<int>(ficam.size()));
  ficam.clear();

  for (auto& h : hostis)
    for (const auto& e : h.get()) ADD_FAILURE() << e;
  EXPECT_EQ(w.pagina("depois dos hostis"), "");

  auto l = lentos.get();
  for (const auto& e : l.erros) ADD_FAILURE() << e;
  ASSERT_EQ(l.segundos.size(), 8u);
  for (double s : l.segundos) {
    // Dropped by the 10 s header limit, not before it and not much after.
    EXPECT_GT(s, 9.0);
    EXPECT_LT(s, 14.0);
  }
  EXPECT_EQ(w.pagina("depois de tudo"), "");
  EXPECT_EQ(w.saidas.load(), 0);
  EXPECT_EQ(w.notas.load(), 0) << "uma nota acima do teto foi aceita";
  EXPECT_FALSE(w.j->fechada()) << "um fechar acima do teto foi aceito";

  const double duracao = std::chrono::duration<double>(Relogio::now() - inicio).count();
  if (!antes) {
    std::printf("[carga] %d esperas, %.1f s (sem /proc: memória e descritores não medidos)\n", n, duracao);
    return;
  }
  auto depois = medirQuandoSoltar(antes->descritores + folgaDescritores);
  ASSERT_TRUE(depois);
  std::printf("[carga] %d esperas, %.1f s, VmRSS %zu -> %zu KB, descritores %zu -> %zu\n", n, duracao,
              antes->residenteKB, depois->residenteKB, antes->descritores, depois->descritores);
  EXPECT_LE(depois->descritores, antes->descritores + folgaDescritores);
  EXPECT_LE(depois->residenteKB, antes->residenteKB + folgaMemoriaKB);
}

// Parked polls end by themselves at the poll limit, and closing the window
// ends the ones still parked: nothing is left open or waiting.
TEST(CargaJanela, EsperasTerminamNoPrazoENoFechamento) {
  const int n = conexoesDaCarga();
  ClienteCru cli;
  auto antes = medirProcesso();
  {
    JanelaCarga w(400ms);
    int64_t v = w.versao();
    auto cs = estacionar(cli, w, n, v);
    // Nothing changes: the limit answers each with the same version.
    int ok = 0;
    for (auto& c : cs) {
      auto r = c->ler(10s);
      ok += r && r->status == 200 && json::parse(r->corpo)["v"] == v;
    }
    EXPECT_EQ(ok, n);
    EXPECT_EQ(w.pedir("GET", "estado?v=-1")->status, 200);

    // Another window, its polls parked, then it goes.
    auto w2 = std::make_unique<JanelaCarga>(20s);
    auto ds = estacionar(cli, *w2, n, w2->versao());
    std::this_thread::sleep_for(100ms);
    auto fim = std::async(std::launch::async, [&] { w2.reset(); });
    ASSERT_EQ(fim.wait_for(10s), std::future_status::ready) << "fechar a janela travou";
    int fechadas = 0;
    for (auto& d : ds) fechadas += d->esperarFechamento(5s);
    EXPECT_EQ(fechadas, n);
  }
  if (!antes) return;
  auto depois = medirQuandoSoltar(antes->descritores + folgaDescritores);
  ASSERT_TRUE(depois);
  EXPECT_LE(depois->descritores, antes->descritores + folgaDescritores);
}
