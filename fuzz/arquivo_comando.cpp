// Startup commands as the registry and WMI give them (anyone can write
// them): the program file, the friendly name, the HKU user and the Task
// Manager key. The first line of the input is the location, the rest the
// command; the name is the command too.
#include <algorithm>

#include "base/texto.h"
#include "fuzz/comum.h"
#include "platform/arquivos_sistema.h"
#include "reading/ler_inicializacao.h"

namespace {

class SistemaFixo : public Sistema {
 public:
  bool elevado() override { return true; }
  bool iniciarElevado(const std::string&, const std::string&, const std::string&) override { return false; }
  std::string caminhoDoPrograma() override { return "E:\\ZelkRaraduzida.exe"; }
  std::optional<std::string> pastaDocumentosConhecida() override { return "C:\\Users\\Ana\\Documents"; }
  std::optional<std::string> pastaPessoal() override { return "C:\\Users\\Ana"; }
  std::string pastaTemporaria() override { return "C:\\Users\\Ana\\AppData\\Local\\Temp"; }
  std::optional<std::string> variavel(const std::string& nome) override {
    std::string n = texto::minusculas(nome);
    if (n == "windir" || n == "systemroot") return "C:\\Windows";
    if (n == "programfiles") return "C:\\Program Files";
    if (n == "appdata") return "C:\\Users\\Ana\\AppData\\Roaming";
    if (n == "localappdata") return "C:\\Users\\Ana\\AppData\\Local";
    if (n == "estranha") return "%windir%\"x.exe";  // values may hold anything
    return std::nullopt;
  }
  std::string nomeMaquina() override { return "BALCAO-01"; }
  bool temEstadoExecucao() override { return false; }
  uint32_t estadoExecucao(uint32_t) override { return 0; }
  StatusMemoria memoria() override { return {}; }
  StatusEnergia energia() override { return {}; }
};

// Drives C: and D: exist, and on them a few files.
class ArquivosFixos : public ArquivosSistema {
 public:
  AtributosCaminho atributos(const std::string&) override { return {}; }
  std::optional<std::vector<EntradaPasta>> listar(const std::string&) override { return std::nullopt; }
  bool apagarArquivo(const std::string&) override { return false; }
  bool atributosNormais(const std::string&) override { return false; }
  bool removerPastaVazia(const std::string&) override { return false; }
  bool existe(const std::string& c) override {
    std::string l = texto::minusculas(c);
    return l == "c:\\" || l == "d:\\" || l == "c:/" || l == "c:\\windows\\system32\\rundll32.exe" ||
           l == "c:\\program files\\steam\\steam.exe";
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  static Plataforma p = [] {
    Plataforma r;
    r.sistema = std::make_shared<SistemaFixo>();
    r.arquivos = std::make_shared<ArquivosFixos>();
    return r;
  }();
  auto t = fuzz::texto(dados, n);
  auto quebra = t.find('\n');
  std::string_view local = quebra == std::string_view::npos ? std::string_view("HKLM") : t.substr(0, quebra);
  std::string_view comando = quebra == std::string_view::npos ? t : t.substr(quebra + 1);

  auto [arquivo, achou] = arquivoDoComando(p, comando, local);
  if (achou && (arquivo.size() <= 3 || arquivo[1] != ':' || (arquivo[2] != '\\' && arquivo[2] != '/')))
    __builtin_trap();
  if (texto::aparar(comando).empty() && !arquivo.empty()) __builtin_trap();
  // Another user's variables are never expanded.
  if (texto::comecaSemCaixa(local, "hku") && comando.find('%') != std::string_view::npos && (achou || !arquivo.empty()))
    __builtin_trap();
  // Stray bytes come out as U+FFFD (three bytes); each variable adds its value.
  if (arquivo.size() > 3 * comando.size() + 64 * (std::count(comando.begin(), comando.end(), '%') + 1))
    __builtin_trap();

  auto [quebrado, falta] = entradaQuebrada(p, comando, local);
  if (quebrado) {
    if (!texto::comecaSemCaixa(local, "hklm") && !texto::comecaSemCaixa(local, "hku")) __builtin_trap();
    if (falta != arquivo || !achou) __builtin_trap();
  } else if (!falta.empty()) {
    __builtin_trap();
  }

  std::string nome = nomeAmigavel(comando, comando);
  if (nome.size() > comando.size() + 64) __builtin_trap();

  if (auto sid = sidDoLocal(local)) {
    if (!texto::comeca(texto::minusculas(*sid), "s-1-") || sid->find_first_not_of("sS0123456789-") != std::string::npos)
      __builtin_trap();
    if (!texto::contem(local, *sid + "\\")) __builtin_trap();
  }
  if (auto k = chaveAprovacao(local)) {
    if (!texto::comeca(*k, "HKEY_LOCAL_MACHINE\\") && !texto::comeca(*k, "HKEY_USERS\\") &&
        !texto::comeca(*k, "HKEY_CURRENT_USER\\"))
      __builtin_trap();
  }
  (void)desligadoNoGerenciador(p, local, comando);
  return 0;
}
