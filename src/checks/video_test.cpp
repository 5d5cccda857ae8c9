#include "checks/video.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>
#include <thread>

#include "platform/http.h"

std::string_view ativo_video();

using namespace std::chrono_literals;

namespace {

// A clock the test moves by hand.
struct RelogioFalso {
  std::shared_ptr<std::atomic<int64_t>> ms = std::make_shared<std::atomic<int64_t>>(1'000'000);
  std::function<std::chrono::steady_clock::time_point()> funcao() const {
    auto m = ms;
    return [m] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(m->load())); };
  }
  void andar(std::chrono::milliseconds d) const { *ms += d.count(); }
};

// The sample report counts 12,345,678,901 frames: the page must have been
// up long enough to draw them.
constexpr auto umaVidaDeDesenho = std::chrono::hours(24 * 240);

struct Servidor {
  std::unique_ptr<servidorGPU> s;
  std::shared_ptr<ClienteHTTP> http = clienteHTTP();
  RelogioFalso relogio;

  // Without a clock of the test's own, the fixture's clock, already moved on
  // past the sample's counters.
  explicit Servidor(ConfigServidorGPU c = {}) {
    bool proprio = static_cast<bool>(c.relogio);
    if (!proprio) c.relogio = relogio.funcao();
    auto r = iniciarServidorGPU(std::move(c));
    if (!r) throw std::runtime_error(r.error().mensagem);
    s = std::move(*r);
    if (!proprio) relogio.andar(umaVidaDeDesenho);
  }
  Resultado<RespostaHTTP> pedir(const std::string& metodo, const std::string& alvo,
                                std::optional<std::string> corpo = std::nullopt) {
    PedidoHTTP p;
    p.metodo = metodo;
    p.url = "http://127.0.0.1:" + std::to_string(s->porta()) + alvo;
    p.corpo = std::move(corpo);
    if (p.corpo) p.cabecalhos = {{"Content-Type", "application/json"}};
    p.limite = 10s;
    return http->pedir(p);
  }
  std::string relatar(const std::string& corpo) {
    auto r = pedir("POST", "/" + s->token() + "/estado", corpo);
    if (!r) return "falhou: " + r.error().mensagem;
    EXPECT_EQ(r->status, 200);
    return r->corpo;
  }
};

const std::string relatoIntel =
    R"j({"fps":29.5,"mpix":61.2,"quadros":12345678901,"erros":1,"perdas":2,"conferidos":40,)j"
    R"j("placa":"ANGLE (Intel, Intel(R) UHD Graphics 620 (0x00005917) Direct3D11 vs_5_0 ps_5_0, D3D11)","escondida":false})j";

}  // namespace

TEST(ServidorGPU, RotasDentroEForaDoToken) {
  Servidor v;
  const std::string t = "/" + v.s->token() + "/";
  EXPECT_EQ(v.s->endereco(), "http://127.0.0.1:" + std::to_string(v.s->porta()) + t);
  EXPECT_EQ(v.s->token().size(), 24u);

  for (const std::string alvo : {t, t + "qualquer/coisa", t + "estado/mais"}) {
    auto r = v.pedir("GET", alvo);
    ASSERT_TRUE(r) << alvo;
    EXPECT_EQ(r->status, 200) << alvo;
    EXPECT_EQ(r->corpo, ativo_video()) << alvo;
  }
  auto icone = v.pedir("GET", t + "icone.png");
  ASSERT_TRUE(icone);
  EXPECT_EQ(icone->status, 200);
  EXPECT_EQ(icone->corpo.substr(0, 4), "\x89PNG");

  for (const std::string metodo : {"GET", "PUT", "DELETE"}) {
    auto r = v.pedir(metodo, t + "estado");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 405) << metodo;
    EXPECT_EQ(r->corpo, "") << metodo;
  }
  for (const std::string alvo : {std::string("/"), std::string("/estado"), "/" + v.s->token() + "estado",
                                 "/outro" + t + "estado"}) {
    auto r = v.pedir("POST", alvo, relatoIntel);
    ASSERT_TRUE(r) << alvo;
    EXPECT_EQ(r->status, 404) << alvo;
  }
  EXPECT_FALSE(v.s->conectou());
}

TEST(ServidorGPU, RelatoCopiadoERespostaExata) {
  Servidor v;
  EXPECT_EQ(v.relatar(relatoIntel), R"({"parar":false,"rodar":false})");
  ASSERT_TRUE(v.s->conectou());
  estadoGPU e = v.s->estado();
  EXPECT_DOUBLE_EQ(e.FPS, 29.5);
  EXPECT_DOUBLE_EQ(e.Mpix, 61.2);
  EXPECT_EQ(e.Quadros, 12345678901);
  EXPECT_EQ(e.Erros, 1);
  EXPECT_EQ(e.Perdas, 2);
  EXPECT_EQ(e.Conferidos, 40);
  EXPECT_EQ(e.Placa, "Intel UHD Graphics 620");
  EXPECT_FALSE(e.Escondida);
  EXPECT_LT(std::chrono::system_clock::now() - e.Ultimo, 1min);

  v.s->ligar();
  EXPECT_EQ(v.relatar(R"({"fps":0,"escondida":true})"), R"({"parar":false,"rodar":true})");
  e = v.s->estado();
  EXPECT_TRUE(e.Escondida);
  EXPECT_EQ(e.Quadros, 0);   // a report replaces the whole record
  EXPECT_EQ(e.Placa, "");
}

TEST(ServidorGPU, RelatoInvalidoNaoMudaNadaMasTemResposta) {
  Servidor v;
  v.s->ligar();
  std::string grande = R"({"fps":10,"placa":")" + std::string(8200, 'x') + R"("})";
  for (const std::string corpo : {std::string(""), std::string("não é json"), std::string("[1,2]"),
                                  std::string(R"({"fps":"muitos"})"), std::string(R"({"quadros":1.5})"),
                                  std::string(R"({"escondida":1})"), std::string(R"({"placa":7})"), grande}) {
    EXPECT_EQ(v.relatar(corpo), R"({"parar":false,"rodar":true})") << corpo.substr(0, 40);
    EXPECT_FALSE(v.s->conectou()) << corpo.substr(0, 40);
  }
  EXPECT_EQ(v.s->estado().FPS, 0);
  // Just under the cap is still a report.
  std::string cabe = R"({"fps":10,"placa":")" + std::string(8192 - 22, 'x') + R"("})";
  ASSERT_LE(cabe.size(), 8192u);
  v.relatar(cabe);
  EXPECT_TRUE(v.s->conectou());
  EXPECT_EQ(v.s->estado().FPS, 10);
}

TEST(ServidorGPU, FigurasQueNenhumaPaginaDesenhaNaoMudamNada) {
  RelogioFalso r;
  ConfigServidorGPU c;
  c.relogio = r.funcao();
  Servidor v(c);
  v.s->ligar();
  r.andar(10s);   // up for 10 s: at most 600 × 15 frames, 7 self-checks, 15 losses
  const std::string bom = R"({"fps":31,"mpix":120.5,"quadros":300,"erros":1,"perdas":1,"conferidos":4})";
  v.relatar(bom);
  ASSERT_TRUE(v.s->conectou());
  struct Caso {
    const char* nome;
    std::string corpo;
  };
  const std::vector<Caso> casos = {
      {"999 FPS", R"({"fps":999})"},
      {"FPS negativo", R"({"fps":-1})"},
      {"FPS infinito", R"({"fps":1e400})"},
      {"Mpix negativo", R"({"mpix":-0.5})"},
      {"1e9 Mpix", R"({"mpix":1e9})"},
      {"1e12 quadros", R"({"quadros":1000000000000})"},
      {"quadros além do tempo no ar", R"({"quadros":9001})"},
      {"quadros negativos", R"({"quadros":-3})"},
      {"conferências demais", R"({"conferidos":8})"},
      {"mais erros que conferências", R"({"erros":3,"conferidos":2})"},
      {"perdas negativas", R"({"perdas":-1})"},
      {"perdas demais", R"({"perdas":16})"},
  };
  for (const auto& k : casos) {
    EXPECT_EQ(v.relatar(k.corpo), R"({"parar":false,"rodar":true})") << k.nome;
    estadoGPU e = v.s->estado();
    EXPECT_DOUBLE_EQ(e.FPS, 31) << k.nome;
    EXPECT_DOUBLE_EQ(e.Mpix, 120.5) << k.nome;
    EXPECT_EQ(e.Quadros, 300) << k.nome;
    EXPECT_EQ(e.Conferidos, 4) << k.nome;
  }
  // At the bounds it is still a report.
  v.relatar(R"({"fps":600,"quadros":9000,"conferidos":7,"erros":7,"perdas":15})");
  EXPECT_DOUBLE_EQ(v.s->estado().FPS, 600);
  EXPECT_EQ(v.s->estado().Quadros, 9000);
}

TEST(ServidorGPU, SilencioDeMaisDeQuatroSegundosLeComoEscondida) {
  RelogioFalso r;
  ConfigServidorGPU c;
  c.relogio = r.funcao();
  Servidor v(c);
  r.andar(umaVidaDeDesenho);
  // Before any report nothing is stale.
  EXPECT_FALSE(v.s->estado().Escondida);

  v.relatar(relatoIntel);
  r.andar(4s);
  EXPECT_DOUBLE_EQ(v.s->estado().FPS, 29.5);   // exactly 4 s is not "more than"
  r.andar(1s);
  estadoGPU e = v.s->estado();
  EXPECT_EQ(e.FPS, 0);
  EXPECT_EQ(e.Mpix, 0);
  EXPECT_TRUE(e.Escondida);
  EXPECT_EQ(e.Quadros, 12345678901);   // the rest of the last report stays
  EXPECT_TRUE(v.s->conectou());

  v.relatar(relatoIntel);
  e = v.s->estado();
  EXPECT_DOUBLE_EQ(e.FPS, 29.5);
  EXPECT_FALSE(e.Escondida);
}

TEST(ServidorGPU, EsperarConexao) {
  ConfigServidorGPU c;
  c.passoEspera = 10ms;
  Servidor v(c);
  EXPECT_FALSE(v.s->esperarConexao(50ms));
  std::thread pagina([&] { v.relatar(relatoIntel); });
  EXPECT_TRUE(v.s->esperarConexao(30s));
  pagina.join();
  EXPECT_TRUE(v.s->esperarConexao(0ms));
}

TEST(ServidorGPU, PararAvisaAPaginaEFechaDepois) {
  ConfigServidorGPU c;
  c.atrasoFechar = 100ms;
  Servidor v(c);
  v.s->ligar();
  v.s->parar();
  v.s->parar();   // twice is harmless
  // Until the delay has passed the page still hears "parar".
  std::string r = v.relatar(relatoIntel);
  if (r.rfind("falhou", 0) != 0) EXPECT_EQ(r, R"({"parar":true,"rodar":true})");
  // Then the server goes away.
  bool fechou = false;
  for (int i = 0; i < 200 && !fechou; ++i) {
    fechou = !v.pedir("GET", "/" + v.s->token() + "/");
    if (!fechou) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(fechou);
}

TEST(ServidorGPU, DestruirNaoEsperaOFechamentoAtrasado) {
  // A 6 s delayed close is cut short by the destructor (the test would hang otherwise).
  auto s = iniciarServidorGPU();
  ASSERT_TRUE(s);
  (*s)->parar();
  s->reset();
}

TEST(ServidorGPU, NomePlaca) {
  struct Caso {
    std::string renderer, nome;
  };
  const Caso casos[] = {
      {"ANGLE (Intel, Intel(R) UHD Graphics 620 (0x00005917) Direct3D11 vs_5_0 ps_5_0, D3D11)", "Intel UHD Graphics 620"},
      {"  ANGLE (NVIDIA, NVIDIA GeForce RTX 3060 (0x00002504) Direct3D11 vs_5_0 ps_5_0, D3D11)  ", "NVIDIA GeForce RTX 3060"},
      {"ANGLE (AMD, AMD Radeon(TM) Graphics vs_5_0 ps_5_0, D3D11)", "AMD Radeon Graphics"},
      {"ANGLE (NVIDIA Corporation, NVIDIA GeForce GTX 1650/PCIe/SSE2 OpenGL 4.5.0, OpenGL 4.5)",
       "NVIDIA GeForce GTX 1650/PCIe/SSE2"},
      {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)",
       "Vulkan 1.3.0 (SwiftShader Device (Subzero)"},
      {"ANGLE (uma peça só)", "uma peça só"},
      {"ANGLE (X,  Direct3D11 vs_5_0, D3D11)", "Direct3D11"},   // no cut at position 0, the next one is made
      {"Mali-G78  MC20", "Mali-G78 MC20"},
      {"", ""},
  };
  for (const auto& c : casos) EXPECT_EQ(nomePlaca(c.renderer), c.nome) << c.renderer;
}
