#include "base/servidor_http.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "base/formato.h"
#include "base/texto.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Relogio = std::chrono::steady_clock;

namespace {

constexpr auto semErro = asio::as_tuple(asio::use_awaitable);

// What one connection may hold read but not yet used: a header, a piece of
// a body, what a parked client sent ahead. Framing that never ends (a chunk
// line or a trailer without its end) fills it, and the connection is dropped.
constexpr std::size_t tetoLeitura = 128 * 1024;
constexpr std::size_t tetoAdiantado = 65536;  // sent ahead by a parked client

bool temQuebra(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// The media type of a Content-Type is application/json, whatever its
// parameters (charset) and case.
bool ehJson(std::string_view tipo) {
  tipo = tipo.substr(0, tipo.find(';'));
  while (!tipo.empty() && (tipo.front() == ' ' || tipo.front() == '\t')) tipo.remove_prefix(1);
  while (!tipo.empty() && (tipo.back() == ' ' || tipo.back() == '\t')) tipo.remove_suffix(1);
  return beast::iequals(tipo, "application/json");
}

}  // namespace

// What a request and whoever answers it share. Every field under `mu`.
struct RetornoLocal::Estado {
  std::mutex mu;
  std::optional<RespostaLocal> resposta;
  bool encerrado = false;            // answered, or the client is gone
  std::function<void()> acordar;     // wakes the session; empty when it no longer waits
  bool temPrazo = false;
  Relogio::time_point vence;
  std::function<void()> aoVencer;
  std::function<void()> aoSair;
};

void RetornoLocal::enviar(RespostaLocal r) const {
  std::lock_guard t(e_->mu);
  if (e_->encerrado) return;
  e_->resposta = std::move(r);
  e_->encerrado = true;
  // Under the lock: the session clears `acordar` under it before it ends.
  if (e_->acordar) e_->acordar();
}

bool RetornoLocal::encerrado() const {
  std::lock_guard t(e_->mu);
  return e_->encerrado;
}

void RetornoLocal::prazo(std::chrono::milliseconds limite, std::function<void()> aoVencer) const {
  std::lock_guard t(e_->mu);
  if (e_->encerrado) return;
  e_->temPrazo = true;
  e_->vence = Relogio::now() + limite;
  e_->aoVencer = std::move(aoVencer);
  if (e_->acordar) e_->acordar();
}

void RetornoLocal::aoSair(std::function<void()> f) const {
  std::lock_guard t(e_->mu);
  e_->aoSair = std::move(f);
}

std::string PedidoLocal::cabecalho(std::string_view nome) const {
  std::string n = texto::minusculasASCII(nome);
  for (const auto& [k, v] : cabecalhos)
    if (k == n) return v;
  return {};
}

TratadorLocal tratadorImediato(std::function<RespostaLocal(const PedidoLocal&)> f) {
  return [f = std::move(f)](const PedidoLocal& p, const RetornoLocal& r) { r.enviar(f(p)); };
}

struct ServidorHTTP::Impl {
  TratadorLocal tratador;
  ConfigServidor config;
  std::string token;
  int porta = 0;
  std::string hostEsperado;    // "127.0.0.1:<port>"
  std::string origemEsperada;  // "http://127.0.0.1:<port>"

  asio::io_context ioc;
  asio::strand<asio::io_context::executor_type> estrAceite{asio::make_strand(ioc)};
  tcp::acceptor aceitador{estrAceite};
  std::vector<std::thread> tarefas;

  std::mutex muSessoes;
  bool parando = false;
  uint64_t proxSessao = 0;
  std::map<uint64_t, std::weak_ptr<beast::tcp_stream>> sessoes;
  bool parado = false;  // parar() ran (guarded by muParar)
  std::mutex muParar;

  asio::awaitable<void> aceitar();
  asio::awaitable<void> sessao(std::shared_ptr<beast::tcp_stream> fluxo);
  asio::awaitable<void> fecharComCalma(beast::tcp_stream& fluxo);
  asio::awaitable<bool> escrever(beast::tcp_stream& fluxo, unsigned versao, RespostaLocal r, bool manter,
                                 bool soCabecalho);
};

namespace {

RespostaLocal simples(int status, std::string texto) {
  RespostaLocal r;
  r.status = status;
  r.tipo = "text/plain; charset=utf-8";
  r.corpo = std::move(texto);
  return r;
}

}  // namespace

asio::awaitable<void> ServidorHTTP::Impl::fecharComCalma(beast::tcp_stream& fluxo) {
  // Closing with unread data would reset the connection before the client
  // reads our answer: stop sending, read a little of what is left, then close.
  beast::error_code ec;
  fluxo.socket().shutdown(tcp::socket::shutdown_send, ec);
  fluxo.expires_after(std::chrono::seconds(1));
  char lixo[8192];
  std::size_t total = 0;
  while (total < (256u << 10)) {
    auto [e, n] = co_await fluxo.async_read_some(asio::buffer(lixo), semErro);
    if (e) break;
    total += n;
  }
  fluxo.socket().close(ec);
}

asio::awaitable<bool> ServidorHTTP::Impl::escrever(beast::tcp_stream& fluxo, unsigned versao, RespostaLocal r,
                                                   bool manter, bool soCabecalho) {
  int status = r.status;
  if (status < 100 || status > 999) status = 500;
  http::response<http::string_body> res;
  res.version(versao);
  res.result(static_cast<unsigned>(status));
  if (!r.tipo.empty() && !temQuebra(r.tipo)) res.set(http::field::content_type, r.tipo);
  for (const auto& [k, v] : r.cabecalhos)
    if (!k.empty() && !temQuebra(k) && !temQuebra(v)) res.insert(k, v);
  // These statuses carry no body.
  if (status / 100 == 1 || status == 204 || status == 304) r.corpo.clear();
  res.body() = std::move(r.corpo);
  res.keep_alive(manter);
  res.prepare_payload();
  fluxo.expires_after(std::chrono::seconds(30));
  if (soCabecalho) {
    // HEAD: the length the body would have, and no body, or the next
    // request on this connection would be read from the middle of it.
    http::response<http::empty_body> cab(std::move(res.base()));
    auto [ec, n] = co_await http::async_write(fluxo, cab, semErro);
    co_return !ec;
  }
  auto [ec, n] = co_await http::async_write(fluxo, res, semErro);
  co_return !ec;
}

asio::awaitable<void> ServidorHTTP::Impl::aceitar() {
  for (;;) {
    auto [ec, s] = co_await aceitador.async_accept(asio::make_strand(ioc), semErro);
    if (ec) {
      {
        std::lock_guard t(muSessoes);
        if (parando) co_return;
      }
      if (ec == asio::error::operation_aborted || ec == asio::error::bad_descriptor) co_return;
      // Out of descriptors and the like: breathe, then go on.
      asio::steady_timer pausa(estrAceite, std::chrono::milliseconds(100));
      co_await pausa.async_wait(semErro);
      continue;
    }
    auto fluxo = std::make_shared<beast::tcp_stream>(std::move(s));
    auto ex = fluxo->get_executor();
    asio::co_spawn(ex, sessao(std::move(fluxo)), [](std::exception_ptr) {});
  }
}

asio::awaitable<void> ServidorHTTP::Impl::sessao(std::shared_ptr<beast::tcp_stream> fluxoPtr) {
  uint64_t id = 0;
  {
    std::lock_guard t(muSessoes);
    if (parando) co_return;
    id = ++proxSessao;
    sessoes[id] = fluxoPtr;
  }
  struct Baixa {
    Impl* s;
    uint64_t id;
    ~Baixa() {
      std::lock_guard t(s->muSessoes);
      s->sessoes.erase(id);
    }
  } baixa{this, id};

  auto& fluxo = *fluxoPtr;
  beast::flat_buffer buf(tetoLeitura);
  const std::string prefixo = "/" + token + "/";

  for (;;) {
    http::request_parser<http::empty_body> cab;
    cab.header_limit(16 * 1024);
    cab.body_limit(boost::none);  // the body is cut by us, at the cap
    fluxo.expires_after(config.limiteCabecalho);
    auto [ecCab, nCab] = co_await http::async_read_header(fluxo, buf, cab, semErro);
    if (ecCab) {
      // A slow or silent client is dropped without an answer; a malformed
      // header gets one.
      if (ecCab == beast::error::timeout || ecCab == http::error::end_of_stream || ecCab == asio::error::eof ||
          ecCab == asio::error::operation_aborted || ecCab == asio::error::connection_reset) {
        beast::error_code e;
        fluxo.socket().close(e);
        co_return;
      }
      int st = ecCab == http::error::header_limit ? 431 : 400;
      co_await escrever(fluxo, 11, simples(st, st == 431 ? "cabeçalho grande demais\n" : "pedido malformado\n"),
                        false, false);
      co_await fecharComCalma(fluxo);
      co_return;
    }
    const auto& cabecalho = cab.get();
    unsigned versao = cabecalho.version();

    std::string alvo(cabecalho.target());
    std::string host(cabecalho[http::field::host]);
    bool cabeca = cabecalho.method() == http::verb::head;
    // Another page in a browser of this computer must not reach us: a
    // foreign Origin, or a fetch the browser itself calls cross-site. The
    // program's own pages send their own origin, or none.
    bool origemAlheia = cabecalho.find(http::field::origin) != cabecalho.end() &&
                        cabecalho[http::field::origin] != origemEsperada;
    bool deOutroSite = beast::iequals(cabecalho["Sec-Fetch-Site"], "cross-site");
    std::optional<RespostaLocal> recusa;
    if (host != hostEsperado || origemAlheia || deOutroSite) recusa = simples(403, "proibido\n");
    else if (!alvo.starts_with(prefixo)) recusa = simples(404, "não encontrado\n");
    // A form of another page can post text/plain without asking first; only
    // JSON, which a browser sends elsewhere only after asking, is read.
    else if (config.postSoJson && cabecalho.method() == http::verb::post && !ehJson(cabecalho[http::field::content_type]))
      recusa = simples(415, "só application/json\n");
    if (recusa) {
      co_await escrever(fluxo, versao, std::move(*recusa), false, cabeca);
      co_await fecharComCalma(fluxo);
      co_return;
    }

    PedidoLocal pedido;
    pedido.metodo = std::string(cabecalho.method_string());
    std::string resto = alvo.substr(prefixo.size());
    if (auto q = resto.find('?'); q != std::string::npos) {
      pedido.consulta = resto.substr(q + 1);
      resto.resize(q);
    }
    pedido.caminho = std::move(resto);
    for (const auto& f : cabecalho) pedido.cabecalhos.emplace_back(texto::minusculasASCII(f.name_string()), std::string(f.value()));
    bool manter = cabecalho.keep_alive();

    // The body, cut at the cap.
    if (!cab.is_done()) {
      if (beast::iequals(cabecalho[http::field::expect], "100-continue")) {
        http::response<http::empty_body> cont{http::status::continue_, versao};
        fluxo.expires_after(config.limiteCorpo);
        auto [e, n] = co_await http::async_write(fluxo, cont, semErro);
        if (e) co_return;
      }
      http::request_parser<http::buffer_body> corpo(std::move(cab));
      corpo.body_limit(boost::none);
      fluxo.expires_after(config.limiteCorpo);
      char pedaco[8192];
      while (!corpo.is_done()) {
        corpo.get().body().data = pedaco;
        corpo.get().body().size = sizeof pedaco;
        auto [e, n] = co_await http::async_read(fluxo, buf, corpo, semErro);
        if (e == http::error::need_buffer) e = {};
        if (e) {
          beast::error_code e2;
          fluxo.socket().close(e2);
          co_return;
        }
        std::size_t veio = sizeof pedaco - corpo.get().body().size;
        std::size_t cabe = config.tetoCorpo - pedido.corpo.size();
        pedido.corpo.append(pedaco, std::min(veio, cabe));
        if (veio > cabe) {
          pedido.corpoCortado = true;
          manter = false;  // the rest of the body is never read
          break;
        }
      }
    }
    fluxo.expires_never();

    // The handler, then its answer: at once, or later through the RetornoLocal.
    auto estado = std::make_shared<RetornoLocal::Estado>();
    RetornoLocal retorno(estado);
    try {
      tratador(pedido, retorno);
    } catch (...) {
      retorno.enviar(simples(500, "erro interno\n"));
    }

    auto relogio = std::make_shared<asio::steady_timer>(fluxo.get_executor());
    auto ex = fluxo.get_executor();
    {
      std::lock_guard t(estado->mu);
      // Runs under estado->mu; the posted wake-up moves the clock to the
      // past, so it also wakes a wait that has not started yet. It runs on
      // this session's strand, where the clock may already be gone.
      std::weak_ptr<asio::steady_timer> fraco = relogio;
      estado->acordar = [ex, fraco] {
        asio::post(ex, [fraco] {
          if (auto r = fraco.lock()) r->expires_at(Relogio::time_point::min());
        });
      };
    }
    // When the request is over nothing may call back into this session, and
    // callbacks that hold their own RetornoLocal must not keep it alive.
    struct Desarmar {
      RetornoLocal::Estado* e;
      ~Desarmar() {
        std::function<void()> v, s;
        std::lock_guard t(e->mu);
        e->encerrado = true;
        e->acordar = nullptr;
        v = std::move(e->aoVencer);
        s = std::move(e->aoSair);
        e->aoVencer = nullptr;
        e->aoSair = nullptr;
        e->temPrazo = false;
      }
    } desarmar{estado.get()};

    // While parked, keep reading: what arrives is kept for the next request,
    // and the end of the stream means the client went away. The watcher
    // wakes the clock when it ends.
    struct Vigia {
      bool parar = false;  // we stopped it
      bool fim = false;    // its read ended
      bool saiu = false;   // the client went away
    };
    auto vigia = std::make_shared<Vigia>();
    std::function<void()> vigiar = [&, vigia] {
      // A client that floods a parked request is dropped.
      if (buf.size() > tetoAdiantado) {
        vigia->fim = true;
        vigia->saiu = true;
        return;
      }
      fluxo.socket().async_read_some(buf.prepare(4096), [&, vigia](beast::error_code e, std::size_t n) {
        if (!e) buf.commit(n);
        if (!e && !vigia->parar && buf.size() <= tetoAdiantado) {
          vigiar();
          return;
        }
        vigia->fim = true;
        if (!vigia->parar) vigia->saiu = true;
        relogio->expires_at(Relogio::time_point::min());
      });
    };
    bool vigiando = false;

    RespostaLocal resposta;
    bool saiu = false;
    for (;;) {
      std::function<void()> vencer;
      Relogio::time_point ate = Relogio::time_point::max();
      {
        std::lock_guard t(estado->mu);
        if (estado->resposta) {
          resposta = std::move(*estado->resposta);
          estado->resposta.reset();
          break;
        }
        if (estado->temPrazo) {
          if (Relogio::now() >= estado->vence) {
            vencer = std::move(estado->aoVencer);
            estado->temPrazo = false;
          } else {
            ate = estado->vence;
          }
        }
      }
      if (vencer) {
        try {
          vencer();
        } catch (...) {
          retorno.enviar(simples(500, "erro interno\n"));
        }
        continue;
      }
      {
        std::lock_guard t(muSessoes);
        if (parando) {
          saiu = true;
          break;
        }
      }
      if (vigia->saiu) {
        saiu = true;
        break;
      }
      if (!vigiando) {
        vigiando = true;
        vigiar();
        if (vigia->saiu) continue;
      }
      relogio->expires_at(ate);
      co_await relogio->async_wait(semErro);
    }
    // The watcher's read must end before the buffer is used again.
    vigia->parar = true;
    if (vigiando && !vigia->fim) {
      beast::error_code e;
      fluxo.socket().cancel(e);
      while (!vigia->fim) {
        relogio->expires_at(Relogio::time_point::max());
        co_await relogio->async_wait(semErro);
      }
    }
    if (saiu) {
      std::function<void()> f;
      {
        std::lock_guard t(estado->mu);
        estado->encerrado = true;
        estado->acordar = nullptr;
        f = std::move(estado->aoSair);
      }
      if (f) {
        try {
          f();
        } catch (...) {
        }
      }
      beast::error_code e;
      fluxo.socket().close(e);
      co_return;
    }

    {
      std::lock_guard t(muSessoes);
      if (parando) manter = false;
    }
    if (!co_await escrever(fluxo, versao, std::move(resposta), manter, cabeca)) {
      beast::error_code e;
      fluxo.socket().close(e);
      co_return;
    }
    if (!manter) {
      co_await fecharComCalma(fluxo);
      co_return;
    }
  }
}

ServidorHTTP::ServidorHTTP(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ServidorHTTP::~ServidorHTTP() { parar(); }

Resultado<std::unique_ptr<ServidorHTTP>> ServidorHTTP::iniciar(TratadorLocal tratador, ConfigServidor config) {
  auto impl = std::make_unique<Impl>();
  impl->tratador = std::move(tratador);
  impl->config = config;
  auto token = tokenAleatorio(config.fonteSecreta);
  if (!token) return falha("não consegui abrir o servidor local: " + token.error().mensagem);
  impl->token = std::move(*token);

  beast::error_code ec;
  tcp::endpoint ponto(asio::ip::make_address_v4("127.0.0.1"), 0);
  // No address reuse: nobody else may share this port.
  impl->aceitador.open(ponto.protocol(), ec);
  if (!ec) impl->aceitador.bind(ponto, ec);
  if (!ec) impl->aceitador.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return falha(formatar("não consegui abrir o servidor local: %s", ec.message()), ec.value());
  impl->porta = impl->aceitador.local_endpoint(ec).port();
  if (ec) return falha(formatar("não consegui abrir o servidor local: %s", ec.message()), ec.value());
  impl->hostEsperado = formatar("127.0.0.1:%d", impl->porta);
  impl->origemEsperada = "http://" + impl->hostEsperado;

  asio::co_spawn(impl->estrAceite, impl->aceitar(), [](std::exception_ptr) {});
  int n = std::max(1, config.tarefas);
  Impl* p = impl.get();
  for (int i = 0; i < n; ++i) {
    impl->tarefas.emplace_back([p] {
      for (;;) {
        try {
          p->ioc.run();
          return;
        } catch (...) {
          // A handler's stray exception must not take the server down.
        }
      }
    });
  }
  return std::unique_ptr<ServidorHTTP>(new ServidorHTTP(std::move(impl)));
}

int ServidorHTTP::porta() const { return impl_->porta; }
const std::string& ServidorHTTP::token() const { return impl_->token; }
std::string ServidorHTTP::endereco() const { return formatar("http://127.0.0.1:%d/%s/", impl_->porta, impl_->token); }

void ServidorHTTP::parar() {
  if (!impl_) return;
  {
    std::lock_guard t(impl_->muParar);
    if (impl_->parado) return;
    impl_->parado = true;
  }
  auto* p = impl_.get();
  {
    std::lock_guard t(p->muSessoes);
    p->parando = true;
    for (auto& [id, fraco] : p->sessoes) {
      if (auto f = fraco.lock()) {
        asio::post(f->get_executor(), [fraco = fraco] {
          if (auto f = fraco.lock()) {
            beast::error_code e;
            f->socket().shutdown(tcp::socket::shutdown_both, e);
            f->socket().close(e);
          }
        });
      }
    }
  }
  asio::post(p->estrAceite, [p] {
    beast::error_code e;
    p->aceitador.close(e);
  });
  for (auto& t : p->tarefas)
    if (t.joinable()) t.join();
}
