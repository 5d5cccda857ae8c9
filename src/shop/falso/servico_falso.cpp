#include "shop/falso/servico_falso.h"

#include <cctype>

namespace {

// The cast to unsigned char matters: tolower is undefined for the negative values a plain char can
// hold.
std::string minusculas(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

}  // namespace

// Accepts a name in any case and returns the first match. A missing header and an empty one both
// give an empty string.
std::string PedidoFalso::cabecalho(std::string_view nome) const {
  std::string n = minusculas(nome);
  for (const auto& [k, v] : cabecalhos)
    if (k == n) return v;
  return {};
}

Resultado<std::unique_ptr<ServicoFalso>> ServicoFalso::iniciar() {
  std::unique_ptr<ServicoFalso> f(new ServicoFalso());
  ConfigServidor cfg;
  cfg.tetoCorpo = 32u << 20;  // reports uploaded to the CRM are a few megabytes
  cfg.tarefas = 2;
  ServicoFalso* eu = f.get();
  auto s = ServidorHTTP::iniciar([eu](const PedidoLocal& p, const RetornoLocal& r) { eu->atender(p, r); }, cfg);
  if (!s) return std::unexpected(s.error());
  f->srv_ = std::move(*s);
  return f;
}

std::string ServicoFalso::base() const {
  std::string e = srv_->endereco();
  e.pop_back();
  return e;
}

// Sets the standing reply for this method and path, replacing an earlier one. It is used whenever
// no queued reply is left.
void ServicoFalso::responder(const std::string& metodo, const std::string& caminho, RespostaFalsa r) {
  std::lock_guard t(mu_);
  fixas_[{metodo, caminho}] = std::move(r);
}

// Queued replies are used once each, in order, ahead of the standing one; this scripts sequences
// such as a failure followed by a success.
void ServicoFalso::enfileirar(const std::string& metodo, const std::string& caminho, RespostaFalsa r) {
  std::lock_guard t(mu_);
  filas_[{metodo, caminho}].push_back(std::move(r));
}

// Returns a copy made under the lock, since the network threads may append at the same time.
std::vector<PedidoFalso> ServicoFalso::pedidos() const {
  std::lock_guard t(mu_);
  return recebidos_;
}

std::vector<PedidoFalso> ServicoFalso::pedidos(std::string_view metodo, std::string_view caminho) const {
  std::lock_guard t(mu_);
  std::vector<PedidoFalso> r;
  for (const auto& p : recebidos_)
    if (p.metodo == metodo && p.caminho == caminho) r.push_back(p);
  return r;
}

// Clears the record only; queued and standing replies stay in place.
void ServicoFalso::esquecerPedidos() {
  std::lock_guard t(mu_);
  recebidos_.clear();
}

void ServicoFalso::atender(const PedidoLocal& p, const RetornoLocal& r) {
  PedidoFalso f;
  f.metodo = p.metodo;
  f.caminho = "/" + p.caminho;
  f.consulta = p.consulta;
  f.cabecalhos = p.cabecalhos;
  f.corpo = p.corpo;
  RespostaFalsa resp;
  {
    std::lock_guard t(mu_);
    std::pair<std::string, std::string> chave{f.metodo, f.caminho};
    recebidos_.push_back(std::move(f));
    if (auto q = filas_.find(chave); q != filas_.end() && !q->second.empty()) {
      resp = std::move(q->second.front());
      q->second.pop_front();
    } else if (auto x = fixas_.find(chave); x != fixas_.end()) {
      resp = x->second;
    } else {
      resp.status = 404;
      resp.corpo = semRota;
    }
  }
  RespostaLocal out;
  out.status = resp.status;
  out.tipo = resp.tipo;
  out.corpo = std::move(resp.corpo);
  if (resp.demora.count() > 0) {
    r.prazo(resp.demora, [r, out] { r.enviar(out); });
  } else {
    r.enviar(std::move(out));
  }
}
