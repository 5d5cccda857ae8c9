// A plain TCP client for the loopback servers' hostile-client tests: it
// sends whatever bytes it is given (malformed lines, lying lengths, one
// byte at a time) and reads the raw reply. Every wait has a limit, so a
// server that never answers fails the test instead of hanging it.
//
// Connections made from one ClienteCru share its event loop and must be
// used from one thread at a time; give each thread its own ClienteCru.
// Asio stays inside conexao_crua.cpp.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/erro.h"
#include "base/servidor_http.h"

/// One reply as read off the wire.
struct RespostaCrua {
  int status = 0;
  CabecalhosHTTP cabecalhos;  // names in lower case
  std::string corpo;

  /// First value of a header (name in any case); empty when absent.
  std::string cabecalho(std::string_view nome) const;
};

class ClienteCru;

class ConexaoCrua {
 public:
  ~ConexaoCrua();  // closes
  ConexaoCrua(const ConexaoCrua&) = delete;
  ConexaoCrua& operator=(const ConexaoCrua&) = delete;

  /// Sends every byte; false when the connection failed or `limite` passed.
  bool mandar(std::string_view bytes, std::chrono::milliseconds limite = std::chrono::seconds(5));
  /// Reads one reply: the header, then the body by Content-Length (none for
  /// 1xx, 204 and 304; up to the end of the stream without a length).
  /// Nothing when the connection ended, the limit passed or the reply was
  /// not HTTP.
  std::optional<RespostaCrua> ler(std::chrono::milliseconds limite = std::chrono::seconds(5));
  /// Reads and drops whatever arrives until the server ends the connection;
  /// true when it did within `limite`.
  bool esperarFechamento(std::chrono::milliseconds limite);
  /// Nothing arrived and the connection is still open, checked without waiting.
  bool quieta();
  /// Closes now; `abrupto` resets the connection instead of ending it cleanly.
  void fechar(bool abrupto = false);

  struct Impl;
  explicit ConexaoCrua(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

class ClienteCru {
 public:
  ClienteCru();
  ~ClienteCru();
  ClienteCru(const ClienteCru&) = delete;
  ClienteCru& operator=(const ClienteCru&) = delete;

  /// Connects to 127.0.0.1:`porta`. The connection must not outlive this client.
  Resultado<std::unique_ptr<ConexaoCrua>> abrir(int porta,
                                                std::chrono::milliseconds limite = std::chrono::seconds(5));

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

/// A raw request and what the server must do with it: the statuses
/// of its replies, in order, and whether it then ends the connection (otherwise
/// it must keep it open and quiet). A case with no replies that must be
/// ended may be cut off while it is still being sent.
struct CasoCru {
  std::string nome;
  std::string bytes;
  std::vector<int> respostas;
  bool fecha = true;
};

/// Sends each case `voltas` times, each on a fresh connection; what went
/// wrong, one line per fault (empty when all went right).
std::vector<std::string> conferirCasosCrus(int porta, const std::vector<CasoCru>& casos, int voltas = 1);

/// Slow clients: `n` connections that send `cabecalho` one byte per
/// `passo`, never its end. Each must be dropped unanswered; `segundos` says
/// when, counted from its connection.
struct Lentos {
  std::vector<std::string> erros;
  std::vector<double> segundos;
};
Lentos rodarLentos(int porta, const std::string& cabecalho, int n, std::chrono::milliseconds passo,
                   std::chrono::milliseconds ate);

/// What this process holds now, where the system shows it (/proc on Linux);
/// nothing elsewhere.
struct MedidaProcesso {
  std::size_t residenteKB = 0;  // VmRSS
  std::size_t descritores = 0;  // open file descriptors
};
std::optional<MedidaProcesso> medirProcesso();
/// medirProcesso, retried for a while until it shows at most `descritores`
/// (the server closes its side of a connection a little after the client).
std::optional<MedidaProcesso> medirQuandoSoltar(std::size_t descritores);

// The load tests' sizes and slack, shared by the window and video servers.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool comASan = true;
#else
inline constexpr bool comASan = false;
#endif
// Under Wine every socket costs more: fewer connections there.
inline constexpr bool comCaminhosWindows = std::filesystem::path::preferred_separator != '/';

// ZR_CARGA_CONEXOES sets the number of connections a load test holds at once.
inline int conexoesDaCarga() {
  if (const char* s = std::getenv("ZR_CARGA_CONEXOES"); s && std::atoi(s) > 0) return std::atoi(s);
  return comCaminhosWindows ? 64 : 300;
}

// Freed memory the sanitizer holds back counts as resident.
inline constexpr std::size_t folgaMemoriaKB = (comASan ? 320u : 64u) * 1024u;
inline constexpr std::size_t folgaDescritores = 16;
