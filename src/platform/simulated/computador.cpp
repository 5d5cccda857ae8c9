// The system facilities of the simulated computer, its sandbox and what it
// keeps from the file for the readings.
#include "platform/simulated/computador.h"

#include "base/arquivos.h"
#include "base/formato.h"
#include "base/linha_comando.h"
#include "base/texto.h"
#include "platform/simulated/modelo.h"

namespace simulado {

std::optional<std::string> variavelDe(const ComputadorSimulado::Dados& d, std::string_view nome) {
  std::string n = minusculasASCII(nome);
  for (const auto& [k, v] : d.ambiente)
    if (minusculasASCII(k) == n) return v;
  return std::nullopt;
}

std::string pastaTemporariaJanela(const ComputadorSimulado::Dados& d) {
  for (const char* v : {"TEMP", "TMP"})
    if (auto x = variavelDe(d, v); x && analisarCaminho(*x)) return *x;
  if (auto perfil = variavelDe(d, "USERPROFILE"); perfil && analisarCaminho(*perfil))
    return *perfil + "\\AppData\\Local\\Temp";
  return "C:\\Windows\\Temp";
}

}  // namespace simulado

namespace {

// Registry names ignore case, as Windows does.
bool mesmaChave(std::string_view a, std::string_view b) { return texto::minusculas(a) == texto::minusculas(b); }

}  // namespace

ComputadorSimulado::ComputadorSimulado(std::unique_ptr<Dados> d) : d_(std::move(d)) {}

ComputadorSimulado::~ComputadorSimulado() {
  if (d_->donoDoSandbox) {
    std::error_code ec;
    fs::remove_all(d_->sandbox, ec);   // does not follow links inside
  }
}

// --- Sistema ---------------------------------------------------------------

bool ComputadorSimulado::elevado() { return d_->admin || d_->op.relancadoElevado; }

bool ComputadorSimulado::iniciarElevado(const std::string& programa, const std::string& argumentos,
                                        const std::string& pasta) {
  PedidoElevacao pedido{programa, argumentos, pasta, false};
  auto anotar = [&] {
    std::lock_guard t(d_->mu);
    d_->elevacoes.push_back(pedido);
  };
  if (!d_->elevacaoAceita) {
    anotar();
    return false;
  }

  // The elevated copy must see this same computer and sandbox: it gets a
  // copy of the file that names the sandbox, in place of any -maquina given.
  auto args = dividirLinhaDeComando(argumentos);
  std::vector<std::string> filtrados;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const auto& a = args[i];
    if (a == "-maquina" || a == "--maquina") {
      ++i;
      continue;
    }
    if (a.rfind("-maquina=", 0) == 0 || a.rfind("--maquina=", 0) == 0) continue;
    filtrados.push_back(a);
  }
  auto copia = d_->original;
  copia["sandbox"] = textoDoCaminho(d_->sandbox);
  copia["sandboxTemporario"] = d_->donoDoSandbox.load();
  fs::path arquivo = d_->sandbox / "computador-elevado.json";
  std::string texto = copia.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  if (!gravarAtomico(arquivo, texto)) {
    anotar();
    return false;
  }
  filtrados.push_back("-maquina");
  filtrados.push_back(textoDoCaminho(arquivo));

  auto relancador = d_->op.relancador ? d_->op.relancador : programasReais();
  pedido.aceito = relancador->iniciar(programa, filtrados).has_value();
  // The elevated copy now owns the temporary sandbox and removes it at its end.
  if (pedido.aceito) d_->donoDoSandbox = false;
  anotar();
  return pedido.aceito;
}

std::string ComputadorSimulado::caminhoDoPrograma() { return d_->op.caminhoDoPrograma; }

std::optional<std::string> ComputadorSimulado::pastaDocumentosConhecida() {
  if (!d_->documentos) return std::nullopt;
  return caminhoNoHost(*d_->documentos);
}

std::optional<std::string> ComputadorSimulado::pastaPessoal() {
  auto perfil = simulado::variavelDe(*d_, "USERPROFILE");
  if (!perfil) return std::nullopt;
  return caminhoNoHost(*perfil);
}

std::string ComputadorSimulado::pastaTemporaria() {
  auto p = caminhoNoHost(simulado::pastaTemporariaJanela(*d_));
  return p ? *p : textoDoCaminho(d_->sandbox / "C");
}

std::optional<std::string> ComputadorSimulado::variavel(const std::string& nome) {
  return simulado::variavelDe(*d_, nome);
}

std::string ComputadorSimulado::nomeMaquina() { return d_->nomeMaquina; }

bool ComputadorSimulado::temEstadoExecucao() { return true; }

uint32_t ComputadorSimulado::estadoExecucao(uint32_t flags) {
  std::lock_guard t(d_->mu);
  d_->estados.push_back(flags);
  uint32_t antes = d_->estadoAtual;
  d_->estadoAtual = flags;
  return antes;
}

StatusMemoria ComputadorSimulado::memoria() { return d_->memoria; }
StatusEnergia ComputadorSimulado::energia() { return d_->energia; }

// --- What the file keeps ---------------------------------------------------

std::string ComputadorSimulado::descricao() const { return d_->descricao; }
std::string ComputadorSimulado::sandbox() const { return textoDoCaminho(d_->sandbox); }

std::optional<std::string> ComputadorSimulado::caminhoNoHost(std::string_view janela) const {
  auto c = simulado::analisarCaminho(janela);
  if (!c) return std::nullopt;
  fs::path p = d_->sandbox / std::string(1, c->letra);
  for (const auto& parte : c->partes) p /= caminho(parte);
  return textoDoCaminho(p);
}

std::optional<ChaveRegistro> ComputadorSimulado::chaveRegistro(std::string_view nome) const {
  auto n = simulado::normalizarChave(nome);
  for (const auto& c : d_->registro)
    if (mesmaChave(c.nome, n)) return c;
  return std::nullopt;
}

std::optional<ValorRegistro> ComputadorSimulado::valorRegistro(std::string_view chave, std::string_view nome) const {
  auto c = chaveRegistro(chave);
  if (!c) return std::nullopt;
  for (const auto& [n, v] : c->valores)
    if (mesmaChave(n, nome)) return v;
  return std::nullopt;
}

std::vector<std::string> ComputadorSimulado::subchavesRegistro(std::string_view chave) const {
  std::string base = texto::minusculas(simulado::normalizarChave(chave)) + "\\";
  std::vector<std::string> r;
  for (const auto& c : d_->registro) {
    std::string n = texto::minusculas(c.nome);
    if (n.size() <= base.size() || n.compare(0, base.size(), base) != 0) continue;
    // The original spelling of the next part of the name.
    std::string resto = c.nome.substr(base.size());
    std::string filho = resto.substr(0, resto.find('\\'));
    bool visto = false;
    for (const auto& x : r) visto = visto || mesmaChave(x, filho);
    if (!visto && !filho.empty()) r.push_back(filho);
  }
  return r;
}

std::vector<DiscoSimulado> ComputadorSimulado::discos() const { return d_->discos; }

std::optional<DiscoSimulado> ComputadorSimulado::disco(int numero) const {
  for (const auto& d : d_->discos)
    if (d.numero == numero) return d;
  return std::nullopt;
}

std::vector<VolumeSimulado> ComputadorSimulado::volumes() const { return d_->volumes; }

// --- Records ---------------------------------------------------------------

std::vector<ConsultaFeita> ComputadorSimulado::consultasWMI() const {
  std::lock_guard t(d_->mu);
  return d_->consultas;
}

std::vector<ProgramaPedido> ComputadorSimulado::programasPedidos() const {
  std::lock_guard t(d_->mu);
  return d_->pedidos;
}

std::vector<PedidoElevacao> ComputadorSimulado::elevacoes() const {
  std::lock_guard t(d_->mu);
  return d_->elevacoes;
}

std::vector<uint32_t> ComputadorSimulado::estadosPedidos() const {
  std::lock_guard t(d_->mu);
  return d_->estados;
}

std::vector<ComandoDisco> ComputadorSimulado::comandosDisco() const {
  std::lock_guard t(d_->mu);
  return d_->comandosDisco;
}

void ComputadorSimulado::registrarComandoDisco(ComandoDisco c) {
  std::lock_guard t(d_->mu);
  d_->comandosDisco.push_back(std::move(c));
}

void ComputadorSimulado::esperarLiberacao() {
  std::unique_lock t(d_->muEspera);
  d_->cvEspera.wait(t, [&] { return d_->liberado; });
}
