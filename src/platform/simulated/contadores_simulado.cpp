#include "platform/simulated/contadores_simulado.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "base/arquivos.h"
#include "base/formato.h"
#include "base/texto.h"
#include "platform/simulated/leitor.h"
#include "platform/simulated/modelo.h"

namespace {

using json = nlohmann::ordered_json;

using Leitura = simulado::LeituraContador;
using Modelo = simulado::SecaoContadores;

// The handles the simulated kernel gives its adapters.
constexpr uint32_t primeiroAdaptador = 0x40000100;

// The counters' section says only what it expected.
const simulado::Leitor ler(simulado::Leitor::Achado::cala);

Resultado<Leitura> lerLeitura(const json& v, const std::string& onde) {
  Leitura l;
  if (v.is_null()) return l;
  if (v.is_number()) {
    l.valor = v.get<double>();
    return l;
  }
  if (v.is_array()) {
    std::vector<double> xs;
    for (const auto& x : v) {
      if (!x.is_number()) return ler.esperava(onde, "uma lista de números", x);
      xs.push_back(x.get<double>());
    }
    l.instancias = std::move(xs);
    return l;
  }
  return ler.esperava(onde, "um número, uma lista de números ou null", v);
}

Falha lerCaminhos(const json& s, const char* chave, std::map<std::string, Leitura>& destino) {
  auto* c = simulado::campo(s, chave);
  if (!c) return {};
  const std::string onde = simulado::em("contadores", chave);
  if (auto f = ler.objeto(*c, onde); !f) return f;
  for (const auto& [k, v] : c->items()) {
    auto l = lerLeitura(v, simulado::em(onde, k));
    if (!l) return std::unexpected(l.error());
    destino[texto::minusculas(k)] = std::move(*l);
  }
  return {};
}

Resultado<simulado::AdaptadorGrafico> lerAdaptador(const json& x, const std::string& onde) {
  if (auto f = ler.objeto(x, onde); !f) return std::unexpected(f.error());
  simulado::AdaptadorGrafico ad;
  bool falhou = false;
  if (auto f = x.find("falha"); f != x.end()) {
    // The library's own words, as the technician has always seen them here.
    if (!f->is_boolean())
      return falha(formatar("contadores: [json.exception.type_error.302] type must be boolean, but is %s", f->type_name()));
    falhou = f->get<bool>();
  }
  if (auto* t = simulado::campo(x, "temperatura")) {
    if (!t->is_number_unsigned()) return ler.esperava(simulado::em(onde, "temperatura"), "um inteiro (décimos de °C)", *t);
    ad.decimos = t->get<uint32_t>();
  }
  if (!falhou && !ad.decimos) ad.decimos = 0;
  if (falhou) ad.decimos.reset();
  return ad;
}

Falha lerGraficos(const json& g, Modelo& m) {
  const std::string onde = "contadores → graficos";
  if (auto f = ler.objeto(g, onde); !f) return f;
  m.graficos = true;
  if (auto* q = simulado::campo(g, "quantos")) {
    if (!q->is_number_unsigned()) return ler.esperava(simulado::em(onde, "quantos"), "um inteiro", *q);
    m.quantos = q->get<uint32_t>();
  }
  if (auto* a = simulado::campo(g, "adaptadores")) {
    const std::string aqui = simulado::em(onde, "adaptadores");
    if (auto f = ler.lista(*a, aqui); !f) return f;
    int i = 0;
    for (const auto& x : *a) {
      ++i;
      auto ad = lerAdaptador(x, formatar("%s → %d", aqui, i));
      if (!ad) return std::unexpected(ad.error());
      m.adaptadores.push_back(*ad);
    }
  }
  return {};
}

struct Comum {
  Modelo m;
  mutable std::mutex mu;
  std::vector<std::string> adicionados;
  std::vector<uint32_t> fechados;
  int coletas = 0;
};

class ConsultaSimulada final : public ConsultaPDH {
 public:
  explicit ConsultaSimulada(std::shared_ptr<Comum> c) : c_(std::move(c)) {}

  std::optional<ContadorPDH> adicionarIngles(const std::string& caminho) override {
    return adicionar(c_->m.ingles, "ingles:", caminho);
  }
  std::optional<ContadorPDH> adicionarLocalizado(const std::string& caminho) override {
    return adicionar(c_->m.localizado, "localizado:", caminho);
  }
  bool coletar() override {
    if (fechada_) return false;
    std::lock_guard t(c_->mu);
    ++c_->coletas;
    return true;
  }
  std::optional<double> valor(ContadorPDH c, bool semTeto) override {
    const auto* e = entrada(c);
    if (!e || !e->leitura.valor) return std::nullopt;
    double v = *e->leitura.valor;
    // As the system does: percentages are cut at 100 unless asked otherwise.
    if (!semTeto && e->percentual && v > 100) v = 100;
    return v;
  }
  std::optional<std::vector<double>> valores(ContadorPDH c) override {
    const auto* e = entrada(c);
    if (!e) return std::nullopt;
    if (e->leitura.instancias) return e->leitura.instancias;
    if (e->leitura.valor) return std::vector<double>{*e->leitura.valor};
    return std::nullopt;
  }
  void fechar() override { fechada_ = true; }

 private:
  struct Entrada {
    Leitura leitura;
    bool percentual = false;
  };

  std::optional<ContadorPDH> adicionar(const std::map<std::string, Leitura>& mapa, const char* tipo,
                                       const std::string& caminho) {
    if (fechada_) return std::nullopt;
    auto it = mapa.find(texto::minusculas(caminho));
    if (it == mapa.end()) return std::nullopt;
    {
      std::lock_guard t(c_->mu);
      c_->adicionados.push_back(tipo + caminho);
    }
    entradas_.push_back({it->second, texto::contem(caminho, "%")});
    return static_cast<ContadorPDH>(entradas_.size());
  }
  const Entrada* entrada(ContadorPDH c) const {
    if (fechada_ || c == 0 || c > entradas_.size()) return nullptr;
    return &entradas_[c - 1];
  }

  std::shared_ptr<Comum> c_;
  std::vector<Entrada> entradas_;
  bool fechada_ = false;
};

class ContadoresDoComputador final : public ContadoresSimulados {
 public:
  explicit ContadoresDoComputador(Modelo m) : c_(std::make_shared<Comum>()) { c_->m = std::move(m); }

  Resultado<std::unique_ptr<ConsultaPDH>> abrirConsulta() override {
    if (c_->m.pdh == "ausente") return falha("a biblioteca de contadores de desempenho (pdh.dll) não está disponível");
    if (c_->m.pdh == "recusa") return falha("não consegui abrir a consulta de contadores: 0xC0000BB8", 0xC0000BB8L);
    return std::unique_ptr<ConsultaPDH>(std::make_unique<ConsultaSimulada>(c_));
  }

  bool temNucleoGrafico() override { return c_->m.graficos; }

  std::optional<uint32_t> contarAdaptadores() override {
    if (!c_->m.graficos) return std::nullopt;
    return c_->m.quantos.value_or(static_cast<uint32_t>(c_->m.adaptadores.size()));
  }

  std::optional<std::vector<uint32_t>> listarAdaptadores(uint32_t n) override {
    if (!c_->m.graficos || n == 0) return std::nullopt;
    std::vector<uint32_t> r;
    for (uint32_t i = 0; i < n && i < c_->m.adaptadores.size(); ++i) r.push_back(primeiroAdaptador + i);
    return r;
  }

  std::optional<std::vector<uint8_t>> consultarAdaptador(uint32_t adaptador, uint32_t tipo,
                                                         std::size_t tamanho) override {
    if (!c_->m.graficos || adaptador < primeiroAdaptador) return std::nullopt;
    std::size_t i = adaptador - primeiroAdaptador;
    if (i >= c_->m.adaptadores.size()) return std::nullopt;
    const auto& a = c_->m.adaptadores[i];
    // Only the performance-data query is known, with a buffer of its size.
    if (!a.decimos || tipo != tipoDesempenhoAdaptador || tamanho != tamanhoDesempenhoAdaptador) return std::nullopt;
    std::vector<uint8_t> buf(tamanho, 0);
    uint32_t v = *a.decimos;
    for (int b = 0; b < 4; ++b) buf[temperaturaDesempenhoAdaptador + b] = static_cast<uint8_t>(v >> (8 * b));
    return buf;
  }

  void fecharAdaptador(uint32_t adaptador) override {
    std::lock_guard t(c_->mu);
    c_->fechados.push_back(adaptador);
  }

  std::vector<std::string> adicionados() const override {
    std::lock_guard t(c_->mu);
    return c_->adicionados;
  }
  std::vector<uint32_t> adaptadoresFechados() const override {
    std::lock_guard t(c_->mu);
    return c_->fechados;
  }
  int coletas() const override {
    std::lock_guard t(c_->mu);
    return c_->coletas;
  }

 private:
  std::shared_ptr<Comum> c_;
};

}  // namespace

namespace simulado {

Resultado<SecaoContadores> lerContadores(const json& raiz) {
  Modelo m;
  auto* s = campo(raiz, "contadores");
  if (!s) return m;
  if (auto f = ler.objeto(*s, "contadores"); !f) return std::unexpected(f.error());
  m.pdh = "ok";
  if (auto* p = campo(*s, "pdh")) {
    auto t = ler.texto(*p, "contadores → pdh");
    if (!t) return std::unexpected(t.error());
    m.pdh = std::move(*t);
    if (m.pdh != "ok" && m.pdh != "ausente" && m.pdh != "recusa")
      return ler.esperava("contadores → pdh", "\"ok\", \"ausente\" ou \"recusa\"", *p);
  }
  if (auto f = lerCaminhos(*s, "ingles", m.ingles); !f) return std::unexpected(f.error());
  if (auto f = lerCaminhos(*s, "localizado", m.localizado); !f) return std::unexpected(f.error());
  if (auto* g = campo(*s, "graficos"))
    if (auto f = lerGraficos(*g, m); !f) return std::unexpected(f.error());
  return m;
}

}  // namespace simulado

Resultado<std::shared_ptr<ContadoresSimulados>> contadoresSimulados(std::string_view conteudo,
                                                                    const std::string& nomeArquivo) {
  auto raiz = simulado::objetoDoTopo(conteudo, nomeArquivo);
  if (!raiz) return std::unexpected(raiz.error());
  auto m = simulado::lerContadores(*raiz);
  if (!m) return simulado::danificado(nomeArquivo, m.error().mensagem);
  return std::shared_ptr<ContadoresSimulados>(std::make_shared<ContadoresDoComputador>(std::move(*m)));
}

Resultado<std::shared_ptr<ContadoresSimulados>> contadoresDoComputador(std::shared_ptr<ComputadorSimulado> computador) {
  const auto& d = computador->modelo();
  if (!d.contadores) return simulado::danificado(d.nomeCurto, d.contadores.error().mensagem);
  return std::shared_ptr<ContadoresSimulados>(std::make_shared<ContadoresDoComputador>(*d.contadores));
}
