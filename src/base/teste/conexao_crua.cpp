/*
 * Talks raw HTTP over loopback TCP and checks what the server does with each connection, also
 * measuring this process's memory and descriptors. Each socket operation is started asynchronously
 * and then driven to completion by rodar on the client's event loop, which gives blocking calls
 * with a time limit. Bytes read go into a per-connection buffer, from which ler cuts one reply at
 * a time, leaving later bytes for the next call. The two runners at the end build on this: one
 * plays listed cases, the other drips a header byte by byte over many connections. A client must
 * be declared before its connections, because their sockets use its loop.
 */
#include "base/teste/conexao_crua.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <thread>

#include <boost/asio.hpp>

#include "base/texto.h"

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Relogio = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Strips only spaces and tabs, and returns a view into the caller's text, so that text must
// outlive the result.
std::string_view aparar(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Time left until the deadline, clamped at zero. Less than a millisecond left also truncates to
// zero, and rodar then skips its timed run and goes straight to cancelling.
milliseconds falta(Relogio::time_point ate) {
  auto d = std::chrono::duration_cast<milliseconds>(ate - Relogio::now());
  return d.count() > 0 ? d : milliseconds(0);
}

}  // namespace

std::string RespostaCrua::cabecalho(std::string_view nome) const {
  // Only the searched name is lowered here; the match relies on ler having stored its names in
  // lower case.
  std::string n = texto::minusculasASCII(nome);
  for (const auto& [k, v] : cabecalhos)
    if (k == n) return v;
  return {};
}

struct ClienteCru::Impl {
  asio::io_context ioc;
};

struct ConexaoCrua::Impl {
  // Borrowed from the ClienteCru, so the loop must still exist when this socket is destroyed.
  asio::io_context& ioc;
  tcp::socket s;
  std::string guardado;  // read but not yet taken
  bool fim = false;      // the server ended the stream

  explicit Impl(asio::io_context& c) : ioc(c), s(c) {}

  // Runs one asynchronous operation to its end or until the limit; a
  // stopped operation is cancelled and drained, so the loop is left idle.
  template <typename Iniciar>
  boost::system::error_code rodar(milliseconds limite, Iniciar iniciar, std::size_t* n = nullptr) {
    bool feito = false;
    boost::system::error_code ec;
    // The handler writes to locals of this call by reference, so rodar must not return before it
    // has run. The default for k lets the same handler serve connect, which passes only an error,
    // and read or write, which also pass a byte count.
    iniciar([&](boost::system::error_code e, std::size_t k = 0) {
      ec = e;
      if (n) *n = k;
      feito = true;
    });
    // A loop that ran out of work stays stopped, and without the restart the next run would return
    // at once.
    ioc.restart();
    if (limite.count() > 0) ioc.run_for(limite);
    if (feito) return ec;
    boost::system::error_code ig;
    // Cancelling only queues the handler with an error; the loop below must still run it, or it
    // would later write to dead locals and to the caller's buffer.
    s.cancel(ig);
    ioc.restart();
    while (!feito && ioc.run_one() > 0) {
    }
    return asio::error::timed_out;
  }

  // Reads more into `guardado`; false when nothing more can come in time.
  bool lerMais(Relogio::time_point ate) {
    if (fim) return false;
    char pedaco[16384];
    std::size_t n = 0;
    auto ec = rodar(
        falta(ate), [&](auto h) { s.async_read_some(asio::buffer(pedaco), h); }, &n);
    // Appended before the error is looked at: a read may finish while it is being cancelled, and
    // its bytes must not be lost. That is also why a timeout with n above zero counts as progress.
    guardado.append(pedaco, n);
    if (ec == asio::error::timed_out) return n > 0;
    if (ec) {
      // An orderly end and a broken connection are treated alike: no further read is tried, but
      // bytes already buffered can still be taken.
      fim = true;
      return n > 0;
    }
    return true;
  }
};

ConexaoCrua::ConexaoCrua(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ConexaoCrua::~ConexaoCrua() { fechar(); }

bool ConexaoCrua::mandar(std::string_view bytes, milliseconds limite) {
  // The buffer only points at the caller's bytes. This works because rodar returns after the write
  // handler has run, never while the write is pending.
  auto ec = impl_->rodar(limite, [&](auto h) { asio::async_write(impl_->s, asio::buffer(bytes), h); });
  return !ec;
}

std::optional<RespostaCrua> ConexaoCrua::ler(milliseconds limite) {
  auto& m = *impl_;
  // One deadline covers header and body together, so a reply that trickles in cannot renew its
  // limit with each piece.
  const auto ate = Relogio::now() + limite;
  std::size_t fimCab;
  while ((fimCab = m.guardado.find("\r\n\r\n")) == std::string::npos)
    if (!m.lerMais(ate)) return std::nullopt;

  // A view into the buffer: nothing may be read into or erased from guardado until the header has
  // been parsed and copied out.
  std::string_view cab(m.guardado.data(), fimCab);
  RespostaCrua r;
  auto eol = cab.find("\r\n");
  std::string_view linha = cab.substr(0, eol);
  // In "HTTP/1.1 200" the version takes offsets 0 to 7, a space sits at 8 and the status at 9 to
  // 11, hence the minimum of 12 characters.
  if (!linha.starts_with("HTTP/1.") || linha.size() < 12) return std::nullopt;
  auto [p, e] = std::from_chars(linha.data() + 9, linha.data() + 12, r.status);
  if (e != std::errc()) return std::nullopt;
  while (eol != std::string_view::npos) {
    // Skips the CR LF that ended the previous line. On the last header line find gives npos, the
    // line runs to the end of cab and the loop stops.
    std::size_t ini = eol + 2;
    eol = cab.find("\r\n", ini);
    std::string_view l = cab.substr(ini, eol == std::string_view::npos ? std::string_view::npos : eol - ini);
    auto dois = l.find(':');
    if (dois == std::string_view::npos) return std::nullopt;
    r.cabecalhos.emplace_back(texto::minusculasASCII(aparar(l.substr(0, dois))), std::string(aparar(l.substr(dois + 1))));
  }
  // The 4 is the blank line's CR LF CR LF; what remains is the body and perhaps the start of
  // another reply.
  m.guardado.erase(0, fimCab + 4);

  if (r.status / 100 == 1 || r.status == 204 || r.status == 304) return r;
  std::string tam = r.cabecalho("content-length");
  if (tam.empty()) {
    while (m.lerMais(ate)) {
    }
    // Without a length only the end of the stream marks a whole body, so running out of time gives
    // nothing rather than a partial reply.
    if (!m.fim) return std::nullopt;
    r.corpo = std::move(m.guardado);
    m.guardado.clear();
    return r;
  }
  std::size_t n = 0;
  auto [q, e2] = std::from_chars(tam.data(), tam.data() + tam.size(), n);
  // The whole value must be a number: "12a" parses as 12 but stops before the end, and is refused.
  if (e2 != std::errc() || q != tam.data() + tam.size()) return std::nullopt;
  while (m.guardado.size() < n)
    if (!m.lerMais(ate)) return std::nullopt;
  r.corpo = m.guardado.substr(0, n);
  m.guardado.erase(0, n);
  return r;
}

bool ConexaoCrua::esperarFechamento(milliseconds limite) {
  auto& m = *impl_;
  const auto ate = Relogio::now() + limite;
  while (!m.fim) {
    // Dropped on each turn so that a server that keeps sending does not make the buffer grow.
    m.guardado.clear();
    if (!m.lerMais(ate) && !m.fim) return false;
  }
  return true;
}

bool ConexaoCrua::quieta() {
  auto& m = *impl_;
  // Bytes left over from ler count as noise too, which is how an unexpected extra reply is
  // noticed.
  if (m.fim || !m.guardado.empty()) return false;
  boost::system::error_code ec;
  m.s.non_blocking(true, ec);
  char c;
  // Peeking leaves the byte in the socket for a later read. An open, silent connection gives
  // would_block; a closed one gives an end-of-file error, and waiting data gives n of 1.
  std::size_t n = m.s.receive(asio::buffer(&c, 1), tcp::socket::message_peek, ec);
  boost::system::error_code ig;
  m.s.non_blocking(false, ig);
  return ec == asio::error::would_block && n == 0;
}

void ConexaoCrua::fechar(bool abrupto) {
  if (!impl_) return;
  boost::system::error_code ec;
  // Makes a second call harmless, as when the destructor runs after an explicit fechar.
  if (!impl_->s.is_open()) return;
  // Lingering for zero seconds makes close discard unsent data and send a reset instead of the
  // normal ending.
  if (abrupto) impl_->s.set_option(asio::socket_base::linger(true, 0), ec);
  else impl_->s.shutdown(tcp::socket::shutdown_both, ec);
  impl_->s.close(ec);
}

ClienteCru::ClienteCru() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
ClienteCru::~ClienteCru() = default;

Resultado<std::unique_ptr<ConexaoCrua>> ClienteCru::abrir(int porta, milliseconds limite) {
  auto m = std::make_unique<ConexaoCrua::Impl>(impl_->ioc);
  tcp::endpoint ponto(asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(porta));
  auto ec = m->rodar(limite, [&](auto h) { m->s.async_connect(ponto, h); });
  if (ec) return falha("não consegui conectar em 127.0.0.1:" + std::to_string(porta) + ": " + ec.message(), ec.value());
  return std::make_unique<ConexaoCrua>(std::move(m));
}

std::optional<MedidaProcesso> medirProcesso() {
  // Only where paths are POSIX paths is /proc this process's own.
  if constexpr (std::filesystem::path::preferred_separator != '/') return std::nullopt;
  std::ifstream st("/proc/self/status");
  if (!st) return std::nullopt;
  MedidaProcesso m;
  bool achou = false;
  for (std::string l; std::getline(st, l);) {
    if (!l.starts_with("VmRSS:")) continue;
    // The line looks like "VmRSS:   5120 kB": six characters are the label, the blanks are
    // trimmed, and from_chars stops at the space before the unit.
    std::string_view v = aparar(std::string_view(l).substr(6));
    auto [p, e] = std::from_chars(v.data(), v.data() + v.size(), m.residenteKB);
    achou = e == std::errc();
    break;
  }
  if (!achou) return std::nullopt;
  std::error_code ec;
  // The count includes descriptors this function holds itself, for the status file and the
  // directory walk. They are there in each measurement, so comparing two of them cancels them out.
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    ++m.descritores;
  if (ec) return std::nullopt;
  return m;
}

std::optional<MedidaProcesso> medirQuandoSoltar(std::size_t descritores) {
  std::optional<MedidaProcesso> m;
  // Up to 100 tries 50 ms apart, about five seconds. The last measurement is returned even if
  // still above the target, so the caller must compare it.
  for (int i = 0; i < 100; ++i) {
    m = medirProcesso();
    if (!m || m->descritores <= descritores) break;
    std::this_thread::sleep_for(milliseconds(50));
  }
  return m;
}

std::vector<std::string> conferirCasosCrus(int porta, const std::vector<CasoCru>& casos, int voltas) {
  std::vector<std::string> erros;
  ClienteCru cli;
  for (int volta = 0; volta < voltas; ++volta) {
    for (const auto& c : casos) {
      auto con = cli.abrir(porta);
      if (!con) {
        erros.push_back(c.nome + ": " + con.error().mensagem);
        continue;
      }
      if (!(*con)->mandar(c.bytes)) {
        // A server may drop a flood before it has all been sent.
        if (!c.respostas.empty() || !c.fecha) erros.push_back(c.nome + ": o envio falhou");
        continue;
      }
      bool leu = true;
      for (int st : c.respostas) {
        auto r = (*con)->ler(std::chrono::seconds(5));
        if (!r) {
          erros.push_back(c.nome + ": sem a resposta " + std::to_string(st));
          leu = false;
          break;
        }
        if (r->status != st) erros.push_back(c.nome + ": " + std::to_string(r->status) + " em vez de " + std::to_string(st));
      }
      if (!leu) continue;
      if (c.fecha && !(*con)->esperarFechamento(std::chrono::seconds(5)))
        erros.push_back(c.nome + ": a conexão ficou aberta");
      if (!c.fecha && !(*con)->quieta()) erros.push_back(c.nome + ": fechou ou mandou a mais");
    }
  }
  return erros;
}

Lentos rodarLentos(int porta, const std::string& cab, int n, milliseconds passo, milliseconds ate) {
  Lentos r;
  ClienteCru cli;
  struct Um {
    std::unique_ptr<ConexaoCrua> c;
    Relogio::time_point ini;
    std::size_t enviado = 0;
    bool fechada = false;
  };
  std::vector<Um> todos;
  for (int i = 0; i < n; ++i) {
    auto c = cli.abrir(porta);
    if (!c) {
      r.erros.push_back("lento: " + c.error().mensagem);
      continue;
    }
    todos.push_back({std::move(*c), Relogio::now()});
  }
  const auto fim = Relogio::now() + ate;
  std::size_t abertas = todos.size();
  while (abertas > 0 && Relogio::now() < fim) {
    for (auto& u : todos) {
      if (u.fechada) continue;
      // One byte per connection per round. cab must be long enough to last until the server drops
      // the connection: with passo at 50 ms, 100 bytes cover about five seconds. Once it runs out,
      // the connection is handled as if dropped.
      bool foi = u.enviado < cab.size() && u.c->mandar(std::string_view(cab).substr(u.enviado++, 1), milliseconds(1000));
      if (foi && u.c->quieta()) continue;
      // Dropped, or about to be: it must not have been answered.
      if (auto resp = u.c->ler(milliseconds(200))) r.erros.push_back("lento respondido com " + std::to_string(resp->status));
      if (!u.c->esperarFechamento(milliseconds(1000))) r.erros.push_back("lento mudo mas aberto");
      u.fechada = true;
      --abertas;
      // Recorded for each connection that leaves the loop, even one that also added an error;
      // those still open at the deadline have no entry.
      r.segundos.push_back(std::chrono::duration<double>(Relogio::now() - u.ini).count());
    }
    std::this_thread::sleep_for(passo);
  }
  if (abertas > 0) r.erros.push_back(std::to_string(abertas) + " lentos ainda abertos");
  return r;
}
