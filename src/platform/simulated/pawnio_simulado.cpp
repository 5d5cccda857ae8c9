#include "platform/simulated/pawnio_simulado.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/arquivos.h"
#include "base/formato.h"
#include "base/texto.h"
#include "platform/simulated/hardware_simulado.h"
#include "platform/simulated/leitor.h"
#include "platform/simulated/modelo.h"

namespace {

using json = nlohmann::ordered_json;
using Estado = simulado::SecaoPawnIO;   // what the file says, and what the run changes

// The Windows errors the driver and the system calls give, with their texts.
constexpr long erroFuncao = 1;
constexpr long erroArquivoNaoEncontrado = 2;
constexpr long erroIdentificador = 6;
constexpr long erroParametro = 87;
constexpr long erroAssinatura = 577;
constexpr long erroJaIniciado = 1247;
const char* textoNaoEncontrado = "O sistema não pode encontrar o arquivo especificado.";

constexpr std::string_view textoINF =
    "[Version]\r\nSignature=\"$WINDOWS NT$\"\r\nClass=System\r\nProvider=%Fornecedor%\r\n"
    "[SourceDisksFiles]\r\nPawnIO.sys=1\r\n";

// The emulated driver handle: once a module is loaded, the computer's
// emulated hardware answers its functions.
class DispositivoSimulado final : public DispositivoPawnIO {
 public:
  DispositivoSimulado(bool recusa, std::shared_ptr<simulado::HardwareSimulado> hw)
      : recusa_(recusa), hw_(std::move(hw)) {}

  Falha carregar(std::span<const uint8_t> modulo, TipoModulo tipo) override {
    if (fechado_) return falha("O identificador é inválido.", erroIdentificador);
    if (recusa_ || modulo.empty())
      return falha("O Windows não pode verificar a assinatura digital deste arquivo.", erroAssinatura);
    if (m_) return falha("O módulo já foi carregado neste identificador.", erroJaIniciado);
    if (!hw_) return falha("módulo não emulado", erroFuncao);
    m_ = hw_->modulo(tipo);
    return {};
  }

  // The driver's side of the call convention: the name in the first 32
  // bytes, the inputs after it, 8 bytes per output.
  Resultado<std::size_t> executar(std::span<const uint8_t> entrada, std::span<uint8_t> saida) override {
    if (fechado_) return falha("O identificador é inválido.", erroIdentificador);
    if (!m_) return falha("Função incorreta.", erroFuncao);
    if (entrada.size() < 32 || entrada.size() % 8 != 0 || entrada[31] != 0)
      return falha("O parâmetro está incorreto.", erroParametro);
    std::string funcao(reinterpret_cast<const char*>(entrada.data()));
    std::vector<uint64_t> entradas((entrada.size() - 32) / 8);
    for (std::size_t i = 0; i < entradas.size(); ++i)
      for (int b = 0; b < 8; ++b) entradas[i] |= static_cast<uint64_t>(entrada[32 + 8 * i + b]) << (8 * b);
    auto r = m_->executar(funcao, entradas, saida.size() / 8);
    if (!r) return std::unexpected(r.error());
    std::size_t n = std::min(r->size(), saida.size() / 8);
    for (std::size_t i = 0; i < n; ++i)
      for (int b = 0; b < 8; ++b) saida[8 * i + b] = static_cast<uint8_t>((*r)[i] >> (8 * b));
    return 8 * n;
  }

  void fechar() override {
    fechado_ = true;
    if (m_) m_->fechar();
    m_.reset();
  }

 private:
  bool recusa_;
  std::shared_ptr<simulado::HardwareSimulado> hw_;
  std::unique_ptr<Modulo> m_;
  bool fechado_ = false;
};

class PawnIODoComputador;

class ArquivoPresoSimulado final : public ArquivoPreso {
 public:
  ArquivoPresoSimulado(std::shared_ptr<std::set<std::string>> presos, std::shared_ptr<std::mutex> mu, std::string c,
                       std::ifstream f)
      : presos_(std::move(presos)), mu_(std::move(mu)), caminho_(std::move(c)), f_(std::move(f)) {}
  ~ArquivoPresoSimulado() override {
    std::lock_guard t(*mu_);
    presos_->erase(caminho_);
  }

  Resultado<std::string> conteudo(std::size_t maximo) override {
    f_.clear();
    f_.seekg(0);
    std::string r;
    char buf[65536];
    while (f_ && r.size() <= maximo) {
      f_.read(buf, sizeof buf);
      r.append(buf, static_cast<std::size_t>(f_.gcount()));
    }
    if (f_.bad()) return falha(formatar("erro lendo %s", caminho_));
    if (r.size() > maximo) r.resize(maximo);
    return r;
  }

 private:
  std::shared_ptr<std::set<std::string>> presos_;
  std::shared_ptr<std::mutex> mu_;
  std::string caminho_;
  std::ifstream f_;
};

class PawnIODoComputador final : public PawnIOSimulado {
 public:
  PawnIODoComputador(std::shared_ptr<ComputadorSimulado> c, std::shared_ptr<Registro> r, Estado e,
                     std::shared_ptr<simulado::HardwareSimulado> hw)
      : c_(std::move(c)), r_(std::move(r)), hw_(std::move(hw)), e_(std::move(e)) {
    // An installed driver has its packages and its folder on the disk.
    if (e_.servico) criarArquivos();
  }

  Resultado<std::unique_ptr<DispositivoPawnIO>> abrir() override {
    std::lock_guard t(*mu_);
    if (!e_.servico)
      return falha(formatar("não consegui abrir o PawnIO: %s", textoNaoEncontrado), erroArquivoNaoEncontrado);
    return std::unique_ptr<DispositivoPawnIO>(std::make_unique<DispositivoSimulado>(e_.recusaModulos, hw_));
  }

  bool removerServico() override {
    std::lock_guard t(*mu_);
    return std::exchange(e_.servico, false);
  }

  Falha desinstalarINF(const std::string& nomeINF) override {
    auto p = arquivoINF(nomeINF);
    std::error_code ec;
    if (!p || !fs::is_regular_file(caminho(*p), ec)) return falha(textoNaoEncontrado, erroArquivoNaoEncontrado);
    fs::remove(caminho(*p), ec);
    if (ec) return falha(ec.message(), ec.value());
    return {};
  }

  SaidaPrograma rodarInstalador(std::chrono::milliseconds, const std::string& arquivo,
                                const std::vector<std::string>& argumentos) override {
    std::error_code ec;
    InstaladorRodado r{arquivo, argumentos, fs::is_regular_file(caminho(arquivo), ec), false};
    std::string nome = textoDoCaminho(caminho(arquivo).filename());
    SaidaPrograma s;
    {
      std::lock_guard t(*mu_);
      r.arquivoPreso = presos_->count(arquivo) > 0;
      rodados_.push_back(r);
    }
    if (!r.arquivoExistia) {
      s.erro = Erro(formatar(erroIniciarPrograma, arquivo, textoNaoEncontrado), erroArquivoNaoEncontrado);
      return s;
    }
    auto tem = [&](const char* a) {
      for (const auto& x : argumentos)
        if (x == a) return true;
      return false;
    };
    s.codigo = 1;
    if (tem("-install")) {
      std::unique_lock t(*mu_);
      if (e_.falhasAntes > 0) {
        --e_.falhasAntes;
      } else if (e_.instalar != "falha") {
        e_.servico = true;
        bool registra = e_.instalar == "ok";
        t.unlock();
        if (registra && r_) {
          ValorRegistro v;
          v.tipo = "texto";
          v.texto = versao();
          (void)r_->gravar(chaveDesinstalar, "DisplayVersion", v);
        }
        criarArquivos();
        s.codigo = 0;
      }
    } else if (tem("-uninstall")) {
      std::unique_lock t(*mu_);
      if (e_.desinstalar != "falha") {
        e_.servico = false;
        t.unlock();
        if (r_) {
          (void)r_->apagarValor(chaveDesinstalar, "DisplayVersion");
          (void)r_->apagarChave(chaveDesinstalar);
        }
        apagarArquivos();
        s.codigo = 0;
      }
    }
    if (s.codigo != 0) s.erro = Erro(formatar(erroCodigoPrograma, nome, s.codigo));
    return s;
  }

  Resultado<std::unique_ptr<ArquivoPreso>> prender(const std::string& arquivo) override {
    std::ifstream f(caminho(arquivo), std::ios::binary);
    if (!f) return falha(formatar("não consegui abrir %s: %s", arquivo, textoNaoEncontrado), erroArquivoNaoEncontrado);
    std::lock_guard t(*mu_);
    presos_->insert(arquivo);
    return std::unique_ptr<ArquivoPreso>(std::make_unique<ArquivoPresoSimulado>(presos_, mu_, arquivo, std::move(f)));
  }

  // Inside the sandbox; a link is removed, never followed.
  void apagarPasta(const std::string& pasta) override {
    std::error_code ec;
    fs::remove_all(caminho(pasta), ec);
  }

  std::optional<std::string> caminhoLocal(std::string_view caminhoWindows) override {
    return c_->caminhoNoHost(caminhoWindows);
  }

  std::vector<InstaladorRodado> instaladoresRodados() const override {
    std::lock_guard t(*mu_);
    return rodados_;
  }

  std::shared_ptr<simulado::HardwareSimulado> hardware() const override { return hw_; }

  bool servicoInstalado() const override {
    std::lock_guard t(*mu_);
    return e_.servico;
  }

 private:
  static constexpr const char* chaveDesinstalar =
      "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PawnIO";

  std::string versao() const { return e_.versao; }

  std::optional<std::string> arquivoINF(const std::string& nome) const {
    std::string w = c_->pastaDoWindows();
    if (w.size() < 2) w = "C:\\Windows";
    return c_->caminhoNoHost(w + "\\INF\\" + nome);
  }

  std::optional<std::string> pastaDoPrograma() const {
    auto pf = c_->variavel("ProgramFiles");
    return c_->caminhoNoHost(pf && pf->size() > 2 ? *pf : std::string("C:\\Program Files"));
  }

  void criarArquivos() {
    std::error_code ec;
    for (const auto& n : e_.infs) {
      auto p = arquivoINF(n);
      if (!p) continue;
      fs::create_directories(caminho(*p).parent_path(), ec);
      if (!fs::exists(caminho(*p), ec)) (void)gravarAtomico(caminho(*p), textoINF);
    }
    if (auto pf = pastaDoPrograma()) {
      fs::path pasta = caminho(*pf) / "PawnIO";
      fs::create_directories(pasta, ec);
      if (!fs::exists(pasta / "PawnIO.sys", ec)) (void)gravarAtomico(pasta / "PawnIO.sys", "driver");
    }
  }

  void apagarArquivos() {
    std::error_code ec;
    for (const auto& n : e_.infs)
      if (auto p = arquivoINF(n)) fs::remove(caminho(*p), ec);
    if (auto pf = pastaDoPrograma()) fs::remove_all(caminho(*pf) / "PawnIO", ec);
  }

  std::shared_ptr<ComputadorSimulado> c_;
  std::shared_ptr<Registro> r_;
  std::shared_ptr<simulado::HardwareSimulado> hw_;
  std::shared_ptr<std::mutex> mu_ = std::make_shared<std::mutex>();
  Estado e_;
  std::shared_ptr<std::set<std::string>> presos_ = std::make_shared<std::set<std::string>>();
  std::vector<InstaladorRodado> rodados_;
};

}  // namespace

namespace simulado {

Resultado<SecaoPawnIO> lerPawnIO(const json& raiz) {
  // PawnIO's section says what it found where it expected another type.
  const Leitor ler;
  SecaoPawnIO e;
  if (const json* s = campo(raiz, "pawnio")) {
    const std::string onde = "pawnio";
    if (auto f = ler.objeto(*s, onde); !f) return std::unexpected(f.error());
    auto booleano = [&](const char* nome, bool& d) -> Falha {
      auto* v = campo(*s, nome);
      if (!v) return {};
      auto b = ler.booleano(*v, em(onde, nome));
      if (!b) return std::unexpected(b.error());
      d = *b;
      return {};
    };
    auto escolha = [&](const char* nome, std::string& d, std::initializer_list<const char*> aceitos) -> Falha {
      auto* v = campo(*s, nome);
      if (!v) return {};
      auto t = ler.texto(*v, em(onde, nome));
      if (!t) return std::unexpected(t.error());
      d = std::move(*t);
      if (aceitos.size() == 0) return {};
      std::vector<std::string> nomes;
      for (const char* a : aceitos) {
        if (d == a) return {};
        nomes.push_back(std::string("\"") + a + "\"");
      }
      return falha(formatar("%s → %s: esperava %s, achei \"%s\"", onde, nome, texto::juntar(nomes, " ou "), d));
    };
    if (auto f = booleano("instalado", e.servico); !f) return std::unexpected(f.error());
    if (auto f = escolha("versao", e.versao, {}); !f) return std::unexpected(f.error());
    if (auto f = escolha("instalar", e.instalar, {"ok", "falha", "sem-versao"}); !f) return std::unexpected(f.error());
    if (auto f = escolha("desinstalar", e.desinstalar, {"ok", "falha"}); !f) return std::unexpected(f.error());
    if (auto f = booleano("recusaModulos", e.recusaModulos); !f) return std::unexpected(f.error());
    if (auto* v = campo(*s, "falhasAntes")) {
      if (!v->is_number_integer() || v->get<int64_t>() < 0 || v->get<int64_t>() > 1000)
        return ler.esperava(em(onde, "falhasAntes"), "um número inteiro de 0 a 1000", *v);
      e.falhasAntes = static_cast<int>(v->get<int64_t>());
    }
    if (auto* v = campo(*s, "infs")) {
      const std::string aqui = em(onde, "infs");
      if (auto f = ler.lista(*v, aqui); !f) return std::unexpected(f.error());
      e.infs.clear();
      for (const auto& n : *v) {
        if (!n.is_string()) return ler.esperava(aqui, "uma lista de textos", n);
        std::string nome = n.get<std::string>();
        if (nome.empty() || nome.find_first_of("\\/:") != std::string::npos)
          return falha(formatar("%s: \"%s\" não é um nome de arquivo", aqui, nome));
        e.infs.push_back(nome);
      }
    }
  }
  // The modules answer from the file's hardware section; without one they are not emulated.
  if (const json* h = campo(raiz, "hardware")) {
    auto d = lerDescricaoHardware(*h);
    if (!d) return std::unexpected(d.error());
    e.hardware = std::move(*d);
  }
  return e;
}

}  // namespace simulado

namespace {

std::shared_ptr<PawnIOSimulado> montar(std::shared_ptr<ComputadorSimulado> computador, std::shared_ptr<Registro> registro,
                                       const simulado::SecaoPawnIO& s) {
  // Fresh chips for each PawnIO, as its modules change them.
  std::shared_ptr<simulado::HardwareSimulado> hw;
  if (s.hardware) hw = std::make_shared<simulado::HardwareSimulado>(*s.hardware);
  return std::make_shared<PawnIODoComputador>(std::move(computador), std::move(registro), s, std::move(hw));
}

}  // namespace

Resultado<std::shared_ptr<PawnIOSimulado>> pawnioSimulado(std::shared_ptr<ComputadorSimulado> computador,
                                                          std::shared_ptr<Registro> registro, std::string_view conteudo,
                                                          const std::string& nomeArquivo) {
  auto raiz = simulado::objetoDoTopo(conteudo, nomeArquivo);
  if (!raiz) return std::unexpected(raiz.error());
  auto s = simulado::lerPawnIO(*raiz);
  if (!s) return simulado::danificado(nomeArquivo, s.error().mensagem);
  return montar(std::move(computador), std::move(registro), *s);
}

Resultado<std::shared_ptr<PawnIOSimulado>> pawnioDoComputador(std::shared_ptr<ComputadorSimulado> computador,
                                                              std::shared_ptr<Registro> registro) {
  const auto& d = computador->modelo();
  if (!d.pawnio) return simulado::danificado(d.nomeCurto, d.pawnio.error().mensagem);
  return montar(std::move(computador), std::move(registro), *d.pawnio);
}
