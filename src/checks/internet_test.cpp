// Internet test against a fake speed-test service on loopback, through the
// HTTP client of this build. The fake moves an injected clock by a scripted
// amount before each answer, so the measured times are exact.
#include "checks/internet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "base/formato.h"
#include "base/servidor_http.h"

using namespace std::chrono_literals;

namespace {

using Relogio = std::chrono::steady_clock;

// What the fake does with one request, in arrival order; requests beyond
// the script are answered at once.
struct Passo {
  enum Acao { Responder, Calar, Recusar } acao = Responder;
  std::chrono::microseconds atraso{0};  // how far the clock moves before the answer
  long long bytes = -1;                 // body size; -1: as many as asked
};
Passo em(std::chrono::microseconds atraso, long long bytes = -1) { return {Passo::Responder, atraso, bytes}; }
const Passo calar{Passo::Calar};      // never answers (the client's limit ends it)
const Passo recusar{Passo::Recusar};  // 503 with a short error page

class ServicoFalso {
 public:
  explicit ServicoFalso(std::vector<Passo> roteiro) : roteiro_(std::move(roteiro)) {
    auto s = ServidorHTTP::iniciar([this](const PedidoLocal& p, const RetornoLocal& r) { tratar(p, r); });
    EXPECT_TRUE(s) << (s ? "" : s.error().mensagem);
    servidor_ = std::move(*s);
  }

  OpcoesInternet opcoes(std::chrono::milliseconds limite = 20s) {
    OpcoesInternet o;
    o.servico = servidor_->endereco();
    o.limite = limite;
    o.agora = [this] { return Relogio::time_point{} + std::chrono::microseconds(relogioUs_.load()); };
    return o;
  }

  std::vector<PedidoLocal> vistos() {
    std::lock_guard t(mu_);
    return vistos_;
  }
  ServidorHTTP& servidor() { return *servidor_; }

 private:
  void tratar(const PedidoLocal& p, const RetornoLocal& r) {
    Passo passo;
    {
      std::lock_guard t(mu_);
      if (vistos_.size() < roteiro_.size()) passo = roteiro_[vistos_.size()];
      vistos_.push_back(p);
    }
    if (passo.acao == Passo::Calar) return;
    relogioUs_ += passo.atraso.count();
    RespostaLocal x;
    x.tipo = "application/octet-stream";
    if (passo.acao == Passo::Recusar) {
      x.status = 503;
      x.tipo = "text/plain";
      x.corpo = "tente mais tarde";
    } else if (p.caminho != "__down" || !p.consulta.starts_with("bytes=")) {
      x.status = 404;
    } else {
      long long pedidos = std::stoll(p.consulta.substr(6));
      x.corpo.assign(static_cast<std::size_t>(passo.bytes >= 0 ? passo.bytes : pedidos), 'z');
    }
    r.enviar(std::move(x));
  }

  std::vector<Passo> roteiro_;
  std::mutex mu_;
  std::vector<PedidoLocal> vistos_;
  std::atomic<long long> relogioUs_{0};
  std::unique_ptr<ServidorHTTP> servidor_;
};

// Stands between the test and the real client and breaks the download off
// once a first megabyte of its body has come through: the code under test
// sees the pieces, then the request failing, as when the connection drops.
class CorteNoMeio : public ClienteHTTP {
 public:
  explicit CorteNoMeio(ClienteHTTP& real) : real_(real) {}
  std::size_t repassados = 0;

  Resultado<RespostaHTTP> pedir(const PedidoHTTP& p) override {
    if (p.url.find("bytes=25000000") == std::string::npos) return real_.pedir(p);
    PedidoHTTP q = p;
    q.receber = [this, original = p.receber](std::string_view pedaco) {
      if (repassados >= 1'000'000) return false;
      repassados += pedaco.size();
      return original(pedaco);
    };
    auto r = real_.pedir(q);
    EXPECT_FALSE(r) << "o corte não aconteceu";
    return r;
  }

 private:
  ClienteHTTP& real_;
};

std::vector<std::string> consultas(const std::vector<PedidoLocal>& vistos) {
  std::vector<std::string> r;
  for (const auto& p : vistos) r.push_back(p.caminho + "?" + p.consulta);
  return r;
}

TEST(TestarInternet, MedeRespostaEVelocidade) {
  ServicoFalso f({em(40ms), em(25ms), em(31ms), em(2s)});
  TesteInternet t = testarInternet(*clienteHTTP(), f.opcoes());
  EXPECT_TRUE(t.Conectado);
  EXPECT_DOUBLE_EQ(t.PingMs, 25);
  // 25,000,000 bytes in 2 s.
  EXPECT_DOUBLE_EQ(t.DownMbps, 100);
  EXPECT_EQ(t.Erro, "");
  auto vistos = f.vistos();
  EXPECT_EQ(consultas(vistos), (std::vector<std::string>{"__down?bytes=0", "__down?bytes=0", "__down?bytes=0",
                                                         "__down?bytes=25000000"}));
  for (const auto& p : vistos) {
    EXPECT_EQ(p.metodo, "GET");
    EXPECT_EQ(p.cabecalho("user-agent"), "Zelk Raraduzida/1.6.0");
  }
}

TEST(TestarInternet, RespostaComFracaoDeMilissegundo) {
  ServicoFalso f({em(12345us), em(12346us), em(13ms)});
  TesteInternet t = testarInternet(*clienteHTTP(), f.opcoes());
  EXPECT_DOUBLE_EQ(t.PingMs, 12.345);
}

TEST(TestarInternet, SemAcessoQuandoAPrimeiraRespostaFalha) {
  struct Caso {
    const char* nome;
    bool desligado;
    std::size_t pedidosVistos;
  };
  const Caso casos[] = {
      {"serviço que recusa a conexão", true, 0},
      // The later requests would be answered: none is made.
      {"primeira resposta que não vem", false, 1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ServicoFalso f({calar});
    OpcoesInternet o = f.opcoes(2s);
    if (c.desligado) f.servidor().parar();
    TesteInternet t = testarInternet(*clienteHTTP(), o);
    EXPECT_FALSE(t.Conectado);
    EXPECT_EQ(t.Erro, "sem acesso à internet");
    EXPECT_EQ(t.PingMs, 0);
    EXPECT_EQ(t.DownMbps, 0);
    EXPECT_EQ(f.vistos().size(), c.pedidosVistos);
  }
}

TEST(TestarInternet, AmostraQueFalhaDepoisDaPrimeiraFicaDeFora) {
  // The short limit ends the silent sample; the download is kept small
  // (2.5 MB in 2 s of the fake's clock) so that it always fits in that limit
  // of real time, also on a busy machine.
  ServicoFalso f({em(40ms), calar, em(31ms), em(2s, 2'500'000)});
  TesteInternet t = testarInternet(*clienteHTTP(), f.opcoes(2s));
  EXPECT_TRUE(t.Conectado);
  EXPECT_DOUBLE_EQ(t.PingMs, 31);
  EXPECT_DOUBLE_EQ(t.DownMbps, 10);
  EXPECT_EQ(t.Erro, "");
}

TEST(TestarInternet, DownloadQueNaoMedeMantemAResposta) {
  struct Caso {
    const char* nome;
    Passo download;
  };
  const Caso casos[] = {
      {"download que não vem", calar},
      // An error page is not a download of the line's speed.
      {"serviço que responde com erro", recusar},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ServicoFalso f({em(10ms), em(10ms), em(10ms), c.download});
    TesteInternet t = testarInternet(*clienteHTTP(), f.opcoes(2s));
    EXPECT_TRUE(t.Conectado);
    EXPECT_DOUBLE_EQ(t.PingMs, 10);
    EXPECT_EQ(t.DownMbps, 0);
    EXPECT_EQ(t.Erro, "não deu para medir a velocidade");
  }
}

TEST(TestarInternet, CorpoMenorQueOPedidoContaSoOQueChegou) {
  ServicoFalso f({em(5ms), em(5ms), em(5ms), em(2s, 10'000'000)});
  TesteInternet t = testarInternet(*clienteHTTP(), f.opcoes());
  EXPECT_DOUBLE_EQ(t.DownMbps, 40);
  EXPECT_EQ(t.Erro, "");
}

TEST(TestarInternet, ConexaoQueCaiNoMeioDoCorpoContaSoOQueChegou) {
  ServicoFalso f({em(5ms), em(5ms), em(5ms), em(2s)});
  CorteNoMeio corte(*clienteHTTP());
  TesteInternet t = testarInternet(corte, f.opcoes());
  ASSERT_GE(corte.repassados, 1'000'000u);
  ASSERT_LT(corte.repassados, 25'000'000u);
  EXPECT_TRUE(t.Conectado);
  EXPECT_EQ(t.Erro, "");
  EXPECT_DOUBLE_EQ(t.DownMbps, static_cast<double>(corte.repassados) * 8 / 1e6 / 2);
}

}  // namespace
