#include "reading/ler_inicializacao.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "base/texto.h"
#include "platform/arquivos_sistema.h"
#include "reading/ler_comum.h"
#include "reading/wmi_consulta.h"

using namespace std::chrono_literals;

namespace {

struct linhaInicio {
  std::string Caption;
  std::string Command;
  std::string Location;
  static CamposWMI<linhaInicio> camposWMI() {
    return {CAMPO_WMI(linhaInicio, Caption), CAMPO_WMI(linhaInicio, Command), CAMPO_WMI(linhaInicio, Location)};
  }
};

constexpr std::string_view raizAprovacao = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\";

bool ehBranco(char c) { return c == ' ' || c == '\t'; }

// ASCII letters only, so that positions found in the copy are positions in
// the original (texto::minusculas turns a stray byte into three).
using texto::minusculasASCII;

std::string_view semBrancos(std::string_view s) {
  while (!s.empty() && ehBranco(s.front())) s.remove_prefix(1);
  while (!s.empty() && ehBranco(s.back())) s.remove_suffix(1);
  return s;
}

// Quotes and blanks off both ends.
std::string_view semAspas(std::string_view s) {
  auto tirar = [](char c) { return ehBranco(c) || c == '"'; };
  while (!s.empty() && tirar(s.front())) s.remove_prefix(1);
  while (!s.empty() && tirar(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view nomeDoArquivo(std::string_view caminho) {
  auto p = caminho.find_last_of("\\/");
  return p == std::string_view::npos ? caminho : caminho.substr(p + 1);
}

using texto::comecaSemCaixa;

// A binary value with at least one byte; nothing otherwise.
std::optional<uint8_t> primeiroByte(Registro& r, const std::string& chave, const std::string& nome) {
  auto v = r.ler(chave, nome);
  if (!v || v->tipo != "binario" || v->bytes.empty()) return std::nullopt;
  return v->bytes[0];
}

}  // namespace

std::optional<std::string> sidDoLocal(std::string_view local) {
  // "HKU\", then "S-1-" and digits and dashes up to the next backslash (any case).
  if (!comecaSemCaixa(local, "hku\\s-1-")) return std::nullopt;
  std::size_t fim = 8;
  while (fim < local.size() && ((local[fim] >= '0' && local[fim] <= '9') || local[fim] == '-')) ++fim;
  if (fim == 8 || fim >= local.size() || local[fim] != '\\') return std::nullopt;
  return std::string(local.substr(4, fim - 4));
}

std::optional<std::string> chaveAprovacao(std::string_view local) {
  const std::string l = texto::minusculas(local);
  const std::string base(raizAprovacao);
  if (texto::comeca(l, "hklm"))
    return "HKEY_LOCAL_MACHINE\\" + base + (texto::contem(l, "wow6432node") ? "Run32" : "Run");
  if (texto::comeca(l, "hku")) {
    auto sid = sidDoLocal(local);
    if (!sid) return std::nullopt;
    return "HKEY_USERS\\" + *sid + "\\" + base + "Run";
  }
  if (l == "common startup") return "HKEY_LOCAL_MACHINE\\" + base + "StartupFolder";
  if (l == "startup") return "HKEY_CURRENT_USER\\" + base + "StartupFolder";
  return std::nullopt;
}

bool desligadoNoGerenciador(const Plataforma& p, std::string_view local, std::string_view nome) {
  if (!p.registro) return false;
  auto chave = chaveAprovacao(local);
  if (!chave || !p.registro->existe(*chave)) return false;
  auto b = primeiroByte(*p.registro, *chave, std::string(nome));
  if (!b) b = primeiroByte(*p.registro, *chave, std::string(nome) + ".lnk");
  // The Task Manager writes 3 to switch an entry off, 2 to switch it on.
  return b && (*b & 1) != 0;
}

std::string nomeAmigavel(std::string_view nome, std::string_view comando) {
  if (comecaSemCaixa(nome, "googlechromeautolaunch")) return "Google Chrome (abre sozinho ao ligar)";
  if (comecaSemCaixa(nome, "microsoftedgeautolaunch")) return "Microsoft Edge (abre sozinho ao ligar)";
  std::string r(nome);
  if (comecaSemCaixa(r, "electron.app.")) {
    r = r.substr(13);
  } else if (comecaSemCaixa(r, "com.squirrel.")) {
    r = r.substr(r.rfind('.') + 1);
  }
  // A GUID or a stub of a name says nothing: the program's file says more.
  if (r.size() < 4 || texto::comeca(r, "{")) {
    std::string_view c = semAspas(comando);
    auto i = minusculasASCII(c).find(".exe");
    if (i != std::string::npos && i > 0) {
      std::string_view arq = nomeDoArquivo(c.substr(0, i + 4));
      if (texto::termina(arq, ".exe")) arq.remove_suffix(4);
      return std::string(arq);
    }
  }
  return r;
}

std::string expandirVariaveis(const Plataforma& p, std::string_view s) {
  std::string r;
  std::size_t i = 0;
  while (i < s.size()) {
    auto a = s.find('%', i);
    if (a == std::string_view::npos) break;
    auto b = s.find('%', a + 1);
    if (b == std::string_view::npos) break;
    r.append(s.substr(i, a - i));
    std::string nome(s.substr(a + 1, b - a - 1));
    std::optional<std::string> v;
    if (!nome.empty() && p.sistema) v = p.sistema->variavel(nome);
    if (v) {
      r += *v;
      i = b + 1;
    } else {
      // Unknown: kept as written; its closing % may open the next name.
      r.push_back('%');
      r.append(nome);
      i = b;
    }
  }
  r.append(s.substr(i));
  return r;
}

std::pair<std::string, bool> arquivoDoComando(const Plataforma& p, std::string_view comando, std::string_view local) {
  std::string cmd(texto::aparar(comando));
  if (cmd.empty()) return {"", false};
  if (cmd.find('%') != std::string::npos) {
    // Another user's variables are not ours to expand.
    if (comecaSemCaixa(local, "hku")) return {"", false};
    cmd = expandirVariaveis(p, cmd);
  }

  std::string programa, argumentos;
  if (cmd.front() == '"') {
    auto fim = cmd.find('"', 1);
    if (fim == std::string::npos) return {"", false};
    programa = cmd.substr(1, fim - 1);
    argumentos = semBrancos(std::string_view(cmd).substr(fim + 1));
  } else {
    const std::string l = minusculasASCII(cmd);
    std::size_t exe = std::string::npos;
    for (auto i = l.find(".exe", 1); i != std::string::npos; i = l.find(".exe", i + 1))
      if (i + 4 == l.size() || ehBranco(l[i + 4])) {
        exe = i;
        break;
      }
    if (exe != std::string::npos) {
      programa = cmd.substr(0, exe + 4);
      argumentos = semBrancos(std::string_view(cmd).substr(exe + 4));
    } else {
      auto b = cmd.find_first_of(" \t");
      programa = (b == std::string::npos || b == 0) ? cmd : cmd.substr(0, b);
      if (b != std::string::npos && b > 0) argumentos = semBrancos(std::string_view(cmd).substr(b));
    }
  }

  // rundll32 runs a DLL: the DLL is the file that must exist.
  const std::string nomeProg = texto::minusculas(nomeDoArquivo(programa));
  if (nomeProg == "rundll32.exe" || texto::minusculas(programa) == "rundll32")
    programa = semAspas(std::string_view(argumentos).substr(0, argumentos.find(',')));

  bool achou = programa.size() > 3 && programa[1] == ':' && (programa[2] == '\\' || programa[2] == '/') && p.arquivos &&
               p.arquivos->existe(programa.substr(0, 3));
  return {programa, achou};
}

std::pair<bool, std::string> entradaQuebrada(const Plataforma& p, std::string_view comando, std::string_view local) {
  if (!comecaSemCaixa(local, "hklm") && !comecaSemCaixa(local, "hku")) return {false, ""};
  auto [arquivo, achou] = arquivoDoComando(p, comando, local);
  if (!achou || !p.arquivos || p.arquivos->existe(arquivo)) return {false, ""};
  return {true, arquivo};
}

void lerInicializacao(Ficha& f, const Plataforma& p) {
  std::vector<linhaInicio> linhas;
  if (Falha e = consultar(p.wmi, leitura::cimv2, "Win32_StartupCommand", "", linhas, 30s); !e) {
    f.aviso("Não li os programas que abrem com o Windows: %v", e.error().mensagem);
    return;
  }
  std::vector<ProgInicio> lista;
  std::vector<std::string> vistos;   // own names kept, lower case
  for (const auto& l : linhas) {
    std::string nome = texto::aparar(l.Caption);
    std::string chave = texto::minusculas(nome);
    if (nome.empty() || chave == "desktop") continue;
    if (desligadoNoGerenciador(p, l.Location, nome)) continue;
    if (std::find(vistos.begin(), vistos.end(), chave) != vistos.end()) continue;
    vistos.push_back(chave);
    ProgInicio e;
    e.Nome = nomeAmigavel(nome, l.Command);
    e.NomeOriginal = nome;
    e.Comando = l.Command;
    e.Local = l.Location;
    std::tie(e.Quebrado, e.Falta) = entradaQuebrada(p, l.Command, l.Location);
    lista.push_back(std::move(e));
  }
  std::stable_sort(lista.begin(), lista.end(), [](const ProgInicio& a, const ProgInicio& b) {
    return texto::minusculas(a.Nome) < texto::minusculas(b.Nome);
  });
  f.Inicializacao = std::move(lista);
}
