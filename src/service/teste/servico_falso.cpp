// The fake speaks HTTP/1.1 itself, on its own socket, rather than through
// the program's loopback server: a misbehaving reply needs control of every
// byte and of the connection (half a body, a Content-Length that lies, a
// connection dropped mid-reply), which a well-behaved server never gives.
// Every answer closes its connection, so each request picks its reply anew.
#include "service/teste/servico_falso.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "base/formato.h"
#include "base/texto.h"

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

namespace {

// Accepts loopback connections, reads one HTTP request from each, records it and writes the
// scripted reply, well formed or deliberately broken. aceitar spawns a sessao per connection;
// Conexao::rodar parses the request, ServicoFalso::atender records it and picks the reply under
// mu_, and Conexao::responder sends it and closes. Two threads run all coroutines, and each
// connection has its own strand, so its timer and its reads do not overlap. Socket errors come
// back as values through semErro, not as exceptions. Servidor must stop before the scripts and
// records it uses are destroyed.
constexpr auto semErro = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t tetoCabecalho = 16u << 10;
constexpr std::size_t tetoCorpo = 32u << 20;  // reports uploaded to the CRM are a few megabytes
constexpr auto limiteLeitura = 10s;             // to read one whole request

// The result is a view into the caller's text, so it must be copied before that text goes away.
std::string_view aparar(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string fraseDe(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// The status line and the header, up to the blank line.
std::string cabecalhoDe(int status, const std::string& tipo, const std::string& tamanho) {
  std::string h = formatar("HTTP/1.1 %d %s\r\n", status, fraseDe(status));
  if (!tipo.empty()) h += "Content-Type: " + tipo + "\r\n";
  // An empty tamanho selects chunked encoding; otherwise the text is announced as it stands, even
  // when it does not match the body that follows, which tamanhoErrado relies on.
  h += tamanho.empty() ? std::string("Transfer-Encoding: chunked\r\n") : "Content-Length: " + tamanho + "\r\n";
  h += "Connection: close\r\n\r\n";
  return h;
}

// Wraps s as one chunk: its size in hexadecimal, CRLF, the data, CRLF. 26 bytes start with "1a".
// An empty s would give "0" and two CRLFs, which is the end of a chunked body, so callers that
// want the body to go on must not pass one.
std::string pedaco(std::string_view s) {
  char n[20];
  auto [fim, ec] = std::to_chars(n, n + sizeof n, s.size(), 16);
  return std::string(n, fim) + "\r\n" + std::string(s) + "\r\n";
}

// One connection: the request, then the scripted reply, good or bad.
class Conexao : public std::enable_shared_from_this<Conexao> {
 public:
  // s_ is declared before relogio_ and so is already built when its executor is read. The timer
  // thus runs on the connection's strand, and its handler cannot close the socket while the
  // coroutine is using it.
  Conexao(tcp::socket s, ServicoFalso* dono, const std::string& prefixo)
      : s_(std::move(s)), relogio_(s_.get_executor()), dono_(dono), prefixo_(prefixo) {}

  asio::awaitable<void> rodar();
  tcp::socket& socket() { return s_; }

 private:
  asio::awaitable<bool> garantir(std::size_t n);
  asio::awaitable<bool> linha(std::string& saida);
  asio::awaitable<bool> lerCorpo(std::string& corpo, bool emPedacos, std::size_t tamanho);
  asio::awaitable<bool> mandar(std::string_view s);
  asio::awaitable<void> esperarSaida();
  asio::awaitable<void> fecharComCalma();
  asio::awaitable<void> pausa(std::chrono::milliseconds d);
  asio::awaitable<void> responder(RespostaFalsa r, bool semCorpo);
  void fechar() {
    boost::system::error_code e;
    s_.close(e);
  }

  tcp::socket s_;
  asio::steady_timer relogio_;
  ServicoFalso* dono_;
  std::string prefixo_;  // "/" + token + "/"
  std::string buf_;      // read but not yet used
};

}  // namespace

// The listener and its threads. Connections run as coroutines on a strand each.
struct ServicoFalso::Servidor {
  std::atomic<int> abertas{0};  // first: connections still count down while the rest goes away
  asio::io_context ioc;
  tcp::acceptor aceitador{ioc};
  std::vector<std::thread> tarefas;
  std::string token;
  int porta = 0;

  // Conexao has no access to the private ServicoFalso::atender; Servidor, as a nested type, does
  // and passes the call on.
  static RespostaFalsa atender(ServicoFalso* f, PedidoFalso p) { return f->atender(std::move(p)); }

  // Stopping makes run() return in the threads, and joining waits for them. Only then is ioc
  // destroyed, which also destroys the coroutines still suspended, so stalled connections end here
  // without a client having to leave.
  ~Servidor() {
    ioc.stop();
    for (auto& t : tarefas)
      if (t.joinable()) t.join();
  }
};

namespace {

// Counts in a destructor so that the number also goes down when a coroutine is destroyed while
// suspended or left by an exception.
struct Contagem {
  std::atomic<int>* n;
  explicit Contagem(std::atomic<int>* c) : n(c) { ++*n; }
  ~Contagem() { --*n; }
};

// The shared_ptr parameter lives in the coroutine frame and keeps the connection alive until rodar
// ends.
asio::awaitable<void> sessao(std::shared_ptr<Conexao> c, ServicoFalso::Servidor* srv) {
  Contagem conta(&srv->abertas);
  co_await c->rodar();
}

asio::awaitable<void> aceitar(ServicoFalso::Servidor* srv, ServicoFalso* dono) {
  const std::string prefixo = "/" + srv->token + "/";
  for (;;) {
    auto [e, s] = co_await srv->aceitador.async_accept(asio::make_strand(srv->ioc), semErro);
    if (e) {
      // A cancelled accept or a closed acceptor ends the loop. Other errors, such as running out
      // of descriptors, are retried after 50 ms so that the loop does not spin.
      if (e == asio::error::operation_aborted || !srv->aceitador.is_open()) co_return;
      asio::steady_timer t(srv->ioc, 50ms);
      co_await t.async_wait(semErro);
      continue;
    }
    auto c = std::make_shared<Conexao>(std::move(s), dono, prefixo);
    // The executor is taken first because c is moved in the next call, and the order in which
    // arguments are evaluated is not fixed.
    auto ex = c->socket().get_executor();
    asio::co_spawn(ex, sessao(std::move(c), srv), asio::detached);
  }
}

// Reads until buf_ holds at least n bytes. A read may bring more; the surplus stays in buf_ for
// the next step, so a header and the start of its body can arrive together.
asio::awaitable<bool> Conexao::garantir(std::size_t n) {
  while (buf_.size() < n) {
    char tmp[16384];
    auto [e, lidos] = co_await s_.async_read_some(asio::buffer(tmp), semErro);
    if (e) co_return false;
    buf_.append(tmp, lidos);
  }
  co_return true;
}

// One line ending in CRLF (without it), from the buffer and the socket.
asio::awaitable<bool> Conexao::linha(std::string& saida) {
  for (;;) {
    if (auto p = buf_.find("\r\n"); p != std::string::npos) {
      saida = buf_.substr(0, p);
      buf_.erase(0, p + 2);
      co_return true;
    }
    if (buf_.size() > tetoCabecalho) co_return false;
    // Asking for one byte more than is held forces at least one new read; the search for CRLF then
    // starts again.
    if (!co_await garantir(buf_.size() + 1)) co_return false;
  }
}

asio::awaitable<bool> Conexao::lerCorpo(std::string& corpo, bool emPedacos, std::size_t tamanho) {
  // Bytes past tetoCorpo are consumed but not stored, so the stream stays in step and the request
  // still gets its answer. With 33554430 bytes stored and n = 10, 2 are kept and 8 dropped. The
  // inner min keeps the subtraction from going below zero.
  auto guardar = [&](std::size_t n) {
    corpo.append(buf_, 0, std::min(n, tetoCorpo - std::min(tetoCorpo, corpo.size())));
    buf_.erase(0, n);
  };
  if (!emPedacos) {
    while (tamanho > 0) {
      if (buf_.empty() && !co_await garantir(1)) co_return false;
      // Takes what is there, up to what is still due: with 10 bytes expected and 4 in the buffer,
      // 4 are stored and 6 remain.
      std::size_t n = std::min(tamanho, buf_.size());
      guardar(n);
      tamanho -= n;
    }
    co_return true;
  }
  for (;;) {
    std::string l;
    if (!co_await linha(l)) co_return false;
    std::size_t n = 0;
    // Parsing stops at the first character that is not a hexadecimal digit, so a chunk extension
    // after ";" is ignored. A line with no digit at the start fails.
    auto [p, ec] = std::from_chars(l.data(), l.data() + l.size(), n, 16);
    if (ec != std::errc() || p == l.data()) co_return false;
    if (n == 0) {
      // Trailers up to the blank line.
      do {
        if (!co_await linha(l)) co_return false;
      } while (!l.empty());
      co_return true;
    }
    // The two extra bytes are the CRLF that closes the chunk; they are dropped below, after the
    // data is stored.
    if (!co_await garantir(n + 2)) co_return false;
    guardar(n);
    buf_.erase(0, 2);
  }
}

asio::awaitable<bool> Conexao::mandar(std::string_view s) {
  auto [e, n] = co_await asio::async_write(s_, asio::buffer(s.data(), s.size()), semErro);
  co_return !e;
}

// Holds the connection, answering nothing, until the client goes away.
asio::awaitable<void> Conexao::esperarSaida() {
  relogio_.cancel();
  char tmp[4096];
  for (;;) {
    auto [e, n] = co_await s_.async_read_some(asio::buffer(tmp), semErro);
    if (e) break;
  }
  fechar();
}

asio::awaitable<void> Conexao::fecharComCalma() {
  // Closing with unread data would reset the connection before the client
  // reads the answer: stop sending, read what is left for a moment, close.
  boost::system::error_code e;
  s_.shutdown(tcp::socket::shutdown_send, e);
  relogio_.expires_after(1s);
  // Closing the socket makes the pending read below fail, which bounds the wait to 1 s. A
  // cancelled timer calls the handler with an error, and then it does nothing. The captured self
  // keeps the connection alive until the handler has run.
  relogio_.async_wait([self = shared_from_this()](boost::system::error_code x) {
    if (!x) self->fechar();
  });
  char tmp[4096];
  for (;;) {
    auto [x, n] = co_await s_.async_read_some(asio::buffer(tmp), semErro);
    if (x) break;
  }
  relogio_.cancel();
  fechar();
}

asio::awaitable<void> Conexao::pausa(std::chrono::milliseconds d) {
  asio::steady_timer t(s_.get_executor(), d);
  co_await t.async_wait(semErro);
}

asio::awaitable<void> Conexao::rodar() {
  // A client that never finishes its request is dropped.
  relogio_.expires_after(limiteLeitura);
  // One deadline covers the whole request and is not renewed by each read, so a client sending a
  // byte at a time is dropped too. When it fires, the pending read fails and rodar leaves through
  // fechar.
  relogio_.async_wait([self = shared_from_this()](boost::system::error_code e) {
    if (!e) self->fechar();
  });

  std::string primeira;
  if (!co_await linha(primeira)) co_return fechar();
  PedidoFalso p;
  std::string alvo, versao;
  {
    auto a = primeira.find(' ');
    // A missing first space carries npos into b, so one test rejects both cases. For "GET /t/x
    // HTTP/1.1", a is 3 and b is 8, and alvo becomes "/t/x".
    auto b = a == std::string::npos ? a : primeira.find(' ', a + 1);
    if (b == std::string::npos) co_return fechar();
    p.metodo = primeira.substr(0, a);
    alvo = primeira.substr(a + 1, b - a - 1);
    versao = primeira.substr(b + 1);
  }
  std::size_t total = 0;
  for (;;) {
    std::string l;
    if (!co_await linha(l)) co_return fechar();
    if (l.empty()) break;
    total += l.size();
    if (total > tetoCabecalho) co_return fechar();
    auto c = l.find(':');
    if (c == std::string::npos) continue;
    // Names are stored in lower case because PedidoFalso::cabecalho lowers only the name it is
    // asked for.
    p.cabecalhos.emplace_back(texto::minusculasASCII(aparar(std::string_view(l).substr(0, c))),
                              std::string(aparar(std::string_view(l).substr(c + 1))));
  }
  bool emPedacos = texto::minusculasASCII(p.cabecalho("Transfer-Encoding")).find("chunked") != std::string::npos;
  std::size_t tamanho = 0;
  // Chunked encoding wins over Content-Length. The whole value must be a number: "12x" closes the
  // connection.
  if (std::string t = p.cabecalho("Content-Length"); !t.empty() && !emPedacos) {
    auto [q, ec] = std::from_chars(t.data(), t.data() + t.size(), tamanho);
    if (ec != std::errc() || q != t.data() + t.size()) co_return fechar();
  }
  // A client that sent this header may hold its body back until the interim answer arrives, so it
  // must go out before lerCorpo waits for the body.
  if ((emPedacos || tamanho > 0) && texto::minusculasASCII(p.cabecalho("Expect")) == "100-continue") {
    const std::string continua = "HTTP/1.1 100 Continue\r\n\r\n";
    if (!co_await mandar(continua)) co_return fechar();
  }
  if (!co_await lerCorpo(p.corpo, emPedacos, tamanho)) co_return fechar();
  // The deadline is for reading alone; left running, it would cut off replies with a long delay or
  // a stall.
  relogio_.cancel();

  bool semCorpo = p.metodo == "HEAD";
  // A request outside this server's token gets a plain 404 and is not recorded, so it does not
  // show up in pedidos().
  if (!alvo.starts_with(prefixo_)) {
    RespostaFalsa r{404, "não encontrado\n"};
    r.tipo = "text/plain; charset=utf-8";
    co_await responder(std::move(r), semCorpo);
    co_return;
  }
  // The prefix ends in "/", and stepping back one character keeps that slash as the start of the
  // path: with "/t/" as prefix, "/t/api" becomes "/api".
  std::string resto = alvo.substr(prefixo_.size() - 1);
  if (auto q = resto.find('?'); q != std::string::npos) {
    p.consulta = resto.substr(q + 1);
    resto.resize(q);
  }
  p.caminho = std::move(resto);
  // The request is recorded before the delay, so a test sees it in pedidos() even when its client
  // gave up waiting.
  RespostaFalsa r = ServicoFalso::Servidor::atender(dono_, std::move(p));
  if (r.demora.count() > 0) co_await pausa(r.demora);
  co_await responder(std::move(r), semCorpo);
}

asio::awaitable<void> Conexao::responder(RespostaFalsa r, bool semCorpo) {
  // Every text sent lives in a named variable across its co_await: GCC 12
  // mishandles temporaries (and ?:) inside co_await expressions.
  int status = r.status < 100 || r.status > 999 ? 500 : r.status;
  if (status / 100 == 1 || status == 204 || status == 304) semCorpo = true;
  if (semCorpo) r.corpo.clear();
  const std::string inteiro = std::to_string(r.corpo.size());
  // Half is rounded up, and the header still announces the full size: for a body of 5 bytes, 3 are
  // sent after "Content-Length: 5".
  const std::string meio = cabecalhoDe(status, r.tipo, inteiro) + r.corpo.substr(0, (r.corpo.size() + 1) / 2);
  switch (r.desvio) {
    case Desvio::nenhum: {
      const std::string tudo = cabecalhoDe(status, r.tipo, inteiro) + r.corpo;
      if (co_await mandar(tudo)) co_await fecharComCalma();
      break;
    }
    case Desvio::calarAntes:
      co_await esperarSaida();
      break;
    case Desvio::calarNoMeio:
      if (co_await mandar(meio)) co_await esperarSaida();
      break;
    case Desvio::fecharJa:
      break;
    case Desvio::fecharNoMeio:
      (void)co_await mandar(meio);
      break;
    case Desvio::tamanhoErrado: {
      const std::string tudo = cabecalhoDe(status, r.tipo, std::to_string(r.tamanho)) + r.corpo;
      if (co_await mandar(tudo)) co_await fecharComCalma();
      break;
    }
    case Desvio::enorme: {
      // Pieces of one block made once: many megabytes never sit in memory.
      std::string bloco;
      // An empty corpo would never fill the block and the loop below would not end, so a blank is
      // used instead.
      const std::string padrao = r.corpo.empty() ? std::string(" ") : r.corpo;
      while (bloco.size() < (64u << 10)) bloco += padrao;
      // Cuts the overshoot, so the pattern starts afresh in each block: 3-byte text fills 65538
      // bytes and loses the last 2.
      bloco.resize(64u << 10);
      const std::string cab = cabecalhoDe(status, r.tipo, r.emPedacos ? std::string() : std::to_string(r.tamanho));
      bool ok = co_await mandar(cab);
      std::string envio;
      // With tamanho 150000 the pieces are 65536, 65536 and 18928 bytes. A failed send, when the
      // client has left, ends the loop early.
      for (std::size_t falta = r.tamanho; falta > 0 && ok;) {
        std::size_t n = std::min(falta, bloco.size());
        if (r.emPedacos)
          envio = pedaco(std::string_view(bloco.data(), n));
        else
          envio.assign(bloco.data(), n);
        ok = co_await mandar(envio);
        falta -= n;
      }
      if (ok && r.emPedacos) {
        envio = "0\r\n\r\n";
        ok = co_await mandar(envio);
      }
      if (ok) co_await fecharComCalma();
      break;
    }
    case Desvio::semFim: {
      const std::string cab = cabecalhoDe(status, r.tipo, std::string());
      if (!co_await mandar(cab)) break;
      const std::string primeiro = pedaco(r.corpo);
      // An empty first chunk would be read as the end of the body, so it is not sent.
      if (!r.corpo.empty() && !co_await mandar(primeiro)) break;
      const std::string branco = pedaco(" ");
      // At least 1 ms, so that an interval of zero does not become a busy loop. The loop below
      // ends when a send fails because the client is gone.
      const auto passo = std::max(r.intervalo, std::chrono::milliseconds(1));
      for (;;) {
        co_await pausa(passo);
        if (!co_await mandar(branco)) break;
      }
      break;
    }
  }
  // Every case ends here. Closing again after fecharComCalma or esperarSaida is harmless, since
  // the error code is ignored.
  fechar();
}

}  // namespace

// Returns the first match, so of a repeated header the later values are seen only in cabecalhos.
std::string PedidoFalso::cabecalho(std::string_view nome) const {
  std::string n = texto::minusculasASCII(nome);
  for (const auto& [k, v] : cabecalhos)
    if (k == n) return v;
  return {};
}

Resultado<std::unique_ptr<ServicoFalso>> ServicoFalso::iniciar() {
  std::unique_ptr<ServicoFalso> f(new ServicoFalso());
  auto srv = std::make_unique<Servidor>();
  auto token = tokenAleatorio();
  if (!token) return std::unexpected(token.error());
  srv->token = std::move(*token);
  boost::system::error_code ec;
  // Port 0 lets the system pick a free one, so several servers can run at once; the port actually
  // given is read back after listen. Each step runs only if the one before it succeeded.
  tcp::endpoint ponto(asio::ip::make_address_v4("127.0.0.1"), 0);
  srv->aceitador.open(ponto.protocol(), ec);
  if (!ec) srv->aceitador.bind(ponto, ec);
  if (!ec) srv->aceitador.listen(asio::socket_base::max_listen_connections, ec);
  if (!ec) srv->porta = srv->aceitador.local_endpoint(ec).port();
  if (ec) return falha(formatar("não consegui abrir o serviço falso: %s", ec.message()), ec.value());
  // Spawned before the threads start: the waiting accept is the work that keeps run() from
  // returning at once. The token must already be set, because aceitar builds its prefix from it.
  asio::co_spawn(srv->ioc, aceitar(srv.get(), f.get()), asio::detached);
  Servidor* s = srv.get();
  for (int i = 0; i < 2; ++i)
    srv->tarefas.emplace_back([s] {
      for (;;) {
        try {
          s->ioc.run();
          return;
        } catch (...) {
          // A stray exception of one connection must not stop the others.
        }
      }
    });
  // Moving the unique_ptr leaves the Servidor at the same address, so the pointers held by the
  // threads and by aceitar stay valid.
  f->srv_ = std::move(srv);
  return f;
}

// Stops and joins the threads while mu_, the scripts and the records still exist, since atender
// may be using them.
ServicoFalso::~ServicoFalso() { srv_.reset(); }

std::string ServicoFalso::base() const { return formatar("http://127.0.0.1:%d/%s", srv_->porta, srv_->token); }

int ServicoFalso::conexoesAbertas() const { return srv_->abertas.load(); }

std::string ServicoFalso::jsonAninhado(std::size_t niveis) { return std::string(niveis, '[') + std::string(niveis, ']'); }

void ServicoFalso::responder(const std::string& metodo, const std::string& caminho, RespostaFalsa r) {
  // Tests call from their own thread while the server threads are in atender, so scripts and
  // records are touched only under mu_.
  std::lock_guard t(mu_);
  fixas_[{metodo, caminho}] = std::move(r);
}

void ServicoFalso::enfileirar(const std::string& metodo, const std::string& caminho, RespostaFalsa r) {
  std::lock_guard t(mu_);
  filas_[{metodo, caminho}].push_back(std::move(r));
}

std::vector<PedidoFalso> ServicoFalso::pedidos() const {
  std::lock_guard t(mu_);
  // Returns a copy, which later requests do not change.
  return recebidos_;
}

std::vector<PedidoFalso> ServicoFalso::pedidos(std::string_view metodo, std::string_view caminho) const {
  std::lock_guard t(mu_);
  std::vector<PedidoFalso> r;
  for (const auto& p : recebidos_)
    if (p.metodo == metodo && p.caminho == caminho) r.push_back(p);
  return r;
}

void ServicoFalso::esquecerPedidos() {
  std::lock_guard t(mu_);
  recebidos_.clear();
}

RespostaFalsa ServicoFalso::atender(PedidoFalso f) {
  std::lock_guard t(mu_);
  // The key is copied out before f is moved into the records. Requests without a script are
  // recorded as well.
  std::pair<std::string, std::string> chave{f.metodo, f.caminho};
  recebidos_.push_back(std::move(f));
  // A queued reply is moved out and used once. When the queue is empty the fixed reply is copied
  // and stays for the next request; with neither, the answer is 404.
  if (auto q = filas_.find(chave); q != filas_.end() && !q->second.empty()) {
    RespostaFalsa r = std::move(q->second.front());
    q->second.pop_front();
    return r;
  }
  if (auto x = fixas_.find(chave); x != fixas_.end()) return x->second;
  return {404, semRota};
}
