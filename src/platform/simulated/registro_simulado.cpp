#include "platform/simulated/registro_simulado.h"

#include <map>
#include <mutex>
#include <optional>

#include "base/formato.h"
#include "base/texto.h"
#include "platform/simulated/modelo.h"

namespace {

// The Windows errors the registry calls give, with the system's texts.
constexpr long erroNaoEncontrado = 2;
constexpr long erroAcessoNegado = 5;
constexpr long erroParametro = 87;

std::unexpected<Erro> naoEncontrado() {
  return falha("O sistema não pode encontrar o arquivo especificado.", erroNaoEncontrado);
}
std::unexpected<Erro> acessoNegado() { return falha("Acesso negado.", erroAcessoNegado); }

bool mesmoNome(std::string_view a, std::string_view b) { return texto::minusculas(a) == texto::minusculas(b); }

std::string chaveDeBusca(std::string_view nome) { return texto::minusculas(nome); }

bool raizConhecida(std::string_view raiz) {
  for (const char* r : {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_USERS", "HKEY_CLASSES_ROOT", "HKEY_CURRENT_CONFIG"})
    if (raiz == r) return true;
  return false;
}

// The key's name in the file: roots spelt out, and the 32-bit view of
// HKLM\SOFTWARE under WOW6432Node. Nothing for an unknown root.
std::optional<std::string> nomeNaVisao(std::string_view chave, VisaoRegistro v) {
  std::string n = simulado::normalizarChave(chave);
  auto p = n.find('\\');
  if (!raizConhecida(std::string_view(n).substr(0, p))) return std::nullopt;
  if (v == VisaoRegistro::v32) {
    static const std::string software = "hkey_local_machine\\software";
    std::string m = texto::minusculas(n);
    if (m.compare(0, software.size(), software) == 0 && (m.size() == software.size() || m[software.size()] == '\\')) {
      std::string resto = n.substr(software.size());
      if (!texto::comeca(texto::minusculas(resto), "\\wow6432node"))
        n = n.substr(0, software.size()) + "\\WOW6432Node" + resto;
    }
  }
  return n;
}

std::string pai(const std::string& chave) {
  auto p = chave.rfind('\\');
  return p == std::string::npos ? std::string() : chave.substr(0, p);
}

class RegistroDoComputador final : public RegistroSimulado {
 public:
  explicit RegistroDoComputador(std::shared_ptr<ComputadorSimulado> c) : c_(std::move(c)) {}

  bool existe(std::string_view chave, VisaoRegistro v) override {
    auto n = nomeNaVisao(chave, v);
    if (!n) return false;
    std::lock_guard trava(mu_);
    return existeChave(*n);
  }

  std::optional<ValorRegistro> ler(std::string_view chave, std::string_view nome, VisaoRegistro v) override {
    auto n = nomeNaVisao(chave, v);
    if (!n) return std::nullopt;
    std::lock_guard trava(mu_);
    for (const auto& [vn, vv] : valoresDe(*n))
      if (mesmoNome(vn, nome)) return vv;
    return std::nullopt;
  }

  std::vector<std::pair<std::string, ValorRegistro>> valores(std::string_view chave, VisaoRegistro v) override {
    auto n = nomeNaVisao(chave, v);
    if (!n) return {};
    std::lock_guard trava(mu_);
    return valoresDe(*n);
  }

  std::vector<std::string> subchaves(std::string_view chave, VisaoRegistro v) override {
    auto n = nomeNaVisao(chave, v);
    if (!n) return {};
    std::lock_guard trava(mu_);
    return filhos(*n);
  }

  Falha abrirParaAlterar(std::string_view chave, VisaoRegistro v) override {
    auto n = nomeNaVisao(chave, v);
    if (!n) return falha(formatar("chave do registro desconhecida: %s", chave), erroParametro);
    std::lock_guard trava(mu_);
    if (!existeChave(*n)) return naoEncontrado();
    return permissao(*n);
  }

  Falha gravar(std::string_view chave, std::string_view nome, const ValorRegistro& valor, VisaoRegistro v) override {
    static const char* tipos[] = {"texto", "expandido", "multitexto", "dword", "qword", "binario"};
    bool conhecido = false;
    for (const char* t : tipos) conhecido = conhecido || valor.tipo == t;
    if (!conhecido) return falha(formatar("tipo de valor do registro desconhecido: %s", valor.tipo), erroParametro);
    if (valor.tipo == "dword" && valor.numero > 0xFFFFFFFFull)
      return falha("valor dword do registro acima de 32 bits", erroParametro);
    auto n = nomeNaVisao(chave, v);
    if (!n) return falha(formatar("chave do registro desconhecida: %s", chave), erroParametro);
    if (auto e = permissao(*n); !e) return e;
    std::lock_guard trava(mu_);
    // Creating a key creates its missing parents, as RegCreateKeyEx does.
    for (std::string a = *n; a.find('\\') != std::string::npos; a = pai(a)) {
      auto& m = propria(a);
      if (m.apagada) {
        m.apagada = false;
        m.valores.clear();
      }
    }
    auto& m = propria(*n);
    bool trocado = false;
    for (auto& [vn, vv] : m.valores)
      if (mesmoNome(vn, nome)) {
        vv = valor;
        trocado = true;
        break;
      }
    if (!trocado) m.valores.emplace_back(std::string(nome), valor);
    alteracoes_.push_back({AlteracaoRegistro::Tipo::gravar, *n, std::string(nome), valor});
    return {};
  }

  Falha apagarValor(std::string_view chave, std::string_view nome, VisaoRegistro v) override {
    auto n = nomeNaVisao(chave, v);
    if (!n) return falha(formatar("chave do registro desconhecida: %s", chave), erroParametro);
    std::lock_guard trava(mu_);
    if (!existeChave(*n)) return naoEncontrado();
    if (auto e = permissao(*n); !e) return e;
    auto& m = propria(*n);
    for (auto it = m.valores.begin(); it != m.valores.end(); ++it)
      if (mesmoNome(it->first, nome)) {
        m.valores.erase(it);
        alteracoes_.push_back({AlteracaoRegistro::Tipo::apagarValor, *n, std::string(nome), {}});
        return {};
      }
    return naoEncontrado();
  }

  Falha apagarChave(std::string_view chave, VisaoRegistro v) override {
    auto n = nomeNaVisao(chave, v);
    if (!n || n->find('\\') == std::string::npos)
      return falha(formatar("chave do registro desconhecida: %s", chave), erroParametro);
    std::lock_guard trava(mu_);
    if (!existeChave(*n)) return naoEncontrado();
    if (auto e = permissao(*n); !e) return e;
    // Windows refuses to delete a key that still has subkeys.
    if (!filhos(*n).empty()) return acessoNegado();
    auto& m = propria(*n);
    m.apagada = true;
    m.valores.clear();
    alteracoes_.push_back({AlteracaoRegistro::Tipo::apagarChave, *n, {}, {}});
    return {};
  }

  std::vector<AlteracaoRegistro> alteracoes() const override {
    std::lock_guard trava(mu_);
    return alteracoes_;
  }

 private:
  // A key the code changed: its own values now, or deleted.
  struct Chave {
    std::string nome;
    std::vector<std::pair<std::string, ValorRegistro>> valores;
    bool apagada = false;
  };

  // Without elevation HKEY_LOCAL_MACHINE is read-only, as on Windows.
  Falha permissao(const std::string& n) {
    if (texto::comeca(n, "HKEY_LOCAL_MACHINE") && !c_->elevado()) return acessoNegado();
    return {};
  }

  const Chave* mudada(const std::string& n) const {
    auto it = mudadas_.find(chaveDeBusca(n));
    return it == mudadas_.end() ? nullptr : &it->second;
  }

  // The changed copy of a key, made from the file's on first use.
  Chave& propria(const std::string& n) {
    auto [it, novo] = mudadas_.try_emplace(chaveDeBusca(n));
    if (novo) {
      it->second.nome = n;
      if (auto c = c_->chaveRegistro(n)) it->second.valores = c->valores;
    }
    return it->second;
  }

  bool existeChave(const std::string& n) const {
    if (n.find('\\') == std::string::npos) return true;   // a root
    if (auto* m = mudada(n)) return !m->apagada;
    if (c_->chaveRegistro(n)) return true;
    return !filhos(n).empty();   // implied by a deeper key
  }

  std::vector<std::pair<std::string, ValorRegistro>> valoresDe(const std::string& n) const {
    if (auto* m = mudada(n)) return m->apagada ? std::vector<std::pair<std::string, ValorRegistro>>{} : m->valores;
    if (auto c = c_->chaveRegistro(n)) return c->valores;
    return {};
  }

  std::vector<std::string> filhos(const std::string& n) const {
    std::vector<std::string> candidatos = c_->subchavesRegistro(n);
    std::string base = chaveDeBusca(n) + "\\";
    for (const auto& [k, m] : mudadas_) {
      if (m.apagada || k.size() <= base.size() || k.compare(0, base.size(), base) != 0) continue;
      std::string resto = m.nome.substr(base.size());
      candidatos.push_back(resto.substr(0, resto.find('\\')));
    }
    std::vector<std::string> r;
    for (const auto& f : candidatos) {
      bool visto = f.empty();
      for (const auto& x : r) visto = visto || mesmoNome(x, f);
      if (!visto && existeChave(n + "\\" + f)) r.push_back(f);
    }
    return r;
  }

  std::shared_ptr<ComputadorSimulado> c_;
  mutable std::mutex mu_;
  std::map<std::string, Chave> mudadas_;   // by lower-case full name
  std::vector<AlteracaoRegistro> alteracoes_;
};

}  // namespace

std::shared_ptr<RegistroSimulado> registroSimulado(std::shared_ptr<ComputadorSimulado> computador) {
  return std::make_shared<RegistroDoComputador>(std::move(computador));
}
