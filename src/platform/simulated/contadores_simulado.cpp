#include "platform/simulated/contadores_simulado.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "base/arquivos.h"
#include "base/formato.h"
#include "base/texto.h"

namespace {

using json = nlohmann::ordered_json;

struct Defeito {
  std::string texto;
};

// What one counter path answers: one value, one per instance, or nothing valid.
struct Leitura {
  std::optional<double> valor;
  std::optional<std::vector<double>> instancias;
};

struct Adaptador {
  std::optional<uint32_t> decimos;   // nothing: the query fails
};

struct Modelo {
  std::string pdh = "ausente";   // "ok", "ausente", "recusa"
  std::map<std::string, Leitura> ingles, localizado;   // keys in lower case
  bool graficos = false;
  std::optional<uint32_t> quantos;
  std::vector<Adaptador> adaptadores;
};

// The handles the simulated kernel gives its adapters.
constexpr uint32_t primeiroAdaptador = 0x40000100;

Leitura lerLeitura(const json& v, const std::string& onde) {
  Leitura l;
  if (v.is_null()) return l;
  if (v.is_number()) {
    l.valor = v.get<double>();
    return l;
  }
  if (v.is_array()) {
    std::vector<double> xs;
    for (const auto& x : v) {
      if (!x.is_number()) throw Defeito{onde + ": esperava uma lista de números"};
      xs.push_back(x.get<double>());
    }
    l.instancias = std::move(xs);
    return l;
  }
  throw Defeito{onde + ": esperava um número, uma lista de números ou null"};
}

void lerCaminhos(const json& s, const char* chave, std::map<std::string, Leitura>& destino) {
  auto it = s.find(chave);
  if (it == s.end() || it->is_null()) return;
  if (!it->is_object()) throw Defeito{formatar("contadores → %s: esperava um objeto", chave)};
  for (const auto& [k, v] : it->items())
    destino[texto::minusculas(k)] = lerLeitura(v, formatar("contadores → %s → %s", chave, k));
}

Modelo lerSecao(const json& raiz) {
  Modelo m;
  auto it = raiz.find("contadores");
  if (it == raiz.end() || it->is_null()) return m;
  const json& s = *it;
  if (!s.is_object()) throw Defeito{"contadores: esperava um objeto"};
  m.pdh = "ok";
  if (auto p = s.find("pdh"); p != s.end() && !p->is_null()) {
    if (!p->is_string()) throw Defeito{"contadores → pdh: esperava um texto"};
    m.pdh = p->get<std::string>();
    if (m.pdh != "ok" && m.pdh != "ausente" && m.pdh != "recusa")
      throw Defeito{"contadores → pdh: esperava \"ok\", \"ausente\" ou \"recusa\""};
  }
  lerCaminhos(s, "ingles", m.ingles);
  lerCaminhos(s, "localizado", m.localizado);
  if (auto g = s.find("graficos"); g != s.end() && !g->is_null()) {
    if (!g->is_object()) throw Defeito{"contadores → graficos: esperava um objeto"};
    m.graficos = true;
    if (auto q = g->find("quantos"); q != g->end() && !q->is_null()) {
      if (!q->is_number_unsigned()) throw Defeito{"contadores → graficos → quantos: esperava um inteiro"};
      m.quantos = q->get<uint32_t>();
    }
    if (auto a = g->find("adaptadores"); a != g->end() && !a->is_null()) {
      if (!a->is_array()) throw Defeito{"contadores → graficos → adaptadores: esperava uma lista"};
      int i = 0;
      for (const auto& x : *a) {
        ++i;
        std::string onde = formatar("contadores → graficos → adaptadores → %d", i);
        if (!x.is_object()) throw Defeito{onde + ": esperava um objeto"};
        Adaptador ad;
        bool falhou = x.value("falha", false);
        if (auto t = x.find("temperatura"); t != x.end() && !t->is_null()) {
          if (!t->is_number_unsigned()) throw Defeito{onde + " → temperatura: esperava um inteiro (décimos de °C)"};
          ad.decimos = t->get<uint32_t>();
        }
        if (!falhou && !ad.decimos) ad.decimos = 0;
        if (falhou) ad.decimos.reset();
        m.adaptadores.push_back(ad);
      }
    }
  }
  return m;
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

Resultado<std::shared_ptr<ContadoresSimulados>> contadoresSimulados(std::string_view conteudo,
                                                                    const std::string& nomeArquivo) {
  auto danificado = [&](const std::string& o) {
    return falha(formatar("o computador simulado %s está danificado: %s", nomeArquivo, o));
  };
  json raiz;
  try {
    raiz = json::parse(conteudo.begin(), conteudo.end());
  } catch (const json::exception& e) {
    return danificado(formatar("não é JSON válido (%s)", e.what()));
  }
  if (!raiz.is_object()) return danificado("esperava um objeto JSON no topo");
  try {
    return std::shared_ptr<ContadoresSimulados>(std::make_shared<ContadoresDoComputador>(lerSecao(raiz)));
  } catch (const Defeito& d) {
    return danificado(d.texto);
  } catch (const json::exception& e) {
    return danificado(formatar("contadores: %s", e.what()));
  }
}

Resultado<std::shared_ptr<ContadoresSimulados>> contadoresDoComputador(const std::string& maquina,
                                                                       std::string_view textoPadrao) {
  if (maquina.empty()) return contadoresSimulados(textoPadrao, "embutido");
  auto t = lerArquivo(caminho(maquina));
  if (!t) return std::unexpected(t.error());
  return contadoresSimulados(*t, textoDoCaminho(caminho(maquina).filename()));
}
