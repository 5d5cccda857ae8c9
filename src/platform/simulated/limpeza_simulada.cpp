#include "platform/simulated/limpeza_simulada.h"

#include <charconv>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "base/arquivos.h"
#include "base/formato.h"
#include "base/texto.h"
#include "platform/simulated/leitor.h"
#include "platform/simulated/modelo.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace {

using json = nlohmann::ordered_json;
using simulado::campo;

// What the shell answers for an empty bin (E_UNEXPECTED).
constexpr uint32_t lixeiraVazia = 0x8000FFFFu;

// The cleanup's sections say only what they expected.
const simulado::Leitor ler(simulado::Leitor::Achado::cala);

Resultado<uint32_t> codigoHex(const json& v, const std::string& onde) {
  if (v.is_number_unsigned()) {
    auto n = v.get<uint64_t>();
    if (n <= 0xFFFFFFFFull) return static_cast<uint32_t>(n);
  }
  if (v.is_string()) {
    std::string s = v.get<std::string>();
    if (texto::comeca(texto::minusculas(s), "0x")) s = s.substr(2);
    uint32_t r = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), r, 16);
    if (!s.empty() && ec == std::errc() && p == s.data() + s.size()) return r;
  }
  return ler.esperava(onde, "um código como \"0x80004005\"", v);
}

Resultado<int64_t> natural(const json& v, const std::string& onde) {
  if (v.is_number_unsigned() && v.get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX)) return v.get<int64_t>();
  return ler.esperava(onde, "um número inteiro não negativo", v);
}

// A Windows path as one comparable text: backslashes, lower case, no trailing separator.
std::string comparavel(std::string_view p) {
  std::string s = texto::minusculas(p);
  for (auto& c : s)
    if (c == '/') c = '\\';
  while (s.size() > 3 && s.back() == '\\') s.pop_back();
  return s;
}

// Where a mount begins: another file system, or a bind mount of the same
// one (same device, so only the mount table tells). On a Windows host a
// junction or mount point there carries the reparse bit itself.
bool inicioDeMontagem(const fs::path& p) {
#ifdef _WIN32
  DWORD a = GetFileAttributesW(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
  struct statx x {};
  if (statx(AT_FDCWD, p.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_MNT_ID, &x) == 0 &&
      (x.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
    return (x.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  // Older kernels: a device other than the parent's.
  struct stat eu {}, pai {};
  if (lstat(p.c_str(), &eu) != 0 || stat(p.parent_path().c_str(), &pai) != 0) return false;
  return eu.st_dev != pai.st_dev;
#endif
}

class ArquivosDoComputador final : public ArquivosSimulados {
 public:
  ArquivosDoComputador(std::shared_ptr<ComputadorSimulado> c, std::set<std::string> emUso)
      : c_(std::move(c)), emUso_(std::move(emUso)) {}

  AtributosCaminho atributos(const std::string& caminho) override {
    AtributosCaminho r;
    auto h = noHost(caminho);
    if (!h) {
      r.invalido = true;
      return r;
    }
    std::error_code ec;
    auto st = fs::symlink_status(*h, ec);
    if (ec || !fs::exists(st)) return r;
    r.bits = bits(*h, st);
    return r;
  }

  std::optional<std::vector<EntradaPasta>> listar(const std::string& pasta) override {
    auto h = noHost(pasta);
    if (!h) return std::nullopt;
    std::error_code ec;
    auto st = fs::symlink_status(*h, ec);
    // Windows lists the target of a link named as the folder itself; we never
    // ask, and a plain folder is all the sandbox needs to list.
    if (ec || !fs::is_directory(st)) return std::nullopt;
    fs::directory_iterator it(*h, ec), fim;
    if (ec) return std::nullopt;
    std::vector<EntradaPasta> r;
    for (; it != fim; it.increment(ec)) {
      if (ec) return std::nullopt;
      const fs::path p = it->path();
      std::error_code e2;
      auto s = fs::symlink_status(p, e2);
      if (e2) continue;
      EntradaPasta e;
      e.nome = textoDoCaminho(p.filename());
      e.atributos = bits(p, s);
      if (fs::is_regular_file(s)) {
        e.tamanho = fs::file_size(p, e2);
        if (e2) e.tamanho = 0;
        auto t = fs::last_write_time(p, e2);
        if (!e2) e.modificado = std::chrono::file_clock::to_sys(t);
      }
      r.push_back(std::move(e));
    }
    return r;
  }

  bool apagarArquivo(const std::string& arquivo) override {
    auto h = noHost(arquivo);
    if (!h) return false;
    if (emUso_.count(comparavel(arquivo))) return false;
    std::error_code ec;
    auto st = fs::symlink_status(*h, ec);
    if (ec || !fs::exists(st) || fs::is_directory(st)) return false;
    // Windows refuses to delete a read-only file.
    if (!fs::is_symlink(st) && (st.permissions() & fs::perms::owner_write) == fs::perms::none) return false;
    if (!fs::remove(*h, ec) || ec) return false;
    anotar(arquivo);
    return true;
  }

  bool atributosNormais(const std::string& caminho) override {
    auto h = noHost(caminho);
    if (!h) return false;
    std::error_code ec;
    auto st = fs::symlink_status(*h, ec);
    if (ec || !fs::exists(st) || fs::is_symlink(st)) return false;
    fs::permissions(*h, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    return !ec;
  }

  bool removerPastaVazia(const std::string& pasta) override {
    auto h = noHost(pasta);
    if (!h) return false;
    std::error_code ec;
    auto st = fs::symlink_status(*h, ec);
    if (ec || fs::is_symlink(st) || !fs::is_directory(st) || !fs::is_empty(*h, ec) || ec) return false;
    if (!fs::remove(*h, ec) || ec) return false;
    anotar(pasta);
    return true;
  }

  bool existe(const std::string& caminho) override {
    auto h = noHost(caminho);
    if (!h) return false;
    std::error_code ec;
    return fs::exists(fs::symlink_status(*h, ec)) && !ec;
  }

  std::vector<std::string> apagados() const override {
    std::lock_guard trava(mu_);
    return apagados_;
  }

 private:
  // Windows file names ignore case; the host's may not: an element that is
  // not there as written is looked up among its folder's entries.
  std::optional<fs::path> noHost(const std::string& caminho) const {
    if (caminho.find('\0') != std::string::npos) return std::nullopt;
    auto h = c_->caminhoNoHost(caminho);
    auto raiz = c_->caminhoNoHost(caminho.substr(0, 2));
    if (!h || !raiz) return std::nullopt;
    fs::path p = caminho_(*h), base = caminho_(*raiz);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(p, ec))) return p;
    fs::path r = base;
    for (const auto& parte : p.lexically_relative(base)) {
      fs::path exato = r / parte;
      if (!fs::exists(fs::symlink_status(exato, ec)) && fs::is_directory(fs::symlink_status(r, ec))) {
        const std::string procurado = texto::minusculas(textoDoCaminho(parte));
        for (fs::directory_iterator it(r, ec), fim; !ec && it != fim; it.increment(ec))
          if (texto::minusculas(textoDoCaminho(it->path().filename())) == procurado) {
            exato = it->path();
            break;
          }
      }
      r = exato;
    }
    return r;
  }
  static fs::path caminho_(const std::string& s) { return caminho(s); }

  // A link is a reparse point, as a junction or symbolic link is on Windows;
  // so is a mount point, as a mounted volume folder is there.
  static uint32_t bits(const fs::path& p, const fs::file_status& st) {
    uint32_t b = 0;
    if (fs::is_symlink(st)) {
      b |= atributoReparse;
      std::error_code ec;
      if (fs::is_directory(fs::status(p, ec))) b |= atributoPasta;
      return b;
    }
    if (fs::is_directory(st)) b |= atributoPasta;
    if (inicioDeMontagem(p)) b |= atributoReparse;
    if ((st.permissions() & fs::perms::owner_write) == fs::perms::none) b |= atributoSomenteLeitura;
    return b;
  }

  void anotar(const std::string& caminho) {
    std::lock_guard trava(mu_);
    apagados_.push_back(caminho);
  }

  std::shared_ptr<ComputadorSimulado> c_;
  std::set<std::string> emUso_;
  mutable std::mutex mu_;
  std::vector<std::string> apagados_;
};

class ProcessosDoComputador final : public Processos {
 public:
  explicit ProcessosDoComputador(std::optional<std::vector<std::string>> n) : n_(std::move(n)) {}
  std::optional<std::vector<std::string>> nomes() override { return n_; }

 private:
  std::optional<std::vector<std::string>> n_;
};

class LixeiraDoComputador final : public LixeiraSimulada {
 public:
  LixeiraDoComputador(std::optional<uint32_t> erroConsulta, TamanhoLixeira t, uint32_t resposta)
      : erroConsulta_(erroConsulta), t_(t), resposta_(resposta) {}

  std::optional<TamanhoLixeira> tamanho() override {
    std::lock_guard trava(mu_);
    if (erroConsulta_) return std::nullopt;
    return t_;
  }

  uint32_t esvaziar() override {
    std::lock_guard trava(mu_);
    ++esvaziamentos_;
    // The shell answers E_UNEXPECTED for an empty bin.
    if (t_.itens == 0 && t_.bytes == 0 && resposta_ == 0) return lixeiraVazia;
    if (resposta_ == 0) t_ = {};
    return resposta_;
  }

  int esvaziamentos() const override {
    std::lock_guard trava(mu_);
    return esvaziamentos_;
  }

 private:
  mutable std::mutex mu_;
  std::optional<uint32_t> erroConsulta_;
  TamanhoLixeira t_;
  uint32_t resposta_;
  int esvaziamentos_ = 0;
};

}  // namespace

namespace simulado {

Resultado<SecaoLimpeza> lerLimpeza(const json& raiz) {
  SecaoLimpeza s;
  // A list of texts; one wrong element is the whole list wrong.
  auto textos = [](const json& v, const char* onde, const char* oQue, auto&& guardar) -> Falha {
    if (!v.is_array()) return ler.esperava(onde, oQue, v);
    for (const auto& n : v) {
      if (!n.is_string()) return ler.esperava(onde, oQue, n);
      guardar(n.get<std::string>());
    }
    return {};
  };
  // No section: the snapshot fails, as where the system refuses it.
  if (auto* x = campo(raiz, "processos")) {
    s.processos.emplace();
    auto f = textos(*x, "\"processos\"", "uma lista de nomes", [&](std::string n) { s.processos->push_back(std::move(n)); });
    if (!f) return std::unexpected(f.error());
  }
  if (auto* x = campo(raiz, "emUso")) {
    auto f = textos(*x, "\"emUso\"", "uma lista de caminhos", [&](const std::string& n) { s.emUso.insert(comparavel(n)); });
    if (!f) return std::unexpected(f.error());
  }
  if (auto* l = campo(raiz, "lixeira")) {
    if (auto f = ler.objeto(*l, "\"lixeira\""); !f) return std::unexpected(f.error());
    // Here a null value is wrong, not missing.
    for (auto [nome, destino] : {std::pair{"bytes", &s.lixeira.bytes}, std::pair{"itens", &s.lixeira.itens}}) {
      if (auto x = l->find(nome); x != l->end()) {
        auto n = natural(*x, std::string("lixeira.") + nome);
        if (!n) return std::unexpected(n.error());
        *destino = *n;
      }
    }
    if (auto x = l->find("erroConsulta"); x != l->end()) {
      auto c = codigoHex(*x, "lixeira.erroConsulta");
      if (!c) return std::unexpected(c.error());
      s.erroConsulta = *c;
    }
    if (auto x = l->find("esvaziar"); x != l->end()) {
      auto c = codigoHex(*x, "lixeira.esvaziar");
      if (!c) return std::unexpected(c.error());
      s.esvaziar = *c;
    }
  }
  return s;
}

}  // namespace simulado

namespace {

LimpezaSimulada montar(std::shared_ptr<ComputadorSimulado> computador, const simulado::SecaoLimpeza& s) {
  LimpezaSimulada r;
  r.arquivos = std::make_shared<ArquivosDoComputador>(std::move(computador), s.emUso);
  r.processos = std::make_shared<ProcessosDoComputador>(s.processos);
  r.lixeira = std::make_shared<LixeiraDoComputador>(s.erroConsulta, s.lixeira, s.esvaziar);
  return r;
}

}  // namespace

Resultado<LimpezaSimulada> limpezaSimulada(std::shared_ptr<ComputadorSimulado> computador, std::string_view conteudo,
                                           const std::string& nomeArquivo) {
  auto raiz = simulado::objetoDoTopo(conteudo, nomeArquivo);
  if (!raiz) return std::unexpected(raiz.error());
  auto s = simulado::lerLimpeza(*raiz);
  if (!s) return simulado::danificado(nomeArquivo, s.error().mensagem);
  return montar(std::move(computador), *s);
}

Resultado<LimpezaSimulada> limpezaDoComputador(std::shared_ptr<ComputadorSimulado> computador) {
  const auto& d = computador->modelo();
  if (!d.limpeza) return simulado::danificado(d.nomeCurto, d.limpeza.error().mensagem);
  return montar(std::move(computador), *d.limpeza);
}
