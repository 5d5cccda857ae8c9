#include "checks/video.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "base/formato.h"
#include "base/texto.h"
#include "record/normalizar.h"

std::string_view ativo_video();
std::string_view ativo_video_icone();

using Relogio = std::chrono::steady_clock;

namespace {

constexpr std::size_t tetoRelato = 8192;

// The page's report, decoded; nothing when the body is not a report.
struct Relato {
  double fps = 0, mpix = 0;
  int64_t quadros = 0, erros = 0, perdas = 0, conferidos = 0;
  std::string placa;
  bool escondida = false;
};

// What one page can draw and count. Frames come from the browser's animation
// frames, never faster than the screen refreshes (the fastest screens sold
// refresh 540 times a second). A frame draws the canvas at most 12 times and
// a browser's drawing buffer is at most 16384 pixels each way. The page
// checks itself at most once every 2 s, and a lost context has to come back
// before it can be lost again (a second at least). The counters start with
// the page, which this server served: they cannot hold more than the time
// since the server started (plus a little slack) allows.
constexpr double fpsMaximo = 600;
constexpr double mpixMaximo = fpsMaximo * 16384.0 * 16384.0 * 12 / 1e6;
constexpr double folgaSegundos = 5;

bool cabe(const Relato& r, double segundos) {
  auto contador = [&](int64_t v, double porSegundo) {
    return v >= 0 && static_cast<double>(v) <= porSegundo * (segundos + folgaSegundos);
  };
  return std::isfinite(r.fps) && std::isfinite(r.mpix) && r.fps >= 0 && r.fps <= fpsMaximo && r.mpix >= 0 &&
         r.mpix <= mpixMaximo && contador(r.quadros, fpsMaximo) && contador(r.conferidos, 0.5) &&
         r.erros >= 0 && r.erros <= r.conferidos && contador(r.perdas, 1);
}

std::optional<Relato> lerRelato(const std::string& corpo) {
  nlohmann::json j = nlohmann::json::parse(corpo, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  Relato r;
  bool certo = true;
  auto real = [&](const char* k, double& v) {
    auto it = j.find(k);
    if (it == j.end() || it->is_null()) return;
    if (!it->is_number()) certo = false;
    else v = it->get<double>();
  };
  auto inteiro = [&](const char* k, int64_t& v) {
    auto it = j.find(k);
    if (it == j.end() || it->is_null()) return;
    if (it->is_number_integer()) v = it->get<int64_t>();
    else certo = false;
  };
  real("fps", r.fps);
  real("mpix", r.mpix);
  inteiro("quadros", r.quadros);
  inteiro("erros", r.erros);
  inteiro("perdas", r.perdas);
  inteiro("conferidos", r.conferidos);
  if (auto it = j.find("placa"); it != j.end() && !it->is_null()) {
    if (it->is_string()) r.placa = it->get<std::string>();
    else certo = false;
  }
  if (auto it = j.find("escondida"); it != j.end() && !it->is_null()) {
    if (it->is_boolean()) r.escondida = it->get<bool>();
    else certo = false;
  }
  if (!certo) return std::nullopt;
  return r;
}

RespostaLocal resposta(int status, std::string tipo, std::string corpo) {
  RespostaLocal r;
  r.status = status;
  r.tipo = std::move(tipo);
  r.corpo = std::move(corpo);
  return r;
}

}  // namespace

std::string respostaEstadoGPU(bool parar, bool rodar) {
  return formatar("{\"parar\":%s,\"rodar\":%s}", parar ? "true" : "false", rodar ? "true" : "false");
}

std::string nomePlaca(std::string_view renderer) {
  std::string s = texto::aparar(renderer);
  static constexpr std::string_view angle = "ANGLE (";
  if (texto::comeca(s, angle)) {
    s = s.substr(angle.size());
    if (!s.empty() && s.back() == ')') s.pop_back();
    auto partes = texto::dividir(s, ", ");
    if (partes.size() >= 2) {
      s = partes[1];
      for (std::string_view corte : {" Direct3D", " (0x", " vs_", " OpenGL"}) {
        auto i = s.find(corte);
        if (i != std::string::npos && i > 0) s.resize(i);
      }
    }
  }
  return limpar(s);
}

servidorGPU::servidorGPU(ConfigServidorGPU config) : config_(std::move(config)) {}

servidorGPU::~servidorGPU() {
  {
    std::lock_guard t(muFechar_);
    cancelarFechar_ = true;
  }
  cvFechar_.notify_all();
  if (fechamento_.joinable()) fechamento_.join();
  if (srv) srv->parar();
}

Relogio::time_point servidorGPU::agora() const { return config_.relogio ? config_.relogio() : Relogio::now(); }

Resultado<std::unique_ptr<servidorGPU>> iniciarServidorGPU(ConfigServidorGPU config) {
  std::unique_ptr<servidorGPU> s(new servidorGPU(std::move(config)));
  ConfigServidor cs;
  cs.tetoCorpo = tetoRelato;
  cs.limiteCabecalho = s->config_.limiteCabecalho;
  servidorGPU* p = s.get();
  auto srv = ServidorHTTP::iniciar([p](const PedidoLocal& pe, const RetornoLocal& r) { p->tratar(pe, r); }, cs);
  if (!srv) return std::unexpected(srv.error());
  std::lock_guard t(s->mu);
  s->inicio_ = s->agora();
  s->srv = std::move(*srv);
  s->porta_ = s->srv->porta();
  s->token_ = s->srv->token();
  return s;
}

void servidorGPU::tratar(const PedidoLocal& p, const RetornoLocal& r) {
  if (p.caminho == "estado") {
    if (p.metodo != "POST") {
      r.enviar(resposta(405, "", ""));
      return;
    }
    std::optional<Relato> rel;
    if (!p.corpoCortado) rel = lerRelato(p.corpo);
    bool parar, desenhar;
    {
      std::lock_guard t(mu);
      // Figures no page could have drawn change nothing, like a bad body.
      if (rel && !cabe(*rel, std::chrono::duration<double>(agora() - inicio_).count())) rel.reset();
      if (rel) {
        e.FPS = rel->fps;
        e.Mpix = rel->mpix;
        e.Quadros = rel->quadros;
        e.Erros = rel->erros;
        e.Perdas = rel->perdas;
        e.Conferidos = rel->conferidos;
        e.Placa = nomePlaca(rel->placa);
        e.Escondida = rel->escondida;
        e.Ultimo = std::chrono::system_clock::now();
        ultimoMonotonico_ = agora();
        ok = true;
      }
      parar = fim;
      desenhar = rodar;
    }
    r.enviar(resposta(200, "application/json", respostaEstadoGPU(parar, desenhar)));
    return;
  }
  if (p.caminho == "icone.png") {
    r.enviar(resposta(200, "image/png", std::string(ativo_video_icone())));
    return;
  }
  RespostaLocal pagina = resposta(200, "text/html; charset=utf-8", std::string(ativo_video()));
  pagina.cabecalhos = {{"Cache-Control", "no-store"}};
  r.enviar(std::move(pagina));
}

std::string servidorGPU::endereco() const { return formatar("http://127.0.0.1:%d/%s/", porta_, token_); }
int servidorGPU::porta() const { return porta_; }
const std::string& servidorGPU::token() const { return token_; }

void servidorGPU::ligar() {
  std::lock_guard t(mu);
  rodar = true;
}

bool servidorGPU::conectou() const {
  std::lock_guard t(mu);
  return ok;
}

bool servidorGPU::esperarConexao(std::chrono::milliseconds limite) {
  auto ate = Relogio::now() + limite;
  for (;;) {
    if (conectou()) return true;
    auto falta = ate - Relogio::now();
    if (falta <= Relogio::duration::zero()) return false;
    std::this_thread::sleep_for(std::min<Relogio::duration>(falta, config_.passoEspera));
  }
}

estadoGPU servidorGPU::estado() const {
  std::lock_guard t(mu);
  estadoGPU c = e;
  if (ok && agora() - ultimoMonotonico_ > config_.velho) {
    c.FPS = 0;
    c.Mpix = 0;
    c.Escondida = true;
  }
  return c;
}

void servidorGPU::parar() {
  {
    std::lock_guard t(mu);
    if (fim) return;
    fim = true;
  }
  // The page learns "parar" from its next report; then the server goes.
  std::lock_guard t(muFechar_);
  fechamento_ = std::thread([this] {
    {
      std::unique_lock t(muFechar_);
      cvFechar_.wait_for(t, config_.atrasoFechar, [this] { return cancelarFechar_; });
    }
    if (srv) srv->parar();
  });
}
