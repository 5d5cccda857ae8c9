// The video test's server under a crowd: hundreds of pages reporting at
// once, hostile and broken requests, slow headers and idle connections,
// while a page that reports normally keeps being heard; afterwards the
// process holds no more connections and not much more memory than before.
#include "checks/video.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/teste/conexao_crua.h"
#include "platform/http.h"

std::string_view ativo_video();

using nlohmann::json;
using namespace std::chrono_literals;
using namespace std::string_literals;
using Relogio = std::chrono::steady_clock;

namespace {

// The header limit, as short as the slowest machine allows.
constexpr auto limiteCabecalho = 1s;

std::string relato(const std::string& placa, int64_t quadros = 1) {
  return json{{"fps", 30}, {"mpix", 12.5}, {"quadros", quadros}, {"erros", 0}, {"perdas", 0},
              {"conferidos", 1}, {"placa", placa}, {"escondida", false}}
      .dump();
}

// A report of exactly `tamanho` bytes.
std::string relatoDe(std::size_t tamanho, const std::string& marca) {
  std::string r = relato(marca);
  r.insert(r.size() - 1, std::string(tamanho - r.size(), ' '));
  return r;
}

struct Video {
  std::unique_ptr<servidorGPU> s;
  std::shared_ptr<ClienteHTTP> http = clienteHTTP();

  Video() {
    ConfigServidorGPU c;
    c.limiteCabecalho = limiteCabecalho;
    auto r = iniciarServidorGPU(c);
    if (!r) throw std::runtime_error(r.error().mensagem);
    s = std::move(*r);
  }

  std::string host() const { return "127.0.0.1:" + std::to_string(s->porta()); }
  std::string alvo(const std::string& caminho) const { return "/" + s->token() + "/" + caminho; }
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

  // What the page does: load itself and its icon, then report. Empty when
  // all went right, else what failed.
  std::string pagina(const std::string& placa) {
    PedidoHTTP p;
    p.url = s->endereco();
    p.limite = 10s;
    auto r = http->pedir(p);
    if (!r || r->status != 200 || r->corpo != ativo_video())
      return "página: " + (r ? std::to_string(r->status) : r.error().mensagem);
    p.url = s->endereco() + "icone.png";
    r = http->pedir(p);
    if (!r || r->status != 200 || !r->corpo.starts_with("\x89PNG"))
      return "ícone: " + (r ? std::to_string(r->status) : r.error().mensagem);
    p.url = s->endereco() + "estado";
    p.metodo = "POST";
    p.corpo = relato(placa);
    p.cabecalhos = {{"Content-Type", "application/json"}};
    r = http->pedir(p);
    if (!r || r->status != 200) return "relato: " + (r ? std::to_string(r->status) : r.error().mensagem);
    if (r->corpo != respostaEstadoGPU(false, true)) return "resposta do relato: " + r->corpo;
    if (s->estado().Placa != placa) return "relato não lido: " + s->estado().Placa;
    return "";
  }
};

std::vector<CasoCru> casosHostis(const Video& v) {
  const std::string h = v.host();
  const std::string t = v.s->token();
  const std::string resposta = respostaEstadoGPU(false, true);
  return {
      {"linha sem sentido", "lixo\r\n\r\n", {400}, true},
      {"cabeçalho sem dois pontos", "GET " + v.alvo("") + " HTTP/1.1\r\nHost: " + h + "\r\nsem dois pontos\r\n\r\n",
       {400}, true},
      {"byte nulo na linha", "POST /\0x HTTP/1.1\r\nHost: "s + h + "\r\n\r\n", {400}, true},
      {"linha de pedido gigante", "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\nHost: " + h + "\r\n\r\n", {431},
       true},
      {"cabeçalho gigante", "POST " + v.alvo("estado") + " HTTP/1.1\r\nHost: " + h + "\r\nCookie: " +
           std::string(20000, 'c') + "\r\nContent-Length: 2\r\n\r\n[]",
       {431}, true},
      {"Host de outra porta", "POST " + v.alvo("estado") + " HTTP/1.1\r\nHost: 127.0.0.1:1\r\nContent-Length: 2\r\n\r\n[]",
       {403}, true},
      {"Host por nome", "GET " + v.alvo("") + " HTTP/1.1\r\nHost: evil.example:" + std::to_string(v.s->porta()) +
           "\r\n\r\n",
       {403}, true},
      {"sem Host", "GET " + v.alvo("") + " HTTP/1.1\r\n\r\n", {403}, true},
      {"sem token", "POST /estado HTTP/1.1\r\nHost: " + h + "\r\nContent-Length: 2\r\n\r\n[]", {404}, true},
      {"token errado", "GET /" + std::string(24, 'f') + "/ HTTP/1.1\r\nHost: " + h + "\r\n\r\n", {404}, true},
      {"token grudado", "GET /" + t + "estado HTTP/1.1\r\nHost: " + h + "\r\n\r\n", {404}, true},
      {"Content-Length inválido", "POST " + v.alvo("estado") + " HTTP/1.1\r\nHost: " + h +
           "\r\nContent-Type: application/json\r\nContent-Length: 12x\r\n\r\n[]",
       {400}, true},
      {"dois Content-Length", "POST " + v.alvo("estado") + " HTTP/1.1\r\nHost: " + h +
           "\r\nContent-Type: application/json\r\nContent-Length: 2\r\nContent-Length: 9\r\n\r\n[]",
       {400}, true},
      {"Content-Length menor que o corpo", "POST " + v.alvo("estado") + " HTTP/1.1\r\nHost: " + h +
           "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n[]LIXO\r\n\r\n",
       {200, 400}, true},
      // Over the cap the report changes nothing but still gets its reply.
      {"relato acima do teto", v.pedido("POST", "estado", relatoDe(8193, "Grande Demais")), {200}, true},
      // Another page in a browser of this computer.
      {"relato de outra página", v.pedido("POST", "estado", "{\"fps\":999}", "Origin: http://localhost:1\r\n"), {403},
       true},
      {"relato em text/plain", v.pedido("POST", "estado", "{\"fps\":30}", "Content-Type: text/plain\r\n"), {415}, true},
      {"relato em pedaços acima do teto", "POST " + v.alvo("estado") + " HTTP/1.1\r\nHost: " + h +
           "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n1000\r\n" + std::string(4096, ' ') + "\r\n1001\r\n" +
           std::string(4097, ' ') + "\r\n0\r\n\r\n",
       {200}, true},
      // Framing that never ends must not be read forever.
      {"linha de pedaço sem fim", "POST " + v.alvo("estado") + " HTTP/1.1\r\nHost: " + h +
           "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n1;x=" + std::string(4 << 20, 'a'),
       {}, true},
      {"trailer sem fim", "POST " + v.alvo("estado") + " HTTP/1.1\r\nHost: " + h +
           "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n[]\r\n0\r\n" + [] {
             std::string s;
             while (s.size() < (4u << 20)) s += "X-Fim: " + std::string(100, 'f') + "\r\n";
             return s;
           }(),
       {}, true},
      {"JSON fundo demais", v.pedido("POST", "estado", std::string(4000, '[') + std::string(4000, ']')), {200}, false},
      {"100-continue", v.pedido("POST", "estado", "[]", "Expect: 100-continue\r\n"), {100, 200}, false},
      {"método errado", v.pedido("GET", "estado") + v.pedido("PUT", "estado"), {405, 405}, false},
      {"dois pedidos de uma vez", v.pedido("POST", "estado", "[]") + v.pedido("GET", "icone.png"), {200, 200}, false},
      {"HTTP/1.0 fecha depois", "GET " + v.alvo("") + " HTTP/1.0\r\nHost: " + h + "\r\n\r\n", {200}, true},
  };
}

}  // namespace

// Everything at once: slow clients in the background, hostile requests from
// several threads and a crowd of reports, while the page keeps reporting.
TEST(CargaServidorGPU, TempestadeNaoDerrubaNemPrendeAPagina) {
  const int n = conexoesDaCarga();
  Video v;
  v.s->ligar();
  const int porta = v.s->porta();
  auto casos = casosHostis(v);
  ClienteCru cli;

  ASSERT_EQ(v.pagina("Aquecer"), "");
  for (const auto& e : conferirCasosCrus(porta, casos)) ADD_FAILURE() << e;
  auto antes = medirProcesso();
  const auto inicio = Relogio::now();

  const std::string lento = "POST " + v.alvo("estado") + " HTTP/1.1\r\nHost: " + v.host() + "\r\nX-Lento: " +
                            std::string(1000, 'a');
  auto lentos = std::async(std::launch::async, [&] { return rodarLentos(porta, lento, 8, 100ms, 6s); });
  std::vector<std::future<std::vector<std::string>>> hostis;
  for (int i = 0; i < 3; ++i)
    hostis.push_back(std::async(std::launch::async, [&] { return conferirCasosCrus(porta, casos, comASan ? 3 : 6); }));
  // Connections that break off: at once, mid-line, mid-body, or without reading the reply.
  hostis.push_back(std::async(std::launch::async, [&] {
    std::vector<std::string> erros;
    ClienteCru c;
    const std::vector<std::string> partes = {"", "POST /" + v.s->token(),
                                             v.pedido("POST", "estado", relato("Meio")).substr(0, 150),
                                             v.pedido("GET", "")};
    for (int i = 0; i < 50; ++i) {
      auto con = c.abrir(porta);
      if (!con) {
        erros.push_back("quebrado: " + con.error().mensagem);
        continue;
      }
      const auto& p = partes[i % partes.size()];
      if (!p.empty()) (*con)->mandar(p);
      (*con)->fechar(i % 2 == 0);
    }
    return erros;
  }));

  // The crowd: every connection sends its report before any reply is read.
  std::vector<std::unique_ptr<ConexaoCrua>> cs;
  for (int i = 0; i < n; ++i) {
    auto c = cli.abrir(porta);
    ASSERT_TRUE(c) << i << ": " << c.error().mensagem;
    ASSERT_TRUE((*c)->mandar(v.pedido("POST", "estado", relato("Placa " + std::to_string(i)))));
    cs.push_back(std::move(*c));
  }
  int certas = 0;
  for (auto& c : cs) {
    auto r = c->ler(10s);
    certas += r && r->status == 200 && r->corpo == respostaEstadoGPU(false, true) &&
              r->cabecalho("Content-Type") == "application/json";
  }
  EXPECT_EQ(certas, n);
  EXPECT_EQ(v.pagina("Durante"), "");
  // Left idle, every one of them is closed at the header limit.
  int fechadas = 0;
  for (auto& c : cs) fechadas += c->esperarFechamento(limiteCabecalho + 5s);
  EXPECT_EQ(fechadas, n);
  cs.clear();

  for (auto& h : hostis)
    for (const auto& e : h.get()) ADD_FAILURE() << e;
  auto l = lentos.get();
  for (const auto& e : l.erros) ADD_FAILURE() << e;
  ASSERT_EQ(l.segundos.size(), 8u);
  for (double s : l.segundos) {
    EXPECT_GT(s, 0.8);
    EXPECT_LT(s, 4.0);
  }
  // Nothing over the cap was ever taken as a report.
  EXPECT_EQ(v.pagina("Depois"), "");
  EXPECT_EQ(v.s->estado().Placa, "Depois");

  // Exactly at the cap a report still counts.
  auto c = cli.abrir(porta);
  ASSERT_TRUE(c);
  ASSERT_TRUE((*c)->mandar(v.pedido("POST", "estado", relatoDe(8192, "No Teto"))));
  auto r = (*c)->ler(5s);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(v.s->estado().Placa, "No Teto");
  c->reset();

  const double duracao = std::chrono::duration<double>(Relogio::now() - inicio).count();
  if (!antes) {
    std::printf("[carga] %d relatos por volta, %.1f s (sem /proc: memória e descritores não medidos)\n", n, duracao);
    return;
  }
  auto depois = medirQuandoSoltar(antes->descritores + folgaDescritores);
  ASSERT_TRUE(depois);
  std::printf("[carga] %d relatos por volta, %.1f s, VmRSS %zu -> %zu KB, descritores %zu -> %zu\n", n, duracao,
              antes->residenteKB, depois->residenteKB, antes->descritores, depois->descritores);
  EXPECT_LE(depois->descritores, antes->descritores + folgaDescritores);
  EXPECT_LE(depois->residenteKB, antes->residenteKB + folgaMemoriaKB);
}
