/*
 * Works through a machine's Ficha in three stages (startup entries, TRIM, power plan) and gathers
 * the outcome in one ResultadoOtimizacao. A live startup entry goes to desligarNaInicializacao,
 * which writes a StartupApproved value; an entry flagged Quebrado goes to removerEntradaMorta,
 * which composes its undo text before deleting it. otimizar joins those undo texts behind
 * cabecalhoReg in Restaurar and leaves the disk alone; gravarReg is the separate step that encodes
 * such a text as a file. The registry and the external programs are reached through pointers in
 * Plataforma that may be null.
 */
#include "cleanup/otimizacao.h"

#include <algorithm>
#include <boost/regex.hpp>
#include <chrono>

#include "base/arquivos.h"
#include "base/formato.h"
#include "base/texto.h"
#include "cleanup/caminhos.h"
#include "reading/ler_inicializacao.h"
#include "reading/leituras.h"
#include "run/dialogo.h"

using namespace std::chrono_literals;

namespace {

// Has no root and ends in a backslash: the code below puts the root (and the SID, under
// HKEY_USERS) before it and appends the leaf "Run" directly.
constexpr std::string_view raizAprovacao = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\";

// The words of programs that nobody needs to start with Windows.
constexpr const char* palavrasDispensaveis[] = {
    "spotify",         "steam",          "discord",      "epicgameslauncher",
    "epic games",      "teams",          "skype",        "zoom",
    "utorrent",        "bittorrent",     "qbittorrent",  "itunes",
    "ituneshelper",    "adobe updater",  "adobeaam",     "adobe acrobat synchronizer",
    "acrobat",         "ccleaner",       "googlechromeautolaunch", "microsoftedgeautolaunch",
    "opera browser assistant", "opera gx", "battle.net", "origin",
    "ea app",          "ubisoft",        "riot",         "whatsapp",
    "telegram",        "cortana",        "lghub",        "razer",
    "wallpaper engine", "anydesk",       "java update",  "jusched",
    "messenger",       "slack",          "dropbox update", "update checker",
    "updater",         "steelseries",    "bluestacks",
};
// Adding or removing a word above means changing this count too, or the build stops here.
static_assert(std::size(palavrasDispensaveis) == 43);

// Strips blanks, tabs and quotes from both ends in whatever mix they come; inner ones stay, so
// "C:\x.exe" /tray keeps its second quote. The result is a view into the argument's text and must
// not outlive it.
std::string_view semAspas(std::string_view s) {
  auto tirar = [](char c) { return c == ' ' || c == '\t' || c == '"'; };
  while (!s.empty() && tirar(s.front())) s.remove_prefix(1);
  while (!s.empty() && tirar(s.back())) s.remove_suffix(1);
  return s;
}

// The name that addresses the registry value. Nome is the fallback for when the original name is
// blank.
std::string nomeProprio(const ProgInicio& e) {
  std::string n = texto::aparar(e.NomeOriginal);
  return n.empty() ? e.Nome : n;
}

// Works on the first letter rather than the first byte: the rest is cut at that letter's size in
// bytes, so an accented UTF-8 letter is not split.
std::string primeiraMaiuscula(const std::string& s) {
  auto l = texto::letras(s);
  if (l.empty()) return s;
  return texto::maiusculas(l[0]) + s.substr(l[0].size());
}

// Zero takes the plural form, since 1 alone is singled out.
std::string contados(std::size_t n, const char* singular, const char* plural) {
  if (n == 1) return std::string("1 ") + singular;
  return num(static_cast<double>(n), 0) + " " + plural;
}

bool contemNome(const std::vector<std::string>& lista, const std::string& nome) {
  return std::find(lista.begin(), lista.end(), nome) != lista.end();
}

}  // namespace

std::vector<uint8_t> valorDesligado(std::chrono::system_clock::time_point quando) {
  // FILETIME: 100 ns since 1601-01-01 UTC, 11644473600 s before the Unix epoch.
  auto desdeUnix = std::chrono::duration_cast<std::chrono::nanoseconds>(quando.time_since_epoch()).count() / 100;
  // For 2021-01-01 UTC: 1609459200 s are 16094592000000000 ticks, and the offset brings them to
  // 132539328000000000.
  uint64_t ft = static_cast<uint64_t>(desdeUnix + 116444736000000000LL);
  std::vector<uint8_t> v{3, 0, 0, 0};
  // Shifting the lowest byte out first fixes the byte order without depending on the processor's.
  // With the four bytes above, the value has 12.
  for (int i = 0; i < 8; ++i) v.push_back(static_cast<uint8_t>(ft >> (8 * i)));
  return v;
}

// Looks for the words as substrings of the lower-cased names and command, so a folder in the path
// is enough: C:\x\Acrobat\AdobeCollabSync.exe matches through "acrobat". In otimizar a match
// merely highlights the option.
bool dispensavel(std::string_view txt, std::string_view comando) {
  std::string t = texto::minusculas(std::string(txt) + " " + std::string(comando));
  for (const char* p : palavrasDispensaveis)
    if (texto::contem(t, p)) return true;
  return false;
}

std::string arquivoDoAtalho(std::string_view nome, std::string_view nomeOriginal, std::string_view comando) {
  std::string_view c = semAspas(comando);
  // Counts only when the whole command is the shortcut's path; with arguments after it, the name
  // is used instead. The comparison ignores case, but the file name is returned as written, e.g.
  // "Minha Agenda.LNK".
  if (texto::termina(texto::minusculas(c), ".lnk")) return caminhos::nomeDoArquivo(c);
  std::string n(nomeOriginal.empty() ? nome : nomeOriginal);
  // A name that already has the extension, as in "Agenda.Lnk", must not get a second one.
  if (!texto::termina(texto::minusculas(n), ".lnk")) n += ".lnk";
  return n;
}

// Success is the empty optional, so a caller testing the result as a condition is testing for
// failure.
std::optional<Erro> desligarNaInicializacao(const Plataforma& p, const ProgInicio& e) {
  const std::string l = texto::minusculas(e.Local);
  const std::string proprio = nomeProprio(e);
  std::string chave, valor;
  // Under HKU the approval key belongs to one user, so a location without a usable SID, such as
  // HKU\.DEFAULT\Run, is refused before anything is written.
  if (texto::comeca(l, "hku") && !sidDoLocal(e.Local)) return Erro("local desconhecido");
  auto k = chaveAprovacao(e.Local);
  if (!k) return Erro(formatar("local desconhecido (%s)", e.Local));
  // Entries from the two startup folders are files, and their approval value is named after the
  // shortcut; the others use the name of their own registry value.
  const bool pasta = l == "common startup" || l == "startup";
  valor = pasta ? arquivoDoAtalho(e.Nome, proprio, e.Comando) : proprio;
  if (!p.registro) return Erro("o registro não está disponível");
  ValorRegistro v;
  v.tipo = "binario";
  v.bytes = valorDesligado(std::chrono::system_clock::now());
  return p.registro->gravar(*k, valor, v);
}

std::optional<ChaveDoLocal> chaveDoLocal(std::string_view local) {
  // The root is what precedes the first backslash. A location without one, such as "Startup", is a
  // folder and has no key here.
  auto b = local.find('\\');
  if (b == std::string_view::npos) return std::nullopt;
  std::string raiz = texto::minusculas(local.substr(0, b));
  ChaveDoLocal c;
  if (raiz == "hku") {
    c.raiz = "HKEY_USERS";
  } else if (raiz == "hkcu") {
    c.raiz = "HKEY_CURRENT_USER";
  } else if (raiz == "hklm") {
    c.raiz = "HKEY_LOCAL_MACHINE";
  } else {
    return std::nullopt;
  }
  // Keeps its original case; the root alone is compared in lower case, so "hkcu\x" becomes
  // HKEY_CURRENT_USER\x.
  c.subchave = std::string(local.substr(b + 1));
  c.nomeCompleto = c.raiz + "\\" + c.subchave;
  return c;
}

// The order matters: for a" the result is a\", but with quotes escaped first the added backslash
// would be doubled too, giving a\\", and the quote would end the text early.
std::string escaparReg(std::string_view s) {
  return texto::trocarTodos(texto::trocarTodos(std::string(s), "\\", "\\\\"), "\"", "\\\"");
}

namespace {

bool temControle(std::string_view s) {
  // Without the cast, where char is signed, the UTF-8 bytes of accented letters are negative and
  // would count as control characters.
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// hex(1) / hex(2): the text's UTF-16LE bytes and terminator, the form the
// registry editor imports for a text that a quoted line cannot hold (a line
// break there would start entries of its own).
std::string regHex(int tipo, std::string_view s) {
  static constexpr char dig[] = "0123456789abcdef";
  std::u16string u = texto::paraUTF16(s);
  u.push_back(u'\0');
  std::string r = tipo == 2 ? "hex(2):" : "hex(1):";
  for (std::size_t i = 0; i < u.size(); ++i)
    for (unsigned b : {static_cast<unsigned>(u[i] & 0xFF), static_cast<unsigned>(u[i] >> 8)}) {
      // The colon is last just after the prefix, so the first byte gets no comma. For "a" the
      // units 0061 and 0000 give hex(1):61,00,00,00.
      if (r.back() != ':') r += ',';
      r += dig[b >> 4];
      r += dig[b & 15];
    }
  return r;
}

}  // namespace

// The undo text is built from the value read from the registry at this moment, not from e.Comando,
// and every check that can refuse the entry comes before the deletion.
Resultado<std::string> removerEntradaMorta(const Plataforma& p, bool simular, const ProgInicio& e) {
  auto k = chaveDoLocal(e.Local);
  if (!k) return falha(formatar("local desconhecido (%s)", e.Local));
  if (!p.registro) return falha("o registro não está disponível");
  if (!p.registro->existe(k->nomeCompleto)) return falha("O sistema não pode encontrar o arquivo especificado.", 2);
  const std::string proprio = nomeProprio(e);
  auto v = p.registro->ler(k->nomeCompleto, proprio);
  if (!v || (v->tipo != "texto" && v->tipo != "expandido"))
    return falha(formatar("o valor %s não é um texto no registro", proprio), 2);
  // A name the undo file cannot hold is not deleted: it could not be put back.
  if (temControle(proprio)) return falha("o nome do valor tem caracteres que a cópia para desfazer não guarda");
  std::string dado = temControle(v->texto) ? regHex(v->tipo == "expandido" ? 2 : 1, v->texto)
                                           : "\"" + escaparReg(v->texto) + "\"";
  // The section carries its own key header and ends in a blank line, so the texts of several
  // entries can simply be appended to one another.
  std::string desfazer = formatar("[%s]\r\n\"%s\"=%s\r\n\r\n", k->nomeCompleto, escaparReg(proprio), dado);
  // Leaving here means a simulation has passed the same checks and yields the same text as a real
  // run.
  if (simular) return desfazer;
  if (auto erro = p.registro->apagarValor(k->nomeCompleto, proprio)) return std::unexpected(*erro);
  // Its Task Manager flag goes too (32-bit HKLM entries keep it under Run32).
  std::string aprovado;
  // Without a SID, aprovado stays empty and the approval step below is skipped.
  if (k->raiz == "HKEY_USERS") {
    if (auto sid = sidDoLocal(e.Local)) aprovado = "HKEY_USERS\\" + *sid + "\\" + std::string(raizAprovacao) + "Run";
  } else if (k->raiz == "HKEY_LOCAL_MACHINE") {
    aprovado = *chaveAprovacao(e.Local);
  } else {
    // HKEY_CURRENT_USER is the one root left, as chaveDoLocal yields three.
    aprovado = k->raiz + "\\" + std::string(raizAprovacao) + "Run";
  }
  // The outcome is not looked at: the entry itself is already gone, and its undo text has to reach
  // the caller either way.
  if (!aprovado.empty()) p.registro->apagarValor(aprovado, proprio);
  return desfazer;
}

std::optional<Erro> gravarReg(const std::string& destino, std::string_view txt) {
  std::u16string u = texto::paraUTF16(txt);
  std::string bytes = "\xFF\xFE";
  bytes.reserve(2 + u.size() * 2);
  for (char16_t c : u) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  fs::path arq = caminho(destino);
  if (Falha f = gravarAtomico(arq, bytes); !f) return f.error();
  std::error_code ec;
  // Passing ec picks the overload that does not throw; the file is already written, so its
  // permissions do not decide the result.
  fs::permissions(arq,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                  fs::perm_options::replace, ec);
  return std::nullopt;
}

std::pair<std::string, std::string> planoAtivo(const Plataforma& p) {
  if (!p.programas) return {};
  auto s = p.programas->rodar(15s, "powercfg", {"/getactivescheme"});
  if (s.erro) return {};
  // Matches the identifier and the parenthesised name, not the label before them, so the language
  // Windows prints that label in does not matter.
  static const boost::regex guid(
      R"((?i)([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})\s*\(([^)]*)\))");
  boost::smatch m;
  if (!boost::regex_search(s.saida, m, guid)) return {};
  // Lower case is what lets the identifier be compared with planoEconomia, as powercfg's text may
  // have it in capitals.
  return {texto::minusculas(m[1].str()), texto::aparar(m[2].str())};
}

std::shared_ptr<ResultadoOtimizacao> otimizar(const Plataforma& p, Ficha& f, bool simular) {
  auto r = std::make_shared<ResultadoOtimizacao>();
  r->Simulada = simular;
  // Set when something was changed or, simulating, would have been. Failures alone leave it false,
  // so the caller then gets null although the warning was printed.
  bool mudou = false;

  if (!f.Inicializacao.empty()) {
    std::vector<Opcao> opcoes;
    std::size_t quebradas = 0;
    // One option per entry, in the same order, because the positions marcar returns are used as
    // indexes into this list.
    for (const auto& e : f.Inicializacao) {
      Opcao o;
      if (e.Quebrado) {
        o.Rotulo = e.Nome + " — arquivo não existe mais (sobrou de programa desinstalado)";
        o.Dica = e.Falta;
        o.Destaque = true;
        ++quebradas;
      } else {
        o.Rotulo = e.Nome;
        o.Destaque = dispensavel(e.NomeOriginal + " " + e.Nome, e.Comando);
      }
      opcoes.push_back(std::move(o));
    }
    std::string txt =
        "Cada um atrasa a hora de ligar e ocupa memória. Desligar aqui é igual ao Gerenciador de Tarefas: dá para religar por lá.";
    if (quebradas > 0)
      txt += formatar(
          " %s apontando para arquivo que não existe mais: sai da inicialização (fica uma cópia no pendrive para desfazer).",
          primeiraMaiuscula(contados(quebradas, "entrada", "entradas")));
    auto escolhidos = marcar(formatar("Programas que abrem com o Windows (%d)", f.Inicializacao.size()), txt, opcoes,
                             "Desligar os marcados");

    std::string desfazer;
    for (int pos : escolhidos) {
      // Positions outside the list are skipped rather than trusted.
      if (pos < 0 || static_cast<std::size_t>(pos) >= f.Inicializacao.size()) continue;
      const ProgInicio& e = f.Inicializacao[static_cast<std::size_t>(pos)];
      if (e.Quebrado) {
        auto u = removerEntradaMorta(p, simular, e);
        if (!u) {
          r->FalhaDesligar.push_back(e.Nome);
        } else {
          desfazer += *u;
          r->Removidos.push_back(e.Nome);
        }
      } else if (simular) {
        // A live entry is just counted in a simulation; the registry is not consulted for it,
        // unlike for a broken one.
        r->Desligados.push_back(e.Nome);
      } else if (desligarNaInicializacao(p, e)) {
        r->FalhaDesligar.push_back(e.Nome);
      } else {
        r->Desligados.push_back(e.Nome);
      }
    }
    if (!desfazer.empty()) r->Restaurar = cabecalhoReg + desfazer;
    if (!r->Removidos.empty())
      linhaCor(corVerde, "  %s da inicialização (o arquivo não existia mais).",
               primeiraMaiuscula(contados(r->Removidos.size(), "entrada morta removida", "entradas mortas removidas")));
    if (!r->Desligados.empty())
      linhaCor(corVerde, "  %s da inicialização.",
               primeiraMaiuscula(contados(r->Desligados.size(), "programa desligado", "programas desligados")));
    if (!r->Removidos.empty() || !r->Desligados.empty()) {
      mudou = true;
      // The list is rebuilt after the loop, since removing entries earlier would shift the
      // positions still to be handled.
      std::vector<ProgInicio> resto;
      for (auto& e : f.Inicializacao)
        if (!contemNome(r->Removidos, e.Nome) && !contemNome(r->Desligados, e.Nome)) resto.push_back(std::move(e));
      f.Inicializacao = std::move(resto);
    }
    if (!r->FalhaDesligar.empty())
      linhaCor(corAmarelo, "  Não deu para desligar: %s", texto::juntar(r->FalhaDesligar, ", "));
  }

  // TRIM, when the system SSD has it off.
  if (const Disco* d = f.DiscoWindows(); d && d->SSD && f.TRIM == 0) {
    linha("");
    // The default answer is yes with a technician present and no in automatic mode.
    if (simNao("O TRIM está DESLIGADO: o SSD fica mais lento com o tempo. Ligar?", !modoAuto())) {
      if (simular) {
        r->TRIMLigado = true;
        mudou = true;
      } else if (p.programas && !p.programas->rodar(15s, "fsutil", {"behavior", "set", "DisableDeleteNotify", "0"}).erro) {
        // The setting is read back, and success is reported on that reading, not on fsutil having
        // run without error.
        lerTRIM(f, p);
        if (f.TRIM == 1) {
          r->TRIMLigado = true;
          linhaCor(corVerde, "  TRIM ligado.");
          mudou = true;
        }
      }
    }
  }

  // The power plan, when it is the power saver.
  auto [id, nome] = planoAtivo(p);
  r->PlanoAntes = nome;
  // planoAtivo gives an empty identifier when there is nothing to run programs with, so
  // p.programas is not null inside this branch.
  if (id == planoEconomia) {
    linha("");
    if (simNao("O plano de energia está em \"" + nome + "\", que deixa o processador lento. Passar para Equilibrado?",
               !modoAuto())) {
      if (simular) {
        r->PlanoDepois = "Equilibrado";
        mudou = true;
      } else if (!p.programas->rodar(15s, "powercfg", {"/setactive", planoEquilibrado}).erro) {
        // Asks powercfg again, so the name reported is the one the system gives after the change.
        r->PlanoDepois = planoAtivo(p).second;
        linhaCor(corVerde, "  Plano de energia: %s.", r->PlanoDepois);
        mudou = true;
      }
    }
  }
  return mudou ? r : nullptr;
}
