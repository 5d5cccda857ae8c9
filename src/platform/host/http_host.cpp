// The host build's HTTP client: libcurl with OpenSSL, peers verified.
#include <curl/curl.h>

#include <mutex>

#include "platform/http.h"

using namespace http_detalhe;

namespace {

struct Recepcao {
  const PedidoHTTP* pedido;
  RespostaHTTP* resposta;
  std::size_t recebidos = 0;
  bool noTeto = false;       // stopped because the cap was reached
  bool recusou = false;      // the receiver asked to stop
};

std::size_t aoReceber(char* dados, std::size_t, std::size_t n, void* u) {
  auto& r = *static_cast<Recepcao*>(u);
  std::size_t cabe = r.pedido->teto - r.recebidos;
  std::size_t usa = std::min(n, cabe);
  if (usa > 0) {
    std::string_view pedaco(dados, usa);
    if (r.pedido->receber) {
      if (!r.pedido->receber(pedaco)) {
        r.recusou = true;
        return 0;
      }
    } else {
      r.resposta->corpo.append(pedaco);
    }
    r.recebidos += usa;
  }
  if (n > cabe) {
    // Returning less than was given ends the transfer.
    r.noTeto = true;
    return 0;
  }
  return n;
}

struct Lista {
  curl_slist* l = nullptr;
  ~Lista() { curl_slist_free_all(l); }
  bool por(const std::string& s) {
    auto n = curl_slist_append(l, s.c_str());
    if (!n) return false;
    l = n;
    return true;
  }
};

class ClienteCurl : public ClienteHTTP {
 public:
  Resultado<RespostaHTTP> pedir(const PedidoHTTP& p) override {
    if (auto v = validar(p); !v) return std::unexpected(v.error());
    auto partes = *partirURL(p.url);
    const std::string& host = partes.host;

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> c(curl_easy_init(), curl_easy_cleanup);
    if (!c) return std::unexpected(erroOutro(host, "sem memória para o pedido"));
    CURL* h = c.get();

    RespostaHTTP resposta;
    Recepcao rec{&p, &resposta};
    Lista cab;
    for (const auto& [nome, valor] : p.cabecalhos)
      if (!cab.por(nome + ": " + valor)) return std::unexpected(erroOutro(host, "sem memória para o pedido"));
    // No "Expect: 100-continue" round trip before a body.
    cab.por("Expect:");

    curl_easy_setopt(h, CURLOPT_URL, p.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(p.limite.count()));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(p.limite.count()));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    // Loopback never goes through a proxy from the environment.
    curl_easy_setopt(h, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    if (!temAutorizacao(p)) {
      curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
      curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
      curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, partes.seguro ? "https" : "http,https");
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, cab.l);
    static const char nada[] = "";
    if (p.corpo || p.metodo == "POST") {
      // A POST without a body still says so (Content-Length: 0).
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(p.corpo ? p.corpo->size() : 0));
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, p.corpo ? p.corpo->data() : nada);
      if (p.metodo != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, p.metodo.c_str());
    } else if (p.metodo == "HEAD") {
      curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (p.metodo != "GET") {
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, p.metodo.c_str());
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, aoReceber);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &rec);
    char detalhe[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detalhe);

    CURLcode r = curl_easy_perform(h);
    if (r == CURLE_WRITE_ERROR && rec.noTeto) {
      resposta.cortada = true;
      r = CURLE_OK;
    }
    if (rec.recusou) return std::unexpected(erroRecebedor());
    switch (r) {
      case CURLE_OK: break;
      case CURLE_OPERATION_TIMEDOUT: return std::unexpected(erroTempo(host, p.limite));
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_RESOLVE_PROXY: return std::unexpected(erroNome(host));
      case CURLE_COULDNT_CONNECT: return std::unexpected(erroConexao(host));
      case CURLE_SSL_CONNECT_ERROR:
      case CURLE_PEER_FAILED_VERIFICATION:
      case CURLE_SSL_CACERT_BADFILE:
      case CURLE_SSL_CERTPROBLEM:
      case CURLE_SSL_CIPHER:
        return std::unexpected(erroSeguranca(host, detalhe[0] ? detalhe : curl_easy_strerror(r)));
      default: return std::unexpected(erroOutro(host, detalhe[0] ? detalhe : curl_easy_strerror(r), r));
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    resposta.status = static_cast<int>(status);
    return resposta;
  }
};

}  // namespace

std::shared_ptr<ClienteHTTP> clienteHTTP() {
  static std::once_flag uma;
  std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  static const std::shared_ptr<ClienteHTTP> c = std::make_shared<ClienteCurl>();
  return c;
}
