/*
 * Takes the startup entries, TRIM state and power plan of one computer and turns the technician's
 * answers into registry writes and program runs. otimizar drives everything: live entries go to
 * desligarNaInicializacao, which flags them, while broken ones pass through desfazerEntradaMorta,
 * gravarRegNovo and apagarEntradaMorta in that order, so a value disappears only after its undo
 * text is on disk. Both registry paths start from the entry's Local text and from the name
 * nomeProprio gives. The Ficha is updated in place, so entries that were dealt with leave its
 * list, in a simulation too.
 */
#include "cleanup/otimizacao.h"

#include <algorithm>
#include <boost/regex.hpp>
#include <chrono>
#include <set>

#include "base/arquivos.h"
#include "base/formato.h"
#include "base/texto.h"
#include "cleanup/caminhos.h"
#include "reading/ler_inicializacao.h"
#include "reading/leituras.h"
#include "dialogo/dialogo.h"

using namespace std::chrono_literals;

namespace {

// Relative to a hive and ending in a backslash, so a caller puts the root before it and a key name
// such as "Run" straight after it.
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
// Adding or dropping a word stops the build until this number is changed too, which catches a
// missing comma: two neighbouring literals would silently join into one word.
static_assert(std::size(palavrasDispensaveis) == 43);

// Strips spaces, tabs and quotes from both ends in any mix, and leaves inner ones alone: "C:\a
// b.lnk" in quotes with a trailing space gives C:\a b.lnk. The result is a view into the argument,
// so it must not outlive that text.
std::string_view semAspas(std::string_view s) {
  auto tirar = [](char c) { return c == ' ' || c == '\t' || c == '"'; };
  while (!s.empty() && tirar(s.front())) s.remove_prefix(1);
  while (!s.empty() && tirar(s.back())) s.remove_suffix(1);
  return s;
}

// The name used for registry reads, writes and deletions and for comparing entries: the trimmed
// NomeOriginal, or Nome when that is blank. Nome is what the technician reads and may be shared by
// several entries.
std::string nomeProprio(const ProgInicio& e) {
  std::string n = texto::aparar(e.NomeOriginal);
  return n.empty() ? e.Nome : n;
}

// The first letter may take several bytes in UTF-8, so the rest is cut by that letter's size and
// not by one. An empty text comes back as it is.
std::string primeiraMaiuscula(const std::string& s) {
  auto l = texto::letras(s);
  if (l.empty()) return s;
  return texto::maiusculas(l[0]) + s.substr(l[0].size());
}

// Zero takes the plural form, as every count other than 1 does.
std::string contados(std::size_t n, const char* singular, const char* plural) {
  if (n == 1) return std::string("1 ") + singular;
  return num(static_cast<double>(n), 0) + " " + plural;
}

// Both halves are in lower case because registry keys and value names ignore case; the same entry
// spelled two ways compares equal.
std::pair<std::string, std::string> identidade(const ProgInicio& e) {
  return {texto::minusculas(e.Local), texto::minusculas(nomeProprio(e))};
}

}  // namespace

std::vector<uint8_t> valorDesligado(std::chrono::system_clock::time_point quando) {
  // FILETIME: 100 ns since 1601-01-01 UTC, 11644473600 s before the Unix epoch.
  auto desdeUnix = std::chrono::duration_cast<std::chrono::nanoseconds>(quando.time_since_epoch()).count() / 100;
  // The offset is 11644473600 s in units of 100 ns. For 2021-01-01 the Unix part is
  // 16094592000000000, and the sum is 132539328000000000.
  uint64_t ft = static_cast<uint64_t>(desdeUnix + 116444736000000000LL);
  std::vector<uint8_t> v{3, 0, 0, 0};
  // Lowest byte first; with the four bytes before it the value ends up 12 bytes long.
  for (int i = 0; i < 8; ++i) v.push_back(static_cast<uint8_t>(ft >> (8 * i)));
  return v;
}

bool dispensavel(std::string_view txt, std::string_view comando) {
  // Name and command are searched as one text, so a word found just in the path counts: a program
  // called "x" started from ...\Steam\steam.exe matches "steam". The text is lowered first, so new
  // words in the list must be written in lower case.
  std::string t = texto::minusculas(std::string(txt) + " " + std::string(comando));
  for (const char* p : palavrasDispensaveis)
    if (texto::contem(t, p)) return true;
  return false;
}

// A Run value is known by its name, but a startup-folder shortcut is known by its file name, which
// has to be worked out here. A command that is itself a .lnk path gives it directly; otherwise the
// name gets the extension, so "Agenda" running C:\Agenda\agenda.exe gives "Agenda.lnk".
std::string arquivoDoAtalho(std::string_view nome, std::string_view nomeOriginal, std::string_view comando) {
  std::string_view c = semAspas(comando);
  // Lower case serves the comparison alone; the name returned keeps its own spelling, as in "Minha
  // Agenda.LNK".
  if (texto::termina(texto::minusculas(c), ".lnk")) return caminhos::nomeDoArquivo(c);
  std::string n(nomeOriginal.empty() ? nome : nomeOriginal);
  if (!texto::termina(texto::minusculas(n), ".lnk")) n += ".lnk";
  return n;
}

// The Run value or the shortcut is left untouched; just the flag beside it is written. The
// location is checked before the registry, so an unknown location is reported as such even where
// no registry is available.
Falha desligarNaInicializacao(const Plataforma& p, const ProgInicio& e) {
  const std::string l = texto::minusculas(e.Local);
  const std::string proprio = nomeProprio(e);
  std::string chave, valor;
  // A location under HKU must carry a user's SID; "HKU\.DEFAULT\Run" is refused here, before any
  // key is looked up.
  if (texto::comeca(l, "hku") && !sidDoLocal(e.Local)) return falha("local desconhecido");
  auto k = chaveAprovacao(e.Local);
  if (!k) return falha(formatar("local desconhecido (%s)", e.Local));
  // These two locations are folders of shortcuts, so their flag is named after the .lnk file and
  // not after a registry value.
  const bool pasta = l == "common startup" || l == "startup";
  valor = pasta ? arquivoDoAtalho(e.Nome, proprio, e.Comando) : proprio;
  if (!p.registro) return falha("o registro não está disponível");
  ValorRegistro v;
  v.tipo = "binario";
  v.bytes = valorDesligado(std::chrono::system_clock::now());
  return p.registro->gravar(*k, valor, v);
}

// Splits at the first backslash and spells the root in full: "HKLM\SOFTWARE\Run" gives
// HKEY_LOCAL_MACHINE and SOFTWARE\Run. The long form matters because it also goes into the [key]
// line of the undo file.
std::optional<ChaveDoLocal> chaveDoLocal(std::string_view local) {
  auto b = local.find('\\');
  // Startup folders have no backslash in their location, so they end here and never reach the
  // deletion of registry values.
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
  c.subchave = std::string(local.substr(b + 1));
  c.nomeCompleto = c.raiz + "\\" + c.subchave;
  return c;
}

std::string escaparReg(std::string_view s) {
  // Backslashes must come first. In the other order a quote would become \" and then \\", which
  // reads as an escaped backslash followed by the end of the text.
  return texto::trocarTodos(texto::trocarTodos(std::string(s), "\\", "\\\\"), "\"", "\\\"");
}

namespace {

bool temControle(std::string_view s) {
  // The cast matters where char is signed: the bytes of accented letters would be negative and
  // count as control characters. Tab, line breaks and NUL are below 0x20 and do count.
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// A text's UTF-16LE bytes with its terminator, as the registry holds it.
void juntarUTF16(std::vector<uint8_t>& b, std::string_view s) {
  // Appends to what the buffer already holds, so a list of texts can be built by calling this once
  // for each one.
  std::u16string u = texto::paraUTF16(s);
  u.push_back(u'\0');
  for (char16_t c : u) {
    // Low byte first: U+2603 is stored as 03 26.
    b.push_back(static_cast<uint8_t>(c & 0xFF));
    b.push_back(static_cast<uint8_t>(c >> 8));
  }
}

// hex(N): the value's bytes, the registry editor's form for every type a
// quoted line cannot restore exactly: an expandable text would come back
// as a plain one, and a line break in a quoted text would start entries of
// its own.
std::string regHex(int tipo, const std::vector<uint8_t>& bytes) {
  static constexpr char dig[] = "0123456789abcdef";
  // The .reg format reads the number in brackets as hexadecimal while %d prints decimal; the types
  // passed here, 1, 2 and 7, look the same in both.
  std::string r = formatar("hex(%d):", tipo);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The comma goes before each byte but the first, so none trails: the bytes 61 00 with type 1
    // give hex(1):61,00.
    if (i > 0) r += ',';
    r += dig[bytes[i] >> 4];
    r += dig[bytes[i] & 15];
  }
  return r;
}

// The data part of a value's line; nothing for a type a startup entry never has.
std::optional<std::string> dadoReg(const ValorRegistro& v) {
  std::vector<uint8_t> b;
  if (v.tipo == "texto") {
    // The readable quoted form is kept for ordinary text; one control character is enough to send
    // the whole value to hex(1).
    if (!temControle(v.texto)) return "\"" + escaparReg(v.texto) + "\"";
    juntarUTF16(b, v.texto);
    return regHex(1, b);
  }
  if (v.tipo == "expandido") {
    juntarUTF16(b, v.texto);
    return regHex(2, b);
  }
  if (v.tipo == "multitexto") {
    // Each text brings its own terminator and one more NUL closes the list, so an empty list is
    // just those last two zero bytes.
    for (const auto& t : v.textos) juntarUTF16(b, t);
    b.push_back(0);
    b.push_back(0);
    return regHex(7, b);
  }
  // Without data there is no undo text, so desfazerEntradaMorta refuses the entry and the value
  // stays in the registry.
  return std::nullopt;
}

// Both writers of .reg files get their bytes here, and gravarRegNovo compares the file with these
// same bytes when it reads it back. No terminator is added: the file is plain text after its mark.
std::string bytesReg(std::string_view txt) {
  std::u16string u = texto::paraUTF16(txt);
  std::string bytes = "\xFF\xFE";
  bytes.reserve(2 + u.size() * 2);
  for (char16_t c : u) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// Owner may write, everybody may read. An error is ignored, so a file system that keeps no such
// modes does not turn a finished write into a failure.
void modo644(const fs::path& arq) {
  std::error_code ec;
  fs::permissions(arq,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                  fs::perm_options::replace, ec);
}

}  // namespace

// Reads and checks, and changes nothing. Each refusal leaves the entry in the registry, and
// otimizar lists it among those that could not be switched off.
Resultado<std::string> desfazerEntradaMorta(const Plataforma& p, const ProgInicio& e) {
  auto k = chaveDoLocal(e.Local);
  if (!k) return falha(formatar("local desconhecido (%s)", e.Local));
  if (!p.registro) return falha("o registro não está disponível");
  // The access the deletion needs, asked first: a simulation must not count
  // what the real run would be refused (HKLM without elevation).
  if (auto r = p.registro->abrirParaAlterar(k->nomeCompleto); !r) return std::unexpected(r.error());
  const std::string proprio = nomeProprio(e);
  auto v = p.registro->ler(k->nomeCompleto, proprio);
  if (!v) return falha(formatar("o valor %s não é um texto no registro", proprio), 2);
  auto dado = dadoReg(*v);
  if (!dado) return falha(formatar("o valor %s não é um texto no registro", proprio), 2);
  // A name the undo file cannot hold is not deleted: it could not be put back.
  if (temControle(proprio)) return falha("o nome do valor tem caracteres que a cópia para desfazer não guarda");
  // One complete block per entry, with its own [key] line and a blank line after it. Blocks can
  // therefore be joined in any order behind a single cabecalhoReg, even when several share a key.
  return formatar("[%s]\r\n\"%s\"=%s\r\n\r\n", k->nomeCompleto, escaparReg(proprio), *dado);
}

// Writes no undo of its own: the caller must already hold the text from desfazerEntradaMorta,
// because the value cannot be read once this has run.
Falha apagarEntradaMorta(const Plataforma& p, const ProgInicio& e) {
  auto k = chaveDoLocal(e.Local);
  if (!k) return falha(formatar("local desconhecido (%s)", e.Local));
  if (!p.registro) return falha("o registro não está disponível");
  const std::string proprio = nomeProprio(e);
  // This deletion decides the result. When it fails the flag is left alone, so an entry that stays
  // keeps its state in the Task Manager.
  if (auto r = p.registro->apagarValor(k->nomeCompleto, proprio); !r) return r;
  // Its Task Manager flag goes too (32-bit HKLM entries keep it under Run32).
  std::string aprovado;
  if (k->raiz == "HKEY_USERS") {
    // The flag belongs to the same user as the entry, so the SID is taken from the location.
    // Without one, aprovado stays empty and no second deletion is tried.
    if (auto sid = sidDoLocal(e.Local)) aprovado = "HKEY_USERS\\" + *sid + "\\" + std::string(raizAprovacao) + "Run";
  } else if (k->raiz == "HKEY_LOCAL_MACHINE") {
    aprovado = *chaveAprovacao(e.Local);
  } else {
    aprovado = k->raiz + "\\" + std::string(raizAprovacao) + "Run";
  }
  // The result is dropped because many entries have no flag to delete and the Run value is already
  // gone by now.
  if (!aprovado.empty()) p.registro->apagarValor(aprovado, proprio);
  return {};
}

// Runs both halves in a row and hands the undo text back without saving it. otimizar calls the
// halves itself so that the file can be written between them.
Resultado<std::string> removerEntradaMorta(const Plataforma& p, bool simular, const ProgInicio& e) {
  auto desfazer = desfazerEntradaMorta(p, e);
  if (!desfazer || simular) return desfazer;
  if (auto r = apagarEntradaMorta(p, e); !r) return std::unexpected(r.error());
  return desfazer;
}

// Writes to the exact path given, with no search for a free name and no reading back;
// gravarRegNovo does both.
Falha gravarReg(const std::string& destino, std::string_view txt) {
  fs::path arq = caminho(destino);
  if (Falha f = gravarAtomico(arq, bytesReg(txt)); !f) return f;
  modo644(arq);
  return {};
}

Resultado<std::string> gravarRegNovo(const std::string& pasta, std::string_view txt) {
  if (pasta.empty()) return falha("a pasta do atendimento não é conhecida");
  const std::string bytes = bytesReg(txt);
  const fs::path dir = caminho(pasta);
  std::error_code ec;
  // The error is not looked at here: if the folder could not be made, the write of the temporary
  // file below fails and is reported.
  fs::create_directories(dir, ec);
  for (int n = 1; n <= 999; ++n) {
    // The first name has no number, and the count goes on from 2, so an undo file from an earlier
    // run is kept.
    const std::string nome = n == 1 ? std::string(arquivoRestaurar) : formatar("restaurar-inicializacao-%d.reg", n);
    const fs::path alvo = dir / caminho(nome);
    // symlink_status looks at the link itself, so a link whose target is gone still counts as a
    // taken name.
    if (fs::exists(fs::symlink_status(alvo, ec))) continue;
    // Written beside it first, so a pulled stick leaves no half file under the name.
    const fs::path tmp = dir / caminho(".restaurar-inicializacao.tmp");
    if (Falha f = gravarAtomico(tmp, bytes); !f) return falha(formatar("não consegui gravar %s", textoDoCaminho(alvo)));
    // A hard link never replaces a file that appeared meanwhile; where the
    // file system has none (FAT sticks), a rename after a last look.
    std::error_code ec2;
    fs::create_hard_link(tmp, alvo, ec);
    if (!ec) {
      // Both names point to the same data after the link, so removing the temporary one leaves the
      // finished file in place.
      fs::remove(tmp, ec2);
    } else {
      const bool ocupado = fs::exists(fs::symlink_status(alvo, ec2));
      if (!ocupado) fs::rename(tmp, alvo, ec);
      if (ocupado || ec) {
        fs::remove(tmp, ec2);
        // Another file took the name meanwhile: the next number is tried and the temporary file is
        // written again.
        if (ocupado) continue;
        return falha(formatar("não consegui gravar %s: %s", textoDoCaminho(alvo), ec.message()), ec.value());
      }
    }
    modo644(alvo);
    auto lido = lerArquivo(alvo, bytes.size() + 1);
    // The whole content is compared, mark included. otimizar deletes registry values on the
    // strength of this answer, so a copy that differs is removed and reported as a failure.
    if (!lido || *lido != bytes) {
      fs::remove(alvo, ec);   // this run's own file, not to be trusted
      return falha(formatar("a cópia gravada em %s não confere quando lida de volta", textoDoCaminho(alvo)));
    }
    // The bare file name, without the folder: the caller joins it to the folder again when it
    // needs the path.
    return nome;
  }
  return falha(formatar("a pasta %s já tem cópias demais", pasta));
}

// Looks for the identifier and the brackets after it, not for the label before them, so the
// language of Windows does not matter. An upper-case 381B4222-... followed by (Equilibrado) gives
// the identifier in lower case, ready to compare with planoEquilibrado, and the trimmed name.
std::pair<std::string, std::string> planoAtivo(const Plataforma& p) {
  if (!p.programas) return {};
  auto s = p.programas->rodar(15s, "powercfg", {"/getactivescheme"});
  if (s.erro) return {};
  static const boost::regex guid(
      R"((?i)([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})\s*\(([^)]*)\))");
  boost::smatch m;
  if (!boost::regex_search(s.saida, m, guid)) return {};
  return {texto::minusculas(m[1].str()), texto::aparar(m[2].str())};
}

std::shared_ptr<ResultadoOtimizacao> otimizar(const Plataforma& p, Ficha& f, bool simular, const PastaDoDesfazer& pasta) {
  auto r = std::make_shared<ResultadoOtimizacao>();
  r->Simulada = simular;
  // Set by any of the three offers that had an effect, or would have in a simulation. Failures
  // alone leave it false: they are printed, and the caller gets nothing.
  bool mudou = false;

  if (!f.Inicializacao.empty()) {
    std::vector<Opcao> opcoes;
    std::size_t quebradas = 0;
    // One option per entry, in the same order and with none skipped, because the positions that
    // come back from marcar are used as indexes into this list.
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

    // Broken entries are only read here; they are deleted once their undo
    // file is safe on the stick.
    struct Morta {
      std::size_t pos;
      std::string desfazer;
    };
    std::vector<Morta> mortas;
    // Both are indexed by position in the list: visto marks what was handled once, feito what
    // really left the startup and must leave the record.
    std::vector<bool> feito(f.Inicializacao.size(), false), visto(f.Inicializacao.size(), false);
    for (int pos : escolhidos) {
      // Positions outside the list are ignored, before the conversion to an unsigned index.
      if (pos < 0 || static_cast<std::size_t>(pos) >= f.Inicializacao.size()) continue;
      const std::size_t i = static_cast<std::size_t>(pos);
      if (visto[i]) continue;   // a position chosen twice is one entry
      visto[i] = true;
      const ProgInicio& e = f.Inicializacao[i];
      if (e.Quebrado) {
        auto u = desfazerEntradaMorta(p, e);
        if (!u)
          r->FalhaDesligar.push_back(e.Nome);
        else
          mortas.push_back({i, std::move(*u)});
      } else if (simular || desligarNaInicializacao(p, e)) {
        // In a simulation the condition stops at simular, so the entry counts as switched off
        // without any call to the registry.
        r->Desligados.push_back(e.Nome);
        feito[i] = true;
      } else {
        r->FalhaDesligar.push_back(e.Nome);
      }
    }
    if (!mortas.empty()) {
      // One file serves every broken entry of the run: the version line once, then each entry's
      // block.
      std::string restaurar = cabecalhoReg;
      for (const auto& m : mortas) restaurar += m.desfazer;
      // Without a function to ask, the folder is an empty text, which gravarRegNovo refuses;
      // nothing is deleted then.
      const std::string pastaDesfazer = pasta ? pasta() : std::string();
      auto arquivo = gravarRegNovo(pastaDesfazer, restaurar);
      if (!arquivo) {
        linhaCor(corVermelho,
                 "  As entradas mortas ficaram na inicialização: não consegui gravar a cópia para desfazer (%v).",
                 arquivo.error());
        for (const auto& m : mortas) r->FalhaDesligar.push_back(f.Inicializacao[m.pos].Nome);
      } else {
        for (const auto& m : mortas) {
          const ProgInicio& e = f.Inicializacao[m.pos];
          if (!simular && !apagarEntradaMorta(p, e)) {
            r->FalhaDesligar.push_back(e.Nome);
          } else {
            r->Removidos.push_back(e.Nome);
            feito[m.pos] = true;
          }
        }
        // Happens when every deletion failed after the file had been written.
        if (r->Removidos.empty()) {
          // Nothing it holds was deleted: this run's file would only mislead.
          std::error_code ec;
          fs::remove(caminho(pastaDesfazer) / caminho(*arquivo), ec);
        } else {
          // Set only when something was removed, so a filled ArquivoRestaurar means there is
          // something to put back.
          r->Restaurar = std::move(restaurar);
          r->ArquivoRestaurar = *arquivo;
        }
      }
    }
    if (!r->Removidos.empty())
      linhaCor(corVerde, "  %s da inicialização (o arquivo não existia mais).",
               primeiraMaiuscula(contados(r->Removidos.size(), "entrada morta removida", "entradas mortas removidas")));
    if (!r->Desligados.empty())
      linhaCor(corVerde, "  %s da inicialização.",
               primeiraMaiuscula(contados(r->Desligados.size(), "programa desligado", "programas desligados")));
    if (!r->Removidos.empty() || !r->Desligados.empty()) {
      mudou = true;
      // By location and own name: two entries may share a friendly name.
      std::set<std::pair<std::string, std::string>> tirar;
      for (std::size_t i = 0; i < feito.size(); ++i)
        if (feito[i]) tirar.insert(identidade(f.Inicializacao[i]));
      std::vector<ProgInicio> resto;
      // The identity is read before the entry is moved away. Entries with the same location and
      // own name leave together, even when one of them was marked.
      for (auto& e : f.Inicializacao)
        if (!tirar.count(identidade(e))) resto.push_back(std::move(e));
      f.Inicializacao = std::move(resto);
    }
    if (!r->FalhaDesligar.empty())
      linhaCor(corAmarelo, "  Não deu para desligar: %s", texto::juntar(r->FalhaDesligar, ", "));
  }

  // TRIM, when the system SSD has it off.
  if (const Disco* d = f.DiscoWindows(); d && d->SSD && f.TRIM == 0) {
    linha("");
    // The second argument is the default answer: yes with a technician present, no in automatic
    // mode, where the change is therefore not made.
    if (simNao("O TRIM está DESLIGADO: o SSD fica mais lento com o tempo. Ligar?", !modoAuto())) {
      if (simular) {
        r->TRIMLigado = true;
        mudou = true;
      } else if (p.programas && !p.programas->rodar(15s, "fsutil", {"behavior", "set", "DisableDeleteNotify", "0"}).erro) {
        // The setting is a negative, so 0 switches TRIM on. The state is then read again into the
        // Ficha, and TRIM counts as switched on only if that reading says 1.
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
  // Recorded whatever the plan is, so it is filled even when no change is offered; empty when
  // powercfg gave no answer.
  r->PlanoAntes = nome;
  // An unreadable plan gives an empty identifier and asks nothing. A match also means p.programas
  // is set, since planoAtivo returns empty texts without it, so the call below needs no check.
  if (id == planoEconomia) {
    linha("");
    if (simNao("O plano de energia está em \"" + nome + "\", que deixa o processador lento. Passar para Equilibrado?",
               !modoAuto())) {
      if (simular) {
        // A fixed name, because a simulation has no new plan to read back.
        r->PlanoDepois = "Equilibrado";
        mudou = true;
      } else if (!p.programas->rodar(15s, "powercfg", {"/setactive", planoEquilibrado}).erro) {
        // Changed only when the plan read back is the new one.
        if (auto [depois, nomeDepois] = planoAtivo(p); depois == planoEquilibrado) {
          r->PlanoDepois = nomeDepois;
          linhaCor(corVerde, "  Plano de energia: %s.", r->PlanoDepois);
          mudou = true;
        }
      }
    }
  }
  return mudou ? r : nullptr;
}
