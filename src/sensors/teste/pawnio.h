// Test doubles for the PawnIO client: a registry in memory, a system with
// set folders and variables, and a PawnIO facility whose device, service,
// driver packages and installer are scripted by the test and record what
// the code asked. Windows paths "C:\..." map to folders under `raiz`.
#pragma once

#include <algorithm>
#include <atomic>
#include <cctype>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/arquivos.h"
#include "base/texto.h"
#include "base/teste/pasta_temporaria.h"
#include "platform/pawnio.h"
#include "platform/registro.h"
#include "platform/sistema.h"
#include "sensors/pawnio.h"

// Registry held in a map. Key and value names match without regard to case, and the 64-bit and
// 32-bit views are separate stores. Each method that touches the map takes `mu`, but the members
// are public, so code that uses `chaves` directly while other threads run must lock it too.
class RegistroDeTeste : public Registro {
 public:
  // (view, lower-case key) → values by lower-case name.
  std::map<std::pair<int, std::string>, std::map<std::string, ValorRegistro>> chaves;
  // Makes `gravar` fail with error 5 and store nothing. The attempt still appears in `operacoes`.
  bool gravarFalha = false;
  std::vector<std::string> operacoes;   // "gravar KEY\NAME", "apagarValor ...", "apagarChave KEY"

  // Any view other than v64 maps to 32. "HKLM\A" and "hklm\a" give the same id within one view.
  static std::pair<int, std::string> id(std::string_view chave, VisaoRegistro v) {
    return {v == VisaoRegistro::v64 ? 64 : 32, texto::minusculas(chave)};
  }
  // Seeds a value, creating the key if needed. It bypasses `operacoes` and `gravarFalha`, so the
  // log holds only what the code under test asked for.
  void por(std::string_view chave, std::string_view nome, ValorRegistro valor, VisaoRegistro v = VisaoRegistro::v64) {
    std::lock_guard t(mu);
    chaves[id(chave, v)][texto::minusculas(nome)] = std::move(valor);
  }
  static ValorRegistro textoReg(std::string s) {
    ValorRegistro r;
    r.tipo = "texto";
    r.texto = std::move(s);
    return r;
  }
  static ValorRegistro dword(uint64_t n) {
    ValorRegistro r;
    r.tipo = "dword";
    r.numero = n;
    return r;
  }

  // Finds exact keys only: storing a value under "A\B" does not make "A" exist. A key whose last
  // value was deleted still exists, with no values.
  bool existe(std::string_view chave, VisaoRegistro v) override {
    std::lock_guard t(mu);
    return chaves.count(id(chave, v)) > 0;
  }
  // Returns a copy, so the result stays valid after the lock is released. A missing key and a
  // missing name look the same.
  std::optional<ValorRegistro> ler(std::string_view chave, std::string_view nome, VisaoRegistro v) override {
    std::lock_guard t(mu);
    auto c = chaves.find(id(chave, v));
    if (c == chaves.end()) return std::nullopt;
    auto x = c->second.find(texto::minusculas(nome));
    if (x == c->second.end()) return std::nullopt;
    return x->second;
  }
  // Names come back in lower case and in sorted order, since that is how the map keeps them. A
  // missing key gives an empty list.
  std::vector<std::pair<std::string, ValorRegistro>> valores(std::string_view chave, VisaoRegistro v) override {
    std::lock_guard t(mu);
    std::vector<std::pair<std::string, ValorRegistro>> r;
    auto c = chaves.find(id(chave, v));
    if (c != chaves.end())
      for (const auto& [n, x] : c->second) r.emplace_back(n, x);
    return r;
  }
  std::vector<std::string> subchaves(std::string_view, VisaoRegistro) override { return {}; }
  Falha gravar(std::string_view chave, std::string_view nome, const ValorRegistro& valor, VisaoRegistro v) override {
    std::lock_guard t(mu);
    // Logged before the outcome is known, here and in both delete methods, so refused attempts are
    // visible too.
    operacoes.push_back("gravar " + std::string(chave) + "\\" + std::string(nome));
    if (gravarFalha) return falha("Acesso negado.", 5);
    chaves[id(chave, v)][texto::minusculas(nome)] = valor;
    return {};
  }
  Falha apagarValor(std::string_view chave, std::string_view nome, VisaoRegistro v) override {
    std::lock_guard t(mu);
    operacoes.push_back("apagarValor " + std::string(chave) + "\\" + std::string(nome));
    auto c = chaves.find(id(chave, v));
    if (c == chaves.end() || !c->second.erase(texto::minusculas(nome))) return falha("não existe", 2);
    return {};
  }
  Falha apagarChave(std::string_view chave, VisaoRegistro v) override {
    std::lock_guard t(mu);
    operacoes.push_back("apagarChave " + std::string(chave));
    // Removes this key with its values. Keys stored beneath it are separate entries and remain.
    if (!chaves.erase(id(chave, v))) return falha("não existe", 2);
    return {};
  }

  // Not recursive. `PawnIODeTeste::rodarInstalador` takes it while holding its own mutex, so code
  // that holds this one must not call the facility.
  std::mutex mu;
};

// A system that is elevated by default. Tests set the four fields; the other answers are fixed,
// and relaunching elevated reports false.
class SistemaDeTestePawnIO : public Sistema {
 public:
  bool admin = true;
  std::string temp;                                   // local path
  // A Windows-style path, unlike `temp`. It has to go through `caminhoLocal` before the file
  // system can use it.
  std::string windows = "C:\\Windows";
  std::map<std::string, std::string> variaveis{{"ProgramFiles", "C:\\Program Files"}};

  bool elevado() override { return admin; }
  bool iniciarElevado(const std::string&, const std::string&, const std::string&) override { return false; }
  std::string caminhoDoPrograma() override { return {}; }
  std::optional<std::string> pastaDocumentosConhecida() override { return std::nullopt; }
  std::optional<std::string> pastaPessoal() override { return std::nullopt; }
  std::string pastaTemporaria() override { return temp; }
  std::optional<std::string> variavel(const std::string& nome) override {
    // The name must match in case exactly: "ProgramFiles" is found and "programfiles" is not.
    auto it = variaveis.find(nome);
    if (it == variaveis.end()) return std::nullopt;
    return it->second;
  }
  std::string nomeMaquina() override { return "TESTE"; }
  std::string pastaDoWindows() override { return windows; }
  bool temEstadoExecucao() override { return false; }
  uint32_t estadoExecucao(uint32_t) override { return 0; }
  StatusMemoria memoria() override { return {}; }
  StatusEnergia energia() override { return {}; }
};

/// The device: records loads and calls, answers from `resposta`.
class DispositivoDeTeste : public DispositivoPawnIO {
 public:
  // Held through a shared pointer, so the records outlive the devices and add up over all that
  // were opened.
  struct Registros {
    std::mutex mu;
    std::vector<std::pair<TipoModulo, std::string>> carregados;
    std::vector<std::vector<uint8_t>> entradas;
    std::vector<std::size_t> tamanhosSaida;
    int fechados = 0;
  };
  // Must be set before the device is used or destroyed, because closing locks it.
  std::shared_ptr<Registros> reg;
  std::optional<Erro> recusa;
  // Fills the output buffer and returns the byte count reported (or an error).
  std::function<Resultado<std::size_t>(std::span<const uint8_t>, std::span<uint8_t>)> resposta;
  bool fechado = false;

  // Closing here counts devices that were dropped without an explicit close. One closed earlier is
  // not counted twice.
  ~DispositivoDeTeste() override { fechar(); }

  Falha carregar(std::span<const uint8_t> modulo, TipoModulo tipo) override {
    std::lock_guard t(reg->mu);
    // The module's bytes are kept as a string, so a test can compare them with the blob it
    // supplied. A refused load is recorded as well.
    reg->carregados.emplace_back(tipo, std::string(modulo.begin(), modulo.end()));
    if (recusa) return std::unexpected(*recusa);
    return {};
  }
  // The lock covers only the recording, so `resposta` runs without it and may look at the records.
  // A call after closing is recorded and then fails with error 6.
  Resultado<std::size_t> executar(std::span<const uint8_t> entrada, std::span<uint8_t> saida) override {
    {
      std::lock_guard t(reg->mu);
      reg->entradas.emplace_back(entrada.begin(), entrada.end());
      reg->tamanhosSaida.push_back(saida.size());
    }
    if (fechado) return falha("fechado", 6);
    // With no script the call succeeds with 0 bytes and leaves the output buffer untouched.
    if (!resposta) return std::size_t{0};
    return resposta(entrada, saida);
  }
  void fechar() override {
    if (fechado) return;
    fechado = true;
    std::lock_guard t(reg->mu);
    ++reg->fechados;
  }
};

/// One run of the installer as the facility saw it.
struct RodadaInstalador {
  std::string caminho;
  std::vector<std::string> argumentos;
  std::chrono::milliseconds limite{0};
  // `existia`: the path was a regular file when the run began. `preso`: a hold from `prender` on
  // that same path was still alive.
  bool existia = false, preso = false;
  // Copied at the time of the run, because the file may be deleted afterwards. Empty if it was
  // missing or could not be read.
  std::string conteudo;
  bool marcaPresente = false;   // the registry mark existed while it ran
};

// Scripted driver facility. A run of the installer that ends with code 0 sets `servico`, which is
// what lets `abrir` hand out devices; uninstalling or `removerServico` can clear it again. `mu`
// guards the state that its methods change, while tests set the script fields directly, before the
// code under test runs.
class PawnIODeTeste : public PawnIO {
 public:
  std::filesystem::path raiz;                 // drive C: is raiz / "C"
  // May be null. Runs then see no mark and write or remove no uninstall entry.
  std::shared_ptr<RegistroDeTeste> registro;  // the installer's effects go here
  std::string versaoInstalada = "2.0.1";

  // Scripting.
  bool servico = false;            // the device opens and the service exists
  bool apagarServicoFalha = false;
  // With 2 and the service present, the first two calls to `abrir` fail and the third succeeds.
  int aberturasQueFalham = 0;      // the device appears after this many failed opens
  // Copied into each device when it opens, like `resposta`. A later change affects only devices
  // opened after it.
  std::optional<Erro> recusaModulos;
  std::function<Resultado<std::size_t>(std::span<const uint8_t>, std::span<uint8_t>)> resposta;
  std::deque<int> codigosInstalar;   // exit codes of the next "-install" runs (empty: 0)
  bool instalarRegistra = true;      // a successful install writes the uninstall entry
  int codigoDesinstalar = 0;
  bool desinstalarTiraServico = true;   // the official uninstaller also deletes the service
  std::set<std::string> infsQueFalham;
  std::function<void(const std::string&)> antesDePrender;   // lets a test tamper with the file

  // Records.
  std::mutex mu;
  std::vector<RodadaInstalador> rodadas;
  int aberturas = 0, removerServicoChamadas = 0;
  std::vector<std::string> infsDesinstalados, pastasApagadas, presos;
  std::shared_ptr<DispositivoDeTeste::Registros> disp = std::make_shared<DispositivoDeTeste::Registros>();

  // Maps "c:\Windows\INF\x.inf" to raiz/C/Windows/INF/x.inf. The drive letter is raised to upper
  // case and empty parts from doubled backslashes are skipped. The text must start with a drive, a
  // colon and a backslash; nothing is checked here, and `caminhoLocal` does that for outside
  // callers.
  std::filesystem::path local(std::string_view w) const {
    std::string s(w);
    std::filesystem::path p = raiz / std::string(1, static_cast<char>(std::toupper(s[0])));
    for (const auto& parte : texto::dividir(s.substr(3), "\\"))
      if (!parte.empty()) p /= caminho(parte);
    return p;
  }

  Resultado<std::unique_ptr<DispositivoPawnIO>> abrir() override {
    std::lock_guard t(mu);
    ++aberturas;
    if (!servico || aberturasQueFalham > 0) {
      // The countdown also runs while the service is absent, so failures before an install use it
      // up.
      if (aberturasQueFalham > 0) --aberturasQueFalham;
      return falha("não consegui abrir o PawnIO: O sistema não pode encontrar o arquivo especificado.", 2);
    }
    auto d = std::make_unique<DispositivoDeTeste>();
    d->reg = disp;
    d->recusa = recusaModulos;
    d->resposta = resposta;
    return std::unique_ptr<DispositivoPawnIO>(std::move(d));
  }
  // True only when this call removed the service. Each call is counted, whatever the result.
  bool removerServico() override {
    std::lock_guard t(mu);
    ++removerServicoChamadas;
    if (!servico || apagarServicoFalha) return false;
    servico = false;
    return true;
  }
  Falha desinstalarINF(const std::string& nome) override {
    std::lock_guard t(mu);
    // Recorded before the scripted failure, so a test sees the names that were refused too.
    infsDesinstalados.push_back(nome);
    if (infsQueFalham.count(nome)) return falha("O sistema não pode encontrar o arquivo especificado.", 2);
    std::error_code ec;
    // The error code is ignored, so a package whose file is already gone still counts as
    // uninstalled.
    std::filesystem::remove(local("C:\\Windows\\INF\\" + nome), ec);
    return {};
  }
  // Plays either an install or an uninstall: "-install" anywhere in the arguments selects the
  // first, and any other argument list is taken as the second. `arquivo` is a local path and is
  // not mapped through `local`.
  SaidaPrograma rodarInstalador(std::chrono::milliseconds limite, const std::string& arquivo,
                                const std::vector<std::string>& argumentos) override {
    RodadaInstalador r;
    r.caminho = arquivo;
    r.argumentos = argumentos;
    r.limite = limite;
    std::error_code ec;
    r.existia = std::filesystem::is_regular_file(caminho(arquivo), ec);
    if (r.existia) r.conteudo = lerArquivo(caminho(arquivo)).value_or("");
    // Read before the run changes anything, so it shows the registry as the installer found it.
    r.marcaPresente = registro && registro->existe("HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelkRaraduzida", VisaoRegistro::v64);
    SaidaPrograma s;
    std::lock_guard t(mu);
    for (const auto& p : presos) r.preso = r.preso || p == arquivo;
    rodadas.push_back(r);
    bool instalar = std::find(argumentos.begin(), argumentos.end(), "-install") != argumentos.end();
    if (instalar) {
      int codigo = 0;
      // Each install takes one code from the front. With {1, 0} the first run fails and changes
      // nothing, and the second installs.
      if (!codigosInstalar.empty()) {
        codigo = codigosInstalar.front();
        codigosInstalar.pop_front();
      }
      s.codigo = codigo;
      if (codigo == 0) {
        servico = true;
        if (instalarRegistra && registro)
          registro->por("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PawnIO",
                        "DisplayVersion", RegistroDeTeste::textoReg(versaoInstalada));
      }
    } else {
      s.codigo = codigoDesinstalar;
      if (s.codigo == 0) {
        // When this is off, the uninstall reports success and removes the registry entry, but the
        // service stays behind.
        if (desinstalarTiraServico) servico = false;
        if (registro) {
          // The entry is erased directly because `apagarChave` would add it to `operacoes`, which
          // is for the calls of the code under test.
          std::lock_guard g(registro->mu);
          registro->chaves.erase(RegistroDeTeste::id(
              "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PawnIO", VisaoRegistro::v64));
        }
      }
    }
    if (s.codigo != 0) s.erro = Erro("PawnIO_setup.exe terminou com o código " + std::to_string(s.codigo));
    return s;
  }
  Resultado<std::unique_ptr<ArquivoPreso>> prender(const std::string& arquivo) override {
    // Runs before the existence check and outside the lock, so the hook can replace or delete the
    // file and call this object.
    if (antesDePrender) antesDePrender(arquivo);
    struct Preso : ArquivoPreso {
      // Plain pointer: the facility must outlive each hold, since the destructor locks its mutex
      // and edits `presos`.
      PawnIODeTeste* dono;
      std::string c;
      Resultado<std::string> conteudo(std::size_t maximo) override {
        // Reads the file at each call, so it returns what is on disk at that moment, subject to
        // `maximo`.
        auto r = lerArquivo(caminho(c), maximo);
        return r;
      }
      ~Preso() override {
        std::lock_guard t(dono->mu);
        std::erase(dono->presos, c);
      }
    };
    std::error_code ec;
    if (!std::filesystem::is_regular_file(caminho(arquivo), ec)) return falha("não existe", 2);
    auto p = std::make_unique<Preso>();
    p->dono = this;
    p->c = arquivo;
    std::lock_guard t(mu);
    presos.push_back(arquivo);
    return std::unique_ptr<ArquivoPreso>(std::move(p));
  }
  // Takes a local path. The request is recorded even if the folder does not exist, and deletion
  // errors are ignored.
  void apagarPasta(const std::string& pasta) override {
    {
      std::lock_guard t(mu);
      pastasApagadas.push_back(pasta);
    }
    std::error_code ec;
    std::filesystem::remove_all(caminho(pasta), ec);
  }
  std::optional<std::string> caminhoLocal(std::string_view w) override {
    // Accepts only a drive, a colon and a backslash at the start. "C:" is too short and a network
    // path has no colon in second place, so both give no value.
    if (w.size() < 3 || w[1] != ':' || w[2] != '\\') return std::nullopt;
    return textoDoCaminho(local(w));
  }
};

// A computer of test doubles over a fresh folder: its drive C:, the
// temporary folder, the registry and the driver facility.
class MaquinaPawnIO : public ::testing::Test {
 protected:
  // Declared first so that it is destroyed last, after the members that refer to paths inside it.
  PastaTemporaria raiz{"zr-pawnio-"};
  std::shared_ptr<RegistroDeTeste> reg = std::make_shared<RegistroDeTeste>();
  std::shared_ptr<SistemaDeTestePawnIO> sis = std::make_shared<SistemaDeTestePawnIO>();
  std::shared_ptr<PawnIODeTeste> drv = std::make_shared<PawnIODeTeste>();
  FacilidadesPawnIO f;
  // The length is given because the text contains a zero byte, where a plain string conversion
  // would stop. 23 characters, the zero, 9 more and the literal's closing zero make 34.
  const std::string instalador = std::string("MZ instalador do PawnIO\0com zeros", 34);

  // The code under test and the scripted installer share one registry, so an entry written by a
  // run is seen by later lookups. A test can still adjust any double after this, since `f` holds
  // the same objects.
  void SetUp() override {
    fs::create_directories(raiz / "C" / "Windows" / "INF");
    fs::create_directories(raiz / "C" / "Temp");
    sis->temp = textoDoCaminho(raiz / "C" / "Temp");
    drv->raiz = raiz;
    drv->registro = reg;
    f.registro = reg;
    f.sistema = sis;
    f.pawnio = drv;
    f.dados.instalador = instalador;
  }
  void arquivo(const fs::path& p, std::string_view conteudo) {
    fs::create_directories(p.parent_path());
    // Binary mode keeps zero bytes and line ends exactly as given.
    std::ofstream(p, std::ios::binary) << conteudo;
  }
  fs::path inf(const std::string& nome) { return raiz / "C" / "Windows" / "INF" / nome; }
  // Names of what is in the temporary folder now, for checking leftovers. Directory order is
  // unspecified, so sort before comparing several names.
  std::vector<std::string> temporarios() {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(raiz / "C" / "Temp")) r.push_back(textoDoCaminho(e.path().filename()));
    return r;
  }
};

