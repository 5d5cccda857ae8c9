/*
 * Asks the user questions and writes text, through a program window when one is set and through
 * the console otherwise. The question functions share one order of precedence: auto mode settles
 * the answer with the default or with nothing, then an open window gets a filled PerguntaUI, and
 * last the console path prints a prompt and reads the reply through perguntar and lerLinha. They
 * all work on one process-wide state holding console, window, auto flag, colour and probe results.
 * After usarConsole, iniciarConsole or abrirConsole has to run before the wide console calls are
 * used; until then text travels as bytes.
 */
#include "dialogo/dialogo.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <mutex>
#include <optional>

#include "base/texto.h"

namespace {

// The two console flags hold what the last sondar reported, separately for output and input, since
// one may be redirected while the other is not. With a flag false, that direction uses plain
// bytes.
struct Estado {
  std::shared_ptr<Console> console;
  std::shared_ptr<Janela> janela;
  bool automatico = false;
  bool saidaConsole = false;
  bool entradaConsole = false;
  int cor = corNormal;
  bool fimEntrada = false;  // the last line read met end of input or a read error
};

// A local static is built on first use, so a call made while other globals are still being
// initialised finds it ready.
Estado& estado() {
  static Estado e;
  return e;
}

// Standard input when it is not a console: bytes beyond the line stay here
// for the next call.
struct Leitor {
  std::array<char, 4096> buf{};
  // The unread bytes are buf[inicio, fim); the buffer is empty when both are equal.
  std::size_t inicio = 0, fim = 0;
};

Leitor& leitor() {
  static Leitor l;
  return l;
}

// Must run when the input source changes, or bytes left over from the old one would answer the
// next question.
void novoLeitor() { leitor() = Leitor{}; }

// Colour of the primitive; the console attribute follows only when the text
// goes to a console.
void mudarCor(int cor) {
  auto& e = estado();
  // Kept even when no console attribute is set, because escrever hands this colour to the window
  // with the text.
  e.cor = cor;
  if (!e.janela && e.saidaConsole && e.console) e.console->atributo(cor);
}

// Counted in UTF-16 units, not in bytes or characters.
constexpr std::size_t pedacoMaximo = 8000;

void escreverConsole(Console& c, std::string_view t) {
  std::u16string w = texto::paraUTF16(t);
  std::u16string_view resto(w);
  while (!resto.empty()) {
    // If a longer text has a high surrogate as its 8000th unit, the piece ends at 7999 and the
    // pair opens the next one. The cut applies only when more text follows, so n stays above zero
    // and the loop always advances.
    std::size_t n = std::min(resto.size(), pedacoMaximo);
    // A surrogate pair stays in one piece.
    if (n < resto.size() && resto[n - 1] >= 0xD800 && resto[n - 1] <= 0xDBFF) --n;
    // A failed write drops the rest of the text.
    if (!c.escreverWide(resto.substr(0, n))) return;
    resto.remove_prefix(n);
  }
}

// Keeps valid UTF-8 as it is; stray bytes (a file in a legacy code page)
// become U+FFFD so every later text stays valid UTF-8.
std::string utf8Valido(std::string s) {
  // Pure ASCII is already valid, so the round trip through UTF-16 is spent only on text with high
  // bytes.
  bool ascii = std::all_of(s.begin(), s.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
  if (ascii) return s;
  return texto::deUTF16(texto::paraUTF16(s));
}

// One line from the buffered reader; nullopt when end of input (or a read
// error) came before any byte.
std::optional<std::string> linhaDoLeitor(Console& c) {
  // The returned line still carries its line feed. A line longer than the buffer is gathered over
  // several reads, and a last line without a line feed is returned as it is; the nullopt comes on
  // the next call.
  auto& l = leitor();
  std::string linha;
  bool leuAlgo = false;
  for (;;) {
    if (l.inicio < l.fim) {
      leuAlgo = true;
      const char* p = l.buf.data() + l.inicio;
      std::size_t n = l.fim - l.inicio;
      const void* nl = std::memchr(p, '\n', n);
      if (nl) {
        std::size_t ate = static_cast<std::size_t>(static_cast<const char*>(nl) - p) + 1;
        linha.append(p, ate);
        l.inicio += ate;
        return linha;
      }
      linha.append(p, n);
      l.inicio = l.fim = 0;
    }
    long r = c.lerBytes(l.buf.data(), l.buf.size());
    // Zero and negative results end the line alike. Clearing the range makes the next call ask the
    // console again.
    if (r <= 0) {
      l.inicio = l.fim = 0;
      if (!leuAlgo) return std::nullopt;
      return linha;
    }
    l.inicio = 0;
    l.fim = static_cast<std::size_t>(r);
  }
}

// The grey text under a title, two blanks in. A text of several lines (the
// window keeps its line breaks) gets each line indented and ended like every
// other console line.
void textoDoTitulo(std::string_view t) {
  // For example, "a\r\n\r\nb" prints "  a", an empty line without the indent, and "  b". A text
  // that ends in a line feed gives one empty line at the end.
  for (;;) {
    auto nl = t.find('\n');
    std::string_view l = t.substr(0, nl);
    if (l.ends_with('\r')) l.remove_suffix(1);
    linhaCorTexto(corCinza, l.empty() ? std::string() : "  " + std::string(l));
    if (nl == std::string_view::npos) return;
    t.remove_prefix(nl + 1);
  }
}

// Texts from outside (WMI names, event data, files) may carry terminal
// controls: ESC sequences, bell, C1 codes such as U+009B. The program's own
// texts use only CR, LF and tab, so the rest never reaches the console.
std::string semControles(std::string_view t) {
  std::string r;
  r.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    auto c = static_cast<unsigned char>(t[i]);
    // Only the control byte goes: "\x1b[31m" comes out as "[31m", harmless as plain text.
    if ((c < 0x20 && c != '\r' && c != '\n' && c != '\t') || c == 0x7F) continue;
    // In UTF-8 the codes U+0080 to U+009F are 0xC2 plus a byte from 0x80 to 0x9F. Both bytes must
    // go together, since half a pair would be invalid. 0xC2 with a higher byte is a printable
    // character such as "º" and stays.
    if (c == 0xC2 && i + 1 < t.size() && static_cast<unsigned char>(t[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(t[i + 1]) <= 0x9F) {
      ++i;
      continue;
    }
    r += t[i];
  }
  return r;
}

// The whole text must be the number: "12" and "-3" pass, while "3x", "+3", " 3" and values beyond
// int fail. After a failure v may still have changed ("3x" leaves 3), so callers look at the
// result first.
bool numeroInteiro(std::string_view s, int& v) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

// Both flags fall back to bytes because nothing is known yet about the new console. The window and
// auto mode stay as they were.
void usarConsole(std::shared_ptr<Console> c) {
  auto& e = estado();
  e.console = std::move(c);
  e.saidaConsole = e.entradaConsole = false;
  e.cor = corNormal;
  e.fimEntrada = false;
  novoLeitor();
}

void definirAuto(bool ligado) { estado().automatico = ligado; }
bool modoAuto() { return estado().automatico; }
// A null pointer brings the console path back.
void definirJanela(std::shared_ptr<Janela> j) { estado().janela = std::move(j); }
std::shared_ptr<Janela> janelaAberta() { return estado().janela; }
// Tells an empty answer from the end of input. It speaks only of the last lerLinha, which clears
// it on entry.
bool fimDaEntrada() { return estado().fimEntrada; }

void iniciarConsole() {
  auto& e = estado();
  e.saidaConsole = e.entradaConsole = false;
  if (e.console) e.console->sondar(e.saidaConsole, e.entradaConsole);
}

bool saidaEhConsole() { return estado().saidaConsole; }

void abrirConsole() {
  auto& e = estado();
  // The buffered input is dropped only when criar reports success, but the probe below runs in
  // either case.
  if (e.console && e.console->criar()) novoLeitor();
  iniciarConsole();
}

void tituloJanela(const std::string& titulo) {
  auto& e = estado();
  if (e.console) e.console->titulo(texto::paraUTF16(titulo));
}

// Goes straight to the console even when a window is open. The probe fills local variables, so the
// shared flags and the current colour keep their values, and the lock keeps the lines of two
// simultaneous calls from mixing.
void avisoNoConsole(const std::vector<std::pair<int, std::string>>& linhas) {
  static std::mutex mu;
  std::lock_guard t(mu);
  auto& e = estado();
  if (!e.console) return;
  e.console->criar();
  bool saida = false, entrada = false;
  e.console->sondar(saida, entrada);
  for (const auto& [cor, texto] : linhas) {
    std::string limpo = semControles(texto) + "\r\n";
    if (saida) {
      e.console->atributo(cor);
      escreverConsole(*e.console, limpo);
      e.console->atributo(corNormal);
    } else {
      e.console->escreverBytes(limpo);
    }
  }
}

void escrever(std::string_view t) {
  auto& e = estado();
  if (e.janela) {
    // The window gets the text unfiltered, with the colour as a separate value; control bytes are
    // removed only on the console path below.
    e.janela->escrever(t, e.cor);
    return;
  }
  if (!e.console || t.empty()) return;
  std::string limpo = semControles(t);
  if (e.saidaConsole) {
    escreverConsole(*e.console, limpo);
  } else {
    e.console->escreverBytes(limpo);
  }
}

void linhaTexto(std::string_view t) {
  std::string s(t);
  s += "\r\n";
  escrever(s);
}

// Ends in corNormal, not in the colour that was set before the call.
void linhaCorTexto(int cor, std::string_view t) {
  mudarCor(cor);
  linhaTexto(t);
  mudarCor(corNormal);
}

std::string lerLinha() {
  auto& e = estado();
  e.fimEntrada = false;
  // Auto mode reads nothing. The line end closes the prompt that perguntar has already written,
  // and the empty answer makes callers take their default.
  if (e.automatico) {
    escrever("\r\n");
    return "";
  }
  if (!e.console) {
    e.fimEntrada = true;
    return "";
  }
  if (e.entradaConsole) {
    // Without a result from lerWide, control falls through to the byte reader below.
    if (auto w = e.console->lerWide(1024)) {
      // A read that brings no unit at all ended without a line.
      if (w->empty()) e.fimEntrada = true;
      // A bare Enter still arrives as line-end units, so it becomes an empty answer without
      // marking the end of input.
      std::string s = texto::deUTF16(*w);
      while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
      return texto::aparar(s);
    }
  }
  auto l = linhaDoLeitor(*e.console);
  if (!l) {
    e.fimEntrada = true;
    return "";
  }
  std::string_view s(*l);
  // Input redirected from a file may begin with a UTF-8 byte order mark; left in place, it would
  // keep a first answer such as "S" from matching.
  if (s.starts_with("\xEF\xBB\xBF")) s.remove_prefix(3);
  return utf8Valido(texto::aparar(s));
}

// Turns a console prompt into a window label and a default value: "Pasta [C:\Temp]:" becomes
// "Pasta" and "C:\Temp".
std::pair<std::string, std::string> textoJanela(std::string_view prompt) {
  std::string t = texto::aparar(prompt);
  std::string padrao;

  // A bracketed default at the end, maybe followed by a colon.
  std::string_view v(t);
  if (v.ends_with(':')) {
    v.remove_suffix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  }
  if (v.ends_with(']')) {
    int fundo = 0;
    // Walks back from the last bracket counting depth, so "Nome [a[1]]" yields the default "a[1]".
    // With unbalanced brackets the depth never returns to zero and the text stays whole.
    for (std::size_t i = v.size(); i-- > 0;) {
      if (v[i] == ']') ++fundo;
      else if (v[i] == '[' && --fundo == 0) {
        padrao = std::string(v.substr(i + 1, v.size() - i - 2));
        t.resize(i);
        break;
      }
    }
  }

  // Parenthesised parts that mention Enter are console-only wording.
  for (std::size_t de = 0;;) {
    auto abre = t.find('(', de);
    if (abre == std::string::npos) break;
    auto fecha = t.find(')', abre);
    if (fecha == std::string::npos) break;
    if (std::string_view(t).substr(abre, fecha - abre).find("Enter") != std::string_view::npos) {
      // The blanks before the parenthesis go with it, so "Valor (Enter = 5):" becomes "Valor:" and
      // loses its colon below.
      std::size_t ini = abre;
      while (ini > 0 && (t[ini - 1] == ' ' || t[ini - 1] == '\t')) --ini;
      t.erase(ini, fecha + 1 - ini);
      de = ini;
    } else {
      // Moves on by one character rather than past the closing one, so an inner parenthesis is
      // examined too.
      de = abre + 1;
    }
  }

  t = texto::aparar(t);
  if (!t.empty() && t.back() == ':') t.pop_back();
  return {texto::aparar(t), padrao};
}

std::string perguntar(const std::string& prompt) {
  auto& e = estado();
  if (e.janela && !e.automatico) {
    auto [txt, padrao] = textoJanela(prompt);
    PerguntaUI p;
    p.tipo = "texto";
    p.texto = txt;
    p.padrao = padrao;
    std::string r = e.janela->perguntar(std::move(p));
    // An unchanged default comes back as an empty string, just as Enter does on the console, so
    // callers handle both paths alike.
    return r == padrao ? std::string() : r;
  }
  mudarCor(corCiano);
  escrever(prompt + " ");
  mudarCor(corNormal);
  return lerLinha();
}

bool simNao(const std::string& pergunta, bool padrao) {
  auto& e = estado();
  if (e.janela && !e.automatico) {
    PerguntaUI p;
    p.tipo = "simnao";
    p.texto = texto::aparar(pergunta);
    p.padrao.assign(1, padrao ? 'S' : 'N');
    // Any window answer other than "S" counts as no, even when the default is yes.
    return e.janela->perguntar(std::move(p)) == "S";
  }
  std::string prompt = pergunta;
  prompt.append(padrao ? " (S/n)" : " (s/N)");
  for (;;) {
    std::string r = texto::maiusculas(perguntar(prompt));
    // Also the way out in auto mode and at end of input, where lerLinha returns an empty string;
    // without it the loop would never end.
    if (r.empty()) return padrao;
    if (r[0] == 'S') return true;
    if (r[0] == 'N') return false;
    linhaCorTexto(corAmarelo, "  Responda S (sim) ou N (não).");
  }
}

std::string escolher(const std::string& titulo, const std::string& txt, const std::vector<Opcao>& opcoes,
                     const std::string& padrao) {
  auto& e = estado();
  if (e.automatico) return padrao;
  if (e.janela) {
    PerguntaUI p;
    p.tipo = "escolha";
    p.titulo = titulo;
    p.texto = txt;
    p.opcoes = opcoes;
    p.padrao = padrao;
    return texto::aparar(e.janela->perguntar(std::move(p)));
  }
  if (!titulo.empty()) linhaCorTexto(corCiano, titulo);
  if (!txt.empty()) textoDoTitulo(txt);
  for (std::size_t i = 0; i < opcoes.size(); ++i) {
    const auto& o = opcoes[i];
    linha("  %d = %s%s", static_cast<int>(i + 1), o.Rotulo, o.Dica.empty() ? std::string() : " (" + o.Dica + ")");
  }
  for (;;) {
    std::string r = texto::aparar(perguntar("Escolha (número, Enter = padrão):"));
    if (r.empty()) return padrao;
    int n = 0;
    // The position is tried before the value. With the two values "10" and "20", typing "2" picks
    // "20", while "10" is out of range as a position and matches by value further down.
    if (numeroInteiro(r, n) && n >= 1 && static_cast<std::size_t>(n) <= opcoes.size()) return opcoes[n - 1].Valor;
    std::string rm = texto::minusculas(r);
    for (const auto& o : opcoes)
      if (texto::minusculas(o.Valor) == rm) return o.Valor;
    linhaCorTexto(corAmarelo, "  Digite o número de uma das opções.");
  }
}

Campo campo(std::string nome, std::string rotulo, std::string valor, std::string dica, std::string tipo,
            bool largo, bool obrig) {
  Campo c;
  c.Nome = std::move(nome);
  c.Rotulo = std::move(rotulo);
  c.Valor = std::move(valor);
  c.Dica = std::move(dica);
  c.Tipo = std::move(tipo);
  c.Largo = largo;
  c.Obrig = obrig;
  return c;
}

std::map<std::string, std::string> formulario(const std::string& titulo, const std::string& txt,
                                              const std::vector<Campo>& campos, const std::string& botao) {
  std::map<std::string, std::string> r;
  // Starting from the defaults means the result holds an entry for every field, whichever path
  // fills it.
  for (const auto& c : campos) r[c.Nome] = c.Valor;
  auto& e = estado();
  if (e.automatico) return r;
  if (e.janela) {
    PerguntaUI p;
    p.tipo = "form";
    p.titulo = titulo;
    p.texto = txt;
    p.campos = campos;
    p.botao = botao;
    auto resp = e.janela->formulario(std::move(p));
    // Only the form's own fields; a field the page left out keeps its default.
    for (auto& [nome, valor] : resp) {
      auto it = r.find(nome);
      if (it != r.end()) it->second = texto::aparar(valor);
    }
    return r;
  }
  linhaTexto("");
  linhaCorTexto(corCiano, texto::maiusculas(titulo));
  if (!txt.empty()) linhaCorTexto(corCinza, txt);
  for (const auto& c : campos) {
    std::string prompt = c.Rotulo;
    if (!c.Valor.empty()) prompt += " [" + c.Valor + "]";
    else if (!c.Obrig) prompt += " (ou Enter)";
    prompt += ":";
    std::string v;
    // A secret field does not show what is typed; the line end that the
    // hidden echo swallowed is written back.
    bool secreto = c.Tipo == "senha" && estado().console;
    for (;;) {
      // Echo is off only while the question is open and returns before any message or further
      // field.
      if (secreto) estado().console->eco(false);
      v = perguntar(prompt);
      if (secreto) {
        estado().console->eco(true);
        if (!estado().automatico) linhaTexto("");
      }
      // An empty reply takes the preset value, so on the console a preset field cannot be emptied;
      // in the window it can.
      if (v.empty()) v = c.Valor;
      // At end of input nobody can fill it: leave it empty instead of asking forever.
      if (!v.empty() || !c.Obrig || fimDaEntrada()) break;
      linhaCorTexto(corAmarelo, "  Esse campo é obrigatório.");
    }
    r[c.Nome] = v;
  }
  return r;
}

// Returns positions from 1 in the order typed, without repeats: "3,1-2,3" with five options gives
// 3, 1, 2. Items that are not numbers or lie out of range are skipped without a message.
std::vector<int> escolherNumeros(std::string_view resposta, int quantos) {
  std::vector<int> r;
  // The extra slot lets the numbers 1 to quantos index directly; a negative count is treated as
  // zero.
  std::vector<bool> visto(static_cast<std::size_t>(std::max(quantos, 0)) + 1, false);
  auto por = [&](int n) {
    if (n < 1 || n > quantos || visto[static_cast<std::size_t>(n)]) return;
    visto[static_cast<std::size_t>(n)] = true;
    r.push_back(n);
  };
  std::size_t i = 0;
  while (i < resposta.size()) {
    // Blanks separate items, so "1 - 3" is read as "1", "-" and "3" and gives 1 and 3, whereas
    // "1-3" is a range.
    auto ehSep = [](char ch) { return ch == ',' || ch == ';' || ch == ' ' || ch == '\t'; };
    while (i < resposta.size() && ehSep(resposta[i])) ++i;
    std::size_t j = i;
    while (j < resposta.size() && !ehSep(resposta[j])) ++j;
    std::string_view item = resposta.substr(i, j - i);
    i = j;
    if (item.empty()) continue;
    // The search starts at the second character so that a leading minus belongs to the number:
    // "-2" is one value, rejected by por. A reversed range such as "5-3" yields nothing.
    auto hifen = item.find('-', 1);
    if (hifen != std::string_view::npos) {
      int a = 0, b = 0;
      if (!numeroInteiro(item.substr(0, hifen), a) || !numeroInteiro(item.substr(hifen + 1), b)) continue;
      // Only the part inside 1..quantos matters; a huge range costs nothing.
      for (int n = std::max(a, 1); n <= std::min(b, quantos); ++n) por(n);
    } else {
      int n = 0;
      if (numeroInteiro(item, n)) por(n);
    }
  }
  return r;
}

// Returns positions from 0, unlike the numbers shown on the console. Auto mode marks nothing, not
// even the highlighted options.
std::vector<int> marcar(const std::string& titulo, const std::string& txt, const std::vector<Opcao>& opcoes,
                        const std::string& botao) {
  auto& e = estado();
  if (e.automatico) return {};
  if (e.janela) {
    PerguntaUI p;
    p.tipo = "marcar";
    p.titulo = titulo;
    p.texto = txt;
    p.opcoes = opcoes;
    p.botao = botao;
    auto resp = e.janela->marcar(std::move(p));
    // Callers index the options with these: keep only real, distinct positions.
    std::vector<int> r;
    std::vector<bool> visto(opcoes.size(), false);
    for (int pos : resp) {
      if (pos < 0 || static_cast<std::size_t>(pos) >= opcoes.size() || visto[static_cast<std::size_t>(pos)]) continue;
      visto[static_cast<std::size_t>(pos)] = true;
      r.push_back(pos);
    }
    return r;
  }
  linhaTexto("");
  linhaCorTexto(corCiano, titulo);
  if (!txt.empty()) textoDoTitulo(txt);
  bool algumMarcado = false;
  for (std::size_t i = 0; i < opcoes.size(); ++i) {
    const auto& o = opcoes[i];
    std::string l = formatar("  %s%2d. %s", o.Destaque ? "* " : "  ", static_cast<int>(i + 1), o.Rotulo);
    if (o.Destaque) {
      algumMarcado = true;
      linhaCorTexto(corAmarelo, l);
    } else {
      linhaTexto(l);
    }
  }
  std::string prompt = algumMarcado ? "S = os marcados com *, números (ex.: 1,3,5) ou Enter para não mexer"
                                    : "Números (ex.: 1,3,5) ou Enter para não mexer";
  std::string r = texto::aparar(perguntar(prompt + ":"));
  std::vector<int> pos;
  std::string rm = texto::minusculas(r);
  // When no option is highlighted this gives an empty list, the same as Enter.
  if (rm == "s" || rm == "sim") {
    for (std::size_t i = 0; i < opcoes.size(); ++i)
      if (opcoes[i].Destaque) pos.push_back(static_cast<int>(i));
    return pos;
  }
  if (r.empty()) return pos;
  // "1,3" becomes positions 0 and 2.
  for (int n : escolherNumeros(r, static_cast<int>(opcoes.size()))) pos.push_back(n - 1);
  return pos;
}

void esperarEnter(const std::string& mensagem) {
  auto& e = estado();
  if (e.automatico) return;
  if (e.janela) {
    e.janela->esperarFechar(texto::aparar(mensagem));
    return;
  }
  mudarCor(corCinza);
  escrever(mensagem);
  mudarCor(corNormal);
  // The reply is discarded; at end of input this returns at once instead of waiting.
  lerLinha();
}
