// Startup programs, TRIM and the power plan on simulated computers.
#include "cleanup/otimizacao.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "base/formato.h"
#include "base/texto.h"
#include "platform/programas.h"
#include "cleanup/teste/limpeza.h"
#include "base/teste/pasta_temporaria.h"

using namespace std::chrono_literals;
using namespace limpeza_teste;

namespace {

// A user's SID in the form the HKU locations need; sidDoLocal has to find it there for the flag to
// be written.
const std::string sid = "S-1-5-21-1004336348-1177238915-682003330-1001";
// No hive at the front, so each test adds its own root, in the short or the long form.
const std::string aprovado = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\";
const std::string hklmRun = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// Without an own name of its own the entry gets the shown one, so tests that do not care about the
// difference find the registry value under nome. Falta is filled for broken entries alone, as the
// hint of the option shows it.
ProgInicio entrada(std::string nome, std::string comando, std::string local, bool quebrado = false,
                   std::string original = "") {
  ProgInicio e;
  e.Nome = nome;
  e.NomeOriginal = original.empty() ? nome : original;
  e.Comando = std::move(comando);
  e.Local = std::move(local);
  e.Quebrado = quebrado;
  if (quebrado) e.Falta = "C:\\Sumiu\\sumiu.exe";
  return e;
}

// A computer whose HKLM Run key holds a broken entry, and powercfg answers.
json computadorComRun(const std::string& plano) {
  json d;
  // The broken value has quotes, backslashes and arguments, so its undo text goes through all the
  // escaping. "Fica" is a neighbour in the same key that must survive, and the approval value
  // makes the second deletion visible.
  d["registro"] = {
      {hklmRun, {{"Sumido", {{"tipo", "texto"}, {"valor", "\"C:\\Sumiu\\sumiu.exe\" /x \"a\""}}},
                 {"Fica", {{"tipo", "texto"}, {"valor", "C:\\fica.exe"}}}}},
      {"HKLM\\" + aprovado + "Run", {{"Sumido", {{"tipo", "binario"}, {"hex", "020000000000000000000000"}}}}},
  };
  // powercfg accepts /setactive but keeps giving the same plan afterwards: these answers are
  // fixed.
  d["programas"] = {{{"programa", "powercfg"}, {"contem", {"/getactivescheme"}}, {"saida", plano}},
                    {{"programa", "powercfg"}, {"contem", {"/setactive", "381b4222"}}, {"saida", ""}}};
  return d;
}

// This identifier is in upper case and the next text has spaces inside its brackets, so planoAtivo
// has to lower the one and trim the other.
const char* planoEquilibradoTexto = "GUID do Esquema de Energia: 381B4222-F694-41F0-9685-FF5BB260DF2E  (Equilibrado)\r\n";
const char* planoEconomiaTexto = "GUID do Esquema de Energia: a1841308-3541-4fab-bc81-f71556f20b4a  ( Economia de energia )\r\n";

// Goes through valorDesligado itself, so it is good for comparing moments but proves nothing about
// the encoding; the fixed date in the test of the 12 bytes does that.
uint64_t filetimeAgora() {
  auto v = valorDesligado(std::chrono::system_clock::now());
  uint64_t ft = 0;
  for (int i = 0; i < 8; ++i) ft |= static_cast<uint64_t>(v[4 + i]) << (8 * i);
  return ft;
}

// A folder of its own for one test, removed after it.
struct PastaTemp {
  // tmp must be declared before dir, which refers to the path inside it: members are initialised
  // in this order.
  PastaTemporaria tmp{"zr-desfazer-"};
  const fs::path& dir = tmp.caminho();
  std::string texto() const { return textoDoCaminho(dir); }
  // The lambda holds its own copy of the path text and does not refer back to this object.
  PastaDoDesfazer pasta() const { return [t = texto()] { return t; }; }
};

// One value of a .reg file as the registry editor imports it.
struct ValorImportado {
  // bytes holds the data as the registry would, with the terminators of texts, so it can be
  // compared directly with what noRegistro gives.
  std::string chave, nome;
  int tipo = 0;   // REG_SZ 1, REG_EXPAND_SZ 2, REG_BINARY 3, REG_DWORD 4, REG_MULTI_SZ 7
  std::vector<uint8_t> bytes;
};

// Kept apart from the program's own conversion, so a mistake there is not repeated in the expected
// bytes. An empty text still gives its two-byte terminator.
void utf16(std::vector<uint8_t>& b, const std::string& s) {
  for (char16_t c : texto::paraUTF16(s)) {
    b.push_back(static_cast<uint8_t>(c & 0xFF));
    b.push_back(static_cast<uint8_t>(c >> 8));
  }
  b.push_back(0);
  b.push_back(0);
}

// What the registry holds for a value: its type number and data bytes.
std::pair<int, std::vector<uint8_t>> noRegistro(const ValorRegistro& v) {
  // Meant for the three text types: anything that is neither a list nor an expandable text is
  // taken as a plain one, type 1. The list gets one more NUL after its last text, as in dadoReg.
  std::vector<uint8_t> b;
  if (v.tipo == "multitexto") {
    for (const auto& t : v.textos) utf16(b, t);
    b.push_back(0);
    b.push_back(0);
    return {7, b};
  }
  utf16(b, v.texto);
  return {v.tipo == "expandido" ? 2 : 1, b};
}

// The registry editor's import format, written here apart from the program:
// UTF-16LE with its mark, the version line, [key] lines and "name"=data
// lines (a quoted text, dword:, hex: or hex(N): with "\" continuing a line).
// Any other line is an error, as a line that breaks out of a value would be.
std::optional<std::vector<ValorImportado>> lerRegEditor(const std::string& bruto, std::string& erro) {
  // An odd size cannot be UTF-16, and checking it here lets the loop below read bytes in pairs
  // without passing the end.
  if (bruto.size() < 2 || bruto.size() % 2 || static_cast<uint8_t>(bruto[0]) != 0xFF ||
      static_cast<uint8_t>(bruto[1]) != 0xFE) {
    erro = "sem a marca UTF-16LE";
    return std::nullopt;
  }
  std::u16string u;
  // Starts after the mark and puts the low byte first: 57 00 becomes 'W'. The casts keep bytes
  // from 0x80 up from turning negative and spilling into the high half.
  for (std::size_t i = 2; i < bruto.size(); i += 2)
    u.push_back(static_cast<char16_t>(static_cast<uint8_t>(bruto[i]) | (static_cast<uint8_t>(bruto[i + 1]) << 8)));
  const std::string txt = texto::deUTF16(u);
  std::vector<std::string> linhas;
  // Lines end at CR LF alone; a single LF stays inside its line. A last line without an ending is
  // kept, unless it is empty.
  for (std::size_t i = 0;;) {
    auto f = txt.find("\r\n", i);
    if (f == std::string::npos) {
      if (i < txt.size()) linhas.push_back(txt.substr(i));
      break;
    }
    linhas.push_back(txt.substr(i, f - i));
    i = f + 2;
  }
  // Reading fails without this exact first line, even if the rest is well formed.
  if (linhas.empty() || linhas[0] != "Windows Registry Editor Version 5.00") {
    erro = "sem a linha da versão";
    return std::nullopt;
  }
  auto citado = [](const std::string& l, std::size_t& i, std::string& s) {
    if (i >= l.size() || l[i] != '"') return false;
    for (++i; i < l.size(); ++i) {
      // Advances past the closing quote and then answers true, both in one return.
      if (l[i] == '"') return ++i, true;
      if (l[i] == '\\') {
        if (++i >= l.size() || (l[i] != '\\' && l[i] != '"')) return false;
      }
      s += l[i];
    }
    return false;
  };
  // The cast is needed because isxdigit is undefined for negative values, which bytes of UTF-8
  // text can be.
  auto hexa = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  std::vector<ValorImportado> r;
  std::string chave;
  for (std::size_t n = 1; n < linhas.size(); ++n) {
    const std::string& l = linhas[n];
    // Sets the message and gives the empty result in one go, so each error can be a single return.
    // Lines are counted from 0 here, hence n + 1.
    auto falhou = [&](const char* porque) {
      erro = formatar("linha %d (%s): %s", n + 1, porque, l);
      return std::nullopt;
    };
    if (l.empty()) continue;
    if (l.front() == '[') {
      if (l.back() != ']') return falhou("chave");
      // Holds for every value below it until the next [key] line.
      chave = l.substr(1, l.size() - 2);
      continue;
    }
    ValorImportado v;
    std::size_t i = 0;
    // A value before any key is an error. The last condition also steps past the '=', so i then
    // points at the data.
    if (chave.empty() || !citado(l, i, v.nome) || i >= l.size() || l[i++] != '=') return falhou("nome");
    v.chave = chave;
    std::string resto = l.substr(i);
    if (!resto.empty() && resto[0] == '"') {
      std::string s;
      std::size_t j = 0;
      // The closing quote must be the last character of the line; text after it would mean that a
      // quote inside the value had not been escaped.
      if (!citado(resto, j, s) || j != resto.size()) return falhou("texto");
      v.tipo = 1;
      utf16(v.bytes, s);
    } else if (resto.rfind("dword:", 0) == 0) {
      // "dword:" is 6 characters and the number must have 8 digits, so the line is 14 long.
      if (resto.size() != 14) return falhou("dword");
      uint32_t d = static_cast<uint32_t>(std::stoul(resto.substr(6), nullptr, 16));
      v.tipo = 4;
      // Stored lowest byte first: 0000012c becomes 2c 01 00 00.
      for (int k = 0; k < 4; ++k) v.bytes.push_back(static_cast<uint8_t>(d >> (8 * k)));
    } else if (resto.rfind("hex", 0) == 0) {
      std::size_t dp = resto.find(':');
      if (dp == std::string::npos) return falhou("hex");
      // What stands between "hex" and the colon: nothing for plain binary, "(2)" for an expandable
      // text.
      std::string t = resto.substr(3, dp - 3);
      if (t.empty()) {
        v.tipo = 3;
      } else if (t.size() > 2 && t.front() == '(' && t.back() == ')' && std::all_of(t.begin() + 1, t.end() - 1, hexa)) {
        // The type is read as hexadecimal, so (7) is 7 and (10) would be 16.
        v.tipo = static_cast<int>(std::stoul(t.substr(1, t.size() - 2), nullptr, 16));
      } else {
        return falhou("tipo hex");
      }
      std::string lista = resto.substr(dp + 1);
      // "\" at the end of a line goes on in the next, after its indent.
      while (!lista.empty() && lista.back() == '\\') {
        lista.pop_back();
        // Moves the outer loop's own counter, so a continuation line is used up here and is not
        // parsed again as a line of its own.
        if (++n >= linhas.size()) return falhou("continuação");
        lista += texto::aparar(linhas[n]);
      }
      for (std::size_t k = 0; k < lista.size();) {
        // Exactly two digits per byte: a lone "2" at the end fails on the length check before the
        // second digit is read.
        if (k + 2 > lista.size() || !hexa(lista[k]) || !hexa(lista[k + 1])) return falhou("byte");
        v.bytes.push_back(static_cast<uint8_t>(std::stoul(lista.substr(k, 2), nullptr, 16)));
        k += 2;
        // After a byte comes the end or a comma. In "03,00" the comma at position 2 moves k to 3,
        // where the next pair starts.
        if (k < lista.size() && lista[k++] != ',') return falhou("vírgula");
        // A comma with nothing after it would otherwise end the loop unnoticed.
        if (k == lista.size() && lista.back() == ',') return falhou("vírgula no fim");
      }
    } else {
      return falhou("dado");
    }
    r.push_back(std::move(v));
  }
  return r;
}

// The undo file a run wrote, read back through the registry editor's format.
std::vector<ValorImportado> importar(const fs::path& arquivo) {
  // EXPECT is used because ASSERT cannot stand in a function that returns a value. On failure the
  // list is empty, so the size checks of the callers fail as well.
  auto bruto = lerArquivo(arquivo);
  EXPECT_TRUE(bruto) << textoDoCaminho(arquivo);
  if (!bruto) return {};
  std::string erro;
  auto r = lerRegEditor(*bruto, erro);
  EXPECT_TRUE(r) << erro;
  return r ? *r : std::vector<ValorImportado>{};
}

// Asks the log of changes instead of looking at the keys. Switching a program off only writes a
// value, so it does not count.
bool apagouAlgo(const Maquina& m) {
  for (const auto& a : m.registro->alteracoes())
    if (a.tipo == AlteracaoRegistro::Tipo::apagarValor) return true;
  return false;
}

}  // namespace

TEST(Dispensavel, Palavras) {
  EXPECT_TRUE(dispensavel("Spotify Spotify", "C:\\x\\Spotify.exe /minimized"));
  // Neither name says anything here; the match comes from the path.
  EXPECT_TRUE(dispensavel("x y", "C:\\Program Files (x86)\\Steam\\steam.exe -silent"));
  EXPECT_TRUE(dispensavel("com.squirrel.Teams.Teams Teams", ""));
  // Found through "Acrobat" in the folder, since neither the name nor the file contains a word of
  // the list.
  EXPECT_TRUE(dispensavel("AdobeGCInvoker Adobe", "C:\\x\\Acrobat\\AdobeCollabSync.exe"));
  EXPECT_TRUE(dispensavel("Bluestacks", ""));
  EXPECT_TRUE(dispensavel("Origin", ""));
  // Security, audio and backup programs must not be suggested; Destaque would mark them for the
  // technician.
  EXPECT_FALSE(dispensavel("SecurityHealth SecurityHealth", "%windir%\\system32\\SecurityHealthSystray.exe"));
  EXPECT_FALSE(dispensavel("RtkAudUService Realtek", "C:\\Windows\\System32\\RtkAudUService64.exe"));
  EXPECT_FALSE(dispensavel("OneDrive OneDrive", "\"C:\\x\\OneDrive.exe\" /background"));
}

TEST(ArquivoDoAtalho, NomeDoLnkOuNomeMaisLnk) {
  // The outer quotes and the trailing space go, the capitals of the extension stay, and the shown
  // name is not used at all.
  EXPECT_EQ(arquivoDoAtalho("Agenda", "Agenda", "\"C:\\Users\\Ana\\Start Menu\\Startup\\Minha Agenda.LNK\" "),
            "Minha Agenda.LNK");
  // The command is a program and not a shortcut, so its path is ignored and the name gets the
  // extension.
  EXPECT_EQ(arquivoDoAtalho("Agenda", "Agenda", "C:\\Agenda\\agenda.exe /tray"), "Agenda.lnk");
  EXPECT_EQ(arquivoDoAtalho("Agenda", "", "C:\\Agenda\\agenda.exe"), "Agenda.lnk");
  // An extension already there is recognised whatever its case and is not added again.
  EXPECT_EQ(arquivoDoAtalho("Agenda", "Agenda.Lnk", "C:\\a.exe"), "Agenda.Lnk");
}

TEST(ChaveDoLocalEEscaparReg, Casos) {
  auto k = chaveDoLocal("HKU\\" + sid + "\\Software\\Run");
  ASSERT_TRUE(k);
  EXPECT_EQ(k->raiz, "HKEY_USERS");
  EXPECT_EQ(k->nomeCompleto, "HKEY_USERS\\" + sid + "\\Software\\Run");
  // The root is accepted in lower case and still comes out in its long form.
  EXPECT_EQ(chaveDoLocal("hkcu\\x")->nomeCompleto, "HKEY_CURRENT_USER\\x");
  EXPECT_EQ(chaveDoLocal("HKLM\\SOFTWARE\\Run")->subchave, "SOFTWARE\\Run");
  // Refused for having no backslash, while the next one has a backslash but a root that is not
  // supported.
  EXPECT_FALSE(chaveDoLocal("Startup"));
  EXPECT_FALSE(chaveDoLocal("HKCR\\x"));
  // The last backslash is doubled as well; left single, it would escape the closing quote that
  // desfazerEntradaMorta puts after it.
  EXPECT_EQ(escaparReg("C:\\a \"b\"\\"), "C:\\\\a \\\"b\\\"\\\\");
}

TEST(DesligarNaInicializacao, ValorDeDozeBytesNaChaveCerta) {
  Maquina m;
  // Taken before and after the writes, so the stored moment must lie between the two without the
  // test knowing the exact time.
  const uint64_t antes = filetimeAgora();
  ASSERT_TRUE(desligarNaInicializacao(m.p, entrada("Spotify", "C:\\s\\Spotify.exe", "HKU\\" + sid + "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run")));
  ASSERT_TRUE(desligarNaInicializacao(m.p, entrada("Velho", "C:\\v.exe", "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run")));
  ASSERT_TRUE(desligarNaInicializacao(m.p, entrada("Agenda", "\"C:\\p\\Agenda Minha.lnk\"", "Startup")));
  ASSERT_TRUE(desligarNaInicializacao(m.p, entrada("Comum", "C:\\c.exe", "Common Startup")));
  // The two refusals have different messages: a location under HKU without a SID stops earlier,
  // and its text does not repeat the location.
  EXPECT_EQ(desligarNaInicializacao(m.p, entrada("X", "C:\\x.exe", "HKU\\.DEFAULT\\Run")).error().mensagem, "local desconhecido");
  EXPECT_EQ(desligarNaInicializacao(m.p, entrada("X", "C:\\x.exe", "Tarefa")).error().mensagem, "local desconhecido (Tarefa)");
  const uint64_t depois = filetimeAgora();

  auto v = m.registro->ler("HKEY_USERS\\" + sid + "\\" + aprovado + "Run", "Spotify");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->tipo, "binario");
  ASSERT_EQ(v->bytes.size(), 12u);
  EXPECT_EQ(std::vector<uint8_t>(v->bytes.begin(), v->bytes.begin() + 4), (std::vector<uint8_t>{3, 0, 0, 0}));
  uint64_t ft = 0;
  for (int i = 0; i < 8; ++i) ft |= static_cast<uint64_t>(v->bytes[4 + i]) << (8 * i);
  EXPECT_GE(ft, antes);
  EXPECT_LE(ft, depois);
  // The 32-bit entry under WOW6432Node has its flag in Run32 and not in Run.
  EXPECT_TRUE(m.registro->ler("HKLM\\" + aprovado + "Run32", "Velho"));
  // Named after the shortcut file in the command, although the entry itself is called "Agenda".
  EXPECT_TRUE(m.registro->ler("HKCU\\" + aprovado + "StartupFolder", "Agenda Minha.lnk"));
  EXPECT_TRUE(m.registro->ler("HKLM\\" + aprovado + "StartupFolder", "Comum.lnk"));
  // Four entries were accepted and the two refused ones wrote nothing.
  EXPECT_EQ(m.registro->alteracoes().size(), 4u);

  // A known FILETIME: 2021-01-01T00:00:00Z is 132539328000000000.
  auto fixo = valorDesligado(std::chrono::sys_days(std::chrono::year(2021) / 1 / 1));
  EXPECT_EQ(fixo, (std::vector<uint8_t>{3, 0, 0, 0, 0x00, 0x80, 0x35, 0x0c, 0xd1, 0xdf, 0xd6, 0x01}));
}

TEST(RemoverEntradaMorta, ApagaDoRunEDoStartupApprovedComDesfazer) {
  Maquina m(computadorComRun(planoEquilibradoTexto));
  // The command here lacks the arguments that the registry value has. The expected undo text
  // includes them, which shows that it is made from the registry and not from the entry.
  auto e = entrada("Sumido", "\"C:\\Sumiu\\sumiu.exe\"", hklmRun, true);
  auto simulado = removerEntradaMorta(m.p, true, e);
  ASSERT_TRUE(simulado) << simulado.error().mensagem;
  // The simulation comes first on the same computer, so a value deleted by it would also make the
  // real run below fail.
  EXPECT_TRUE(m.registro->alteracoes().empty());

  auto r = removerEntradaMorta(m.p, false, e);
  ASSERT_TRUE(r) << r.error().mensagem;
  const std::string esperado =
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
      "\"Sumido\"=\"\\\"C:\\\\Sumiu\\\\sumiu.exe\\\" /x \\\"a\\\"\"\r\n\r\n";
  EXPECT_EQ(*r, esperado);
  // The simulation promises exactly the text that the real run gives.
  EXPECT_EQ(*simulado, esperado);
  EXPECT_FALSE(m.registro->ler(hklmRun, "Sumido"));
  // The other value of the same key is untouched.
  EXPECT_TRUE(m.registro->ler(hklmRun, "Fica"));
  EXPECT_FALSE(m.registro->ler("HKLM\\" + aprovado + "Run", "Sumido"));

  EXPECT_FALSE(removerEntradaMorta(m.p, false, e));   // already gone
  EXPECT_EQ(removerEntradaMorta(m.p, false, entrada("X", "", "Startup", true)).error().mensagem, "local desconhecido (Startup)");
}

// Texts from the registry cannot add entries of their own to the undo file.
TEST(RemoverEntradaMorta, QuebraDeLinhaNaoEntraComoLinhaNoDesfazer) {
  json d = computadorComRun(planoEquilibradoTexto);
  // Written between quotes, this value would end its line and start a key of its own in the undo
  // file.
  d["registro"][hklmRun]["Quebra"] = {{"tipo", "texto"}, {"valor", "a\r\n[HKEY_LOCAL_MACHINE\\X]"}};
  d["registro"][hklmRun]["Linha\r\n[HKEY_LOCAL_MACHINE\\X]"] = {{"tipo", "texto"}, {"valor", "C:\\y.exe"}};
  Maquina m(d);
  auto r = removerEntradaMorta(m.p, false, entrada("Quebra", "", hklmRun, true));
  ASSERT_TRUE(r) << r.error().mensagem;
  // The whole value in hex(1): 61,00 is the letter a, 0d,00 and 0a,00 are the line break, 5b,00 is
  // the bracket, and the last 00,00 is the terminator.
  EXPECT_EQ(*r,
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
            "\"Quebra\"=hex(1):61,00,0d,00,0a,00,5b,00,48,00,4b,00,45,00,59,00,5f,00,4c,00,4f,00,43,00,41,00,4c,00,5f,00,"
            "4d,00,41,00,43,00,48,00,49,00,4e,00,45,00,5c,00,58,00,5d,00,00,00\r\n\r\n");
  EXPECT_FALSE(m.registro->ler(hklmRun, "Quebra"));
  // A name with a line break stays where it is.
  auto n = removerEntradaMorta(m.p, false, entrada("Linha\r\n[HKEY_LOCAL_MACHINE\\X]", "", hklmRun, true));
  // Hex could carry the data, but the .reg format has no such form for names, so the entry is
  // refused before the deletion.
  ASSERT_FALSE(n);
  EXPECT_TRUE(m.registro->ler(hklmRun, "Linha\r\n[HKEY_LOCAL_MACHINE\\X]"));
}

TEST(GravarReg, UTF16ComBOM) {
  fs::path pasta = fs::temp_directory_path() / ("zr-reg-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::create_directories(pasta);
  const std::string arquivo = textoDoCaminho(pasta / "restaurar-inicializacao.reg");
  // Has a letter outside ASCII in the name and one outside Latin-1 in the data, so a conversion
  // that keeps one byte per letter would be noticed.
  const std::string txt = std::string(cabecalhoReg) + "[HKEY_X]\r\n\"Ação\"=\"☃\"\r\n\r\n";
  ASSERT_TRUE(gravarReg(arquivo, txt));
  auto lido = lerArquivo(caminho(arquivo));
  ASSERT_TRUE(lido);
  ASSERT_GE(lido->size(), 4u);
  EXPECT_EQ(static_cast<uint8_t>((*lido)[0]), 0xFF);
  EXPECT_EQ(static_cast<uint8_t>((*lido)[1]), 0xFE);
  // The W of the version line followed by a zero shows that the low byte comes first, right after
  // the mark.
  EXPECT_EQ(static_cast<uint8_t>((*lido)[2]), 'W');
  EXPECT_EQ((*lido)[3], '\0');
  std::u16string u;
  for (std::size_t i = 2; i + 1 < lido->size(); i += 2)
    u.push_back(static_cast<char16_t>(static_cast<uint8_t>((*lido)[i]) | (static_cast<uint8_t>((*lido)[i + 1]) << 8)));
  // Going back to the same text shows that nothing was added or lost on the way, a terminator
  // included.
  EXPECT_EQ(texto::deUTF16(u), txt);
  fs::remove_all(pasta);
}

TEST(PlanoAtivo, LeOGuidEONome) {
  Maquina m(computadorComRun(planoEconomiaTexto));
  // The spaces inside the brackets of the simulated answer are gone from the name.
  EXPECT_EQ(planoAtivo(m.p), (std::pair<std::string, std::string>{planoEconomia, "Economia de energia"}));
  Maquina e(computadorComRun(planoEquilibradoTexto));
  // The answer has the identifier in upper case, and the constant it must equal is in lower case.
  EXPECT_EQ(planoAtivo(e.p).first, planoEquilibrado);
  // An answer without an identifier and, below, a computer with no powercfg answer at all give the
  // same pair of empty texts.
  Maquina semNada(computadorComRun("sem plano"));
  EXPECT_EQ(planoAtivo(semNada.p), (std::pair<std::string, std::string>{}));
  Maquina semPowercfg;
  EXPECT_EQ(planoAtivo(semPowercfg.p), (std::pair<std::string, std::string>{}));
}

// A record with something for each offer. The disk is both an SSD and the Windows one, because the
// TRIM question needs both. The tests mark entries by position: 0 is an ordinary program, 1 is in
// the list of words, 2 is broken.
struct FichaOtimizar {
  Ficha f;
  FichaOtimizar(int64_t trim) {
    f.TRIM = trim;
    auto d = std::make_shared<Disco>();
    d->SSD = true;
    d->Windows = true;
    f.Discos.push_back(d);
    f.Inicializacao = {
        entrada("Agenda", "C:\\agenda.exe", hklmRun),
        entrada("Spotify", "C:\\Users\\Ana\\AppData\\Roaming\\Spotify\\Spotify.exe /minimized",
                "HKU\\" + sid + "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"),
        entrada("Sumido", "\"C:\\Sumiu\\sumiu.exe\"", hklmRun, true),
    };
  }
};

TEST(Otimizar, MarcadosDesligadosEMortaRemovida) {
  Maquina m(computadorComRun(planoEquilibradoTexto));
  Dialogo d;
  FichaOtimizar o(1);   // TRIM on: no question
  PastaTemp pasta;
  // Position 7 is past the end of the three entries and must be ignored without disturbing the
  // other two.
  d.janela->marcacoes = {{1, 2, 7}};
  auto r = otimizar(m.p, o.f, false, pasta.pasta());
  ASSERT_TRUE(r);
  ASSERT_FALSE(d.janela->perguntas.empty());
  const auto& q = d.janela->perguntas[0];
  EXPECT_EQ(q.titulo, "Programas que abrem com o Windows (3)");
  EXPECT_TRUE(texto::termina(q.texto, " 1 entrada apontando para arquivo que não existe mais: sai da inicialização (fica uma cópia no pendrive para desfazer).")) << q.texto;
  EXPECT_EQ(q.botao, "Desligar os marcados");
  ASSERT_EQ(q.opcoes.size(), 3u);
  EXPECT_FALSE(q.opcoes[0].Destaque);
  EXPECT_TRUE(q.opcoes[1].Destaque);   // spotify, pre-marked
  EXPECT_EQ(q.opcoes[2].Rotulo, "Sumido — arquivo não existe mais (sobrou de programa desinstalado)");
  EXPECT_EQ(q.opcoes[2].Dica, "C:\\Sumiu\\sumiu.exe");
  EXPECT_TRUE(q.opcoes[2].Destaque);
  // The list alone was shown: TRIM is already on and the plan is already the balanced one.
  EXPECT_EQ(d.janela->perguntas.size(), 1u);   // no TRIM question, no plan question

  EXPECT_EQ(r->Desligados, (std::vector<std::string>{"Spotify"}));
  EXPECT_EQ(r->Removidos, (std::vector<std::string>{"Sumido"}));
  EXPECT_TRUE(r->FalhaDesligar.empty());
  EXPECT_TRUE(texto::comeca(r->Restaurar, "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft"));
  EXPECT_EQ(r->ArquivoRestaurar, "restaurar-inicializacao.reg");
  // The file on disk is parsed as the registry editor would read it, not just compared with the
  // text in the result.
  EXPECT_EQ(importar(pasta.dir / "restaurar-inicializacao.reg").size(), 1u);
  EXPECT_EQ(r->PlanoAntes, "Equilibrado");
  // The plan before is recorded even without an offer, and the plan after stays empty because
  // nothing was changed.
  EXPECT_EQ(r->PlanoDepois, "");
  // The switched-off program and the removed entry have both left the record; the one that was not
  // marked remains.
  ASSERT_EQ(o.f.Inicializacao.size(), 1u);
  EXPECT_EQ(o.f.Inicializacao[0].Nome, "Agenda");
  auto v = m.registro->ler("HKEY_USERS\\" + sid + "\\" + aprovado + "Run", "Spotify");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->bytes.size(), 12u);
  EXPECT_EQ(v->bytes[0], 3);
  EXPECT_FALSE(m.registro->ler(hklmRun, "Sumido"));
  std::string saida = d.janela->saida();
  EXPECT_TRUE(texto::contem(saida, "  1 entrada morta removida da inicialização (o arquivo não existia mais).")) << saida;
  EXPECT_TRUE(texto::contem(saida, "  1 programa desligado da inicialização.")) << saida;
}

TEST(Otimizar, SimulacaoNaoGravaNada) {
  Maquina m(computadorComRun(planoEconomiaTexto));
  Dialogo d;
  // TRIM off here and the saver plan above, so all three offers come up in one run.
  FichaOtimizar o(0);
  PastaTemp pasta;
  d.janela->marcacoes = {{0, 1, 2}};
  // One answer for TRIM and one for the plan, in the order in which they are asked.
  d.janela->respostas = {"S", "S"};
  auto r = otimizar(m.p, o.f, true, pasta.pasta());
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->Simulada);
  EXPECT_EQ(r->Desligados, (std::vector<std::string>{"Agenda", "Spotify"}));
  EXPECT_EQ(r->Removidos, (std::vector<std::string>{"Sumido"}));
  EXPECT_TRUE(r->TRIMLigado);
  // The fixed name of the simulation; powercfg still answers with the saver plan.
  EXPECT_EQ(r->PlanoDepois, "Equilibrado");
  // Undo text only for the broken entry, whose deletion is simulated.
  EXPECT_EQ(r->Restaurar,
            "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
            "\"Sumido\"=\"\\\"C:\\\\Sumiu\\\\sumiu.exe\\\" /x \\\"a\\\"\"\r\n\r\n");
  // The record is shortened as in a real run, although the registry kept everything.
  EXPECT_TRUE(o.f.Inicializacao.empty());
  EXPECT_TRUE(m.registro->alteracoes().empty());
  // Reading the plan is allowed in a simulation; running fsutil or /setactive is not.
  for (const auto& p : m.c->programasPedidos()) {
    EXPECT_NE(p.programa, "fsutil");
    EXPECT_EQ(std::find(p.argumentos.begin(), p.argumentos.end(), "/setactive"), p.argumentos.end());
  }
}

TEST(Otimizar, TrimEPlanoDeEnergia) {
  // 1 is on, and -1 is neither on nor off. Only 0 brings up the question.
  for (int64_t trim : {1, -1}) {
    Maquina m(computadorComRun(planoEquilibradoTexto));
    Dialogo d;
    FichaOtimizar o(trim);
    o.f.Inicializacao.clear();
    EXPECT_FALSE(otimizar(m.p, o.f, false)) << trim;
    EXPECT_TRUE(d.janela->perguntas.empty()) << trim;
  }

  // TRIM off: fsutil switches it on and the reading confirms it; the saver plan goes to balanced.
  json dados = computadorComRun(planoEconomiaTexto);
  // Setting and reading TRIM are two separate answers. The second is the one lerTRIM needs after
  // the change, and its 0 means that TRIM is on.
  dados["programas"].push_back({{"programa", "fsutil"}, {"contem", {"set", "DisableDeleteNotify", "0"}}, {"saida", ""}});
  dados["programas"].push_back({{"programa", "fsutil"}, {"contem", {"query", "DisableDeleteNotify"}},
                                {"saida", "NTFS DisableDeleteNotify = 0\r\nReFS DisableDeleteNotify = 0\r\n"}});
  Maquina m(dados);
  Dialogo d;
  FichaOtimizar o(0);
  // No startup entries, so the two questions below are the first ones and no undo folder is
  // needed.
  o.f.Inicializacao.clear();
  d.janela->respostas = {"S", "S"};
  auto r = otimizar(m.p, o.f, false);
  ASSERT_TRUE(r);
  ASSERT_EQ(d.janela->perguntas.size(), 2u);
  EXPECT_EQ(d.janela->perguntas[0].texto, "O TRIM está DESLIGADO: o SSD fica mais lento com o tempo. Ligar?");
  EXPECT_EQ(d.janela->perguntas[1].texto,
            "O plano de energia está em \"Economia de energia\", que deixa o processador lento. Passar para Equilibrado?");
  EXPECT_TRUE(r->TRIMLigado);
  // The record follows the reading made after the change.
  EXPECT_EQ(o.f.TRIM, 1);
  EXPECT_EQ(r->PlanoAntes, "Economia de energia");
  // The simulated powercfg keeps answering the saver plan after the change:
  // the plan did not change, whatever /setactive said.
  EXPECT_EQ(r->PlanoDepois, "");
  EXPECT_FALSE(texto::contem(d.janela->saida(), "Plano de energia")) << d.janela->saida();
  // Shows that the change was really asked for, so the empty PlanoDepois above comes from the plan
  // read back and not from a step that was skipped.
  bool ativou = false;
  for (const auto& p : m.c->programasPedidos())
    ativou = ativou || (p.programa == "powercfg" && p.argumentos == std::vector<std::string>{"/setactive", planoEquilibrado});
  EXPECT_TRUE(ativou);

  // In auto mode nothing is asked and nothing changes.
  Maquina a(dados);
  Dialogo da;
  definirAuto(true);
  FichaOtimizar oa(0);
  // The same computer as above with TRIM off and the saver plan, but every offer falls back to its
  // automatic answer, which is to change nothing.
  EXPECT_FALSE(otimizar(a.p, oa.f, false));
  EXPECT_TRUE(a.registro->alteracoes().empty());
  EXPECT_EQ(oa.f.Inicializacao.size(), 3u);
}

TEST(Otimizar, FalhaViraUmaLinhaAmarela) {
  Maquina m(json{{"admin", false}});   // HKLM refuses writes
  Dialogo d;
  Ficha f;
  // Two ways to fail in one run: the first is refused by the registry, the second has a location
  // that no key belongs to.
  f.Inicializacao = {entrada("Steam", "C:\\steam.exe", hklmRun), entrada("Tarefa", "C:\\t.exe", "Agendada")};
  d.janela->marcacoes = {{0, 1}};
  // Nothing changed, so no result is returned; the failed names reach the technician through the
  // printed line alone.
  EXPECT_FALSE(otimizar(m.p, f, false));
  EXPECT_TRUE(texto::contem(d.janela->saida(), "  Não deu para desligar: Steam, Tarefa")) << d.janela->saida();
  EXPECT_EQ(f.Inicializacao.size(), 2u);
}

// The test's own parser against a file as the registry editor exports it.
TEST(LerRegEditor, FormaDoEditor) {
  // Builds the bytes of a file with its mark, apart from bytesReg, so the parser is not tested
  // with the very code it is meant to check.
  auto arquivo = [](const std::string& t) {
    std::string b = "\xFF\xFE";
    for (char16_t c : texto::paraUTF16(t)) {
      b.push_back(static_cast<char>(c & 0xFF));
      b.push_back(static_cast<char>(c >> 8));
    }
    return b;
  };
  std::string erro;
  // One value of each form: a name with an escaped quote, a dword, a list of bytes that goes on in
  // the next line, and plain binary.
  auto r = lerRegEditor(arquivo("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\X]\r\n"
                                "\"A\\\"b\"=\"c:\\\\d\"\r\n\"N\"=dword:0000012c\r\n"
                                "\"E\"=hex(2):25,00,41,00,\\\r\n  25,00,00,00\r\n\"B\"=hex:03,00\r\n\r\n"),
                        erro);
  ASSERT_TRUE(r) << erro;
  ASSERT_EQ(r->size(), 4u);
  EXPECT_EQ((*r)[0].nome, "A\"b");
  EXPECT_EQ((*r)[0].bytes, (std::vector<uint8_t>{'c', 0, ':', 0, '\\', 0, 'd', 0, 0, 0}));
  // 0x12c is 300, stored as 2c 01 00 00.
  EXPECT_EQ((*r)[1].bytes, (std::vector<uint8_t>{0x2c, 1, 0, 0}));
  EXPECT_EQ((*r)[2].tipo, 2);
  // The two lines are joined into one list, without the backslash and the indent.
  EXPECT_EQ((*r)[2].bytes, (std::vector<uint8_t>{0x25, 0, 0x41, 0, 0x25, 0, 0, 0}));
  EXPECT_EQ((*r)[3].tipo, 3);
  EXPECT_EQ((*r)[3].chave, "HKEY_CURRENT_USER\\X");
  // In order: a text cut by a line break never closes, \c is not a valid escape, the name has no
  // quotes, and a byte has a single digit.
  for (const char* ruim : {"\"A\"=\"b\r\nc\"", "\"A\"=\"b\\c\"", "x=y", "\"A\"=hex(2):2"})
    EXPECT_FALSE(lerRegEditor(arquivo(std::string("Windows Registry Editor Version 5.00\r\n\r\n[K]\r\n") + ruim), erro))
        << ruim;
}

// Every kind of text a Run value holds comes back with its type and bytes.
TEST(Otimizar, DesfazerDevolveTipoEBytes) {
  const std::string hkuRun = "HKU\\" + sid + "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  struct Caso {
    std::string local, nome;
    json valor;
  };
  // Each one strains a different point: a backslash before the closing quote, an expandable text,
  // a list, a value that imitates a key line, a lone LF, a name with quotes and a character that
  // takes two UTF-16 units, and an empty text that is nothing but its terminator.
  const std::vector<Caso> casos = {
      {hklmRun, "Aspas", {{"tipo", "texto"}, {"valor", "\"C:\\Sumiu\\a b.exe\" /x \"c\\\\d\" \\"}}},
      {hklmRun, "Exp", {{"tipo", "expandido"}, {"valor", "%ProgramFiles%\\Sumiu\\a.exe /s"}}},
      {hklmRun, "Lista", {{"tipo", "multitexto"}, {"valor", {"C:\\Sumiu\\a.exe", "b ç"}}}},
      {hklmRun, "Quebra", {{"tipo", "texto"}, {"valor", "a\r\n[HKEY_LOCAL_MACHINE\\X]\r\n\"y\"=\"z\""}}},
      {hklmRun, "ExpQuebra", {{"tipo", "expandido"}, {"valor", "%TEMP%\\a\nb.exe"}}},
      {hkuRun, "Neve ☃ \"x\"", {{"tipo", "texto"}, {"valor", "C:\\Sumiu\\☃😀.exe"}}},
      {hkuRun, "Vazio", {{"tipo", "expandido"}, {"valor", ""}}},
  };
  json d = computadorComRun(planoEquilibradoTexto);
  for (const auto& c : casos) d["registro"][c.local][c.nome] = c.valor;
  Maquina m(d);
  Dialogo dl;
  PastaTemp pasta;
  Ficha f;
  std::vector<int> todos;
  std::vector<std::pair<int, std::vector<uint8_t>>> antes;
  for (const auto& c : casos) {
    todos.push_back(static_cast<int>(f.Inicializacao.size()));
    f.Inicializacao.push_back(entrada(c.nome, "C:\\Sumiu\\a.exe", c.local, true));
    auto v = m.registro->ler(c.local, c.nome);
    ASSERT_TRUE(v) << c.nome;
    // Kept before the run, because the values are gone from the registry by the time the file is
    // compared.
    antes.push_back(noRegistro(*v));
  }
  dl.janela->marcacoes = {todos};
  auto r = otimizar(m.p, f, false, pasta.pasta());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Removidos.size(), casos.size()) << texto::juntar(r->FalhaDesligar, ", ");
  auto lidos = importar(pasta.dir / r->ArquivoRestaurar);
  ASSERT_EQ(lidos.size(), casos.size());
  // Can be compared position by position because the undo blocks follow the order in which the
  // entries were chosen.
  for (std::size_t i = 0; i < casos.size(); ++i) {
    SCOPED_TRACE(casos[i].nome);
    EXPECT_EQ(lidos[i].chave, chaveDoLocal(casos[i].local)->nomeCompleto);
    EXPECT_EQ(lidos[i].nome, casos[i].nome);
    EXPECT_EQ(lidos[i].tipo, antes[i].first);
    EXPECT_EQ(lidos[i].bytes, antes[i].second);
    EXPECT_FALSE(m.registro->ler(casos[i].local, casos[i].nome));
  }
  // Plain texts without control characters keep the quoted form.
  EXPECT_TRUE(texto::contem(r->Restaurar, "\"Aspas\"=\"\\\"C:\\\\Sumiu\\\\a b.exe\\\" /x \\\"c\\\\\\\\d\\\" \\\\\"\r\n"));
  // 25,00 is the percent sign and 50,00 the P of %ProgramFiles%. An expandable text is always
  // written this way, even without control characters.
  EXPECT_TRUE(texto::contem(r->Restaurar, "\"Exp\"=hex(2):25,00,50,00")) << r->Restaurar;
  EXPECT_TRUE(texto::contem(r->Restaurar, "\"Lista\"=hex(7):43,00,3a,00")) << r->Restaurar;
}

// An earlier run's undo file stays as it was; each run names its own.
TEST(Otimizar, DuasVisitasNoMesmoAtendimento) {
  // Declared outside the loop, so both runs share the folder, while each has a computer of its own
  // where both values still exist.
  PastaTemp pasta;
  std::vector<std::string> arquivos;
  std::string primeiro;
  for (const char* nome : {"Sumido", "Fica"}) {
    Maquina m(computadorComRun(planoEquilibradoTexto));
    Dialogo d;
    Ficha f;
    f.Inicializacao = {entrada(nome, "C:\\Sumiu\\sumiu.exe", hklmRun, true)};
    d.janela->marcacoes = {{0}};
    auto r = otimizar(m.p, f, false, pasta.pasta());
    ASSERT_TRUE(r);
    ASSERT_EQ(r->Removidos, (std::vector<std::string>{nome}));
    arquivos.push_back(r->ArquivoRestaurar);
    auto lidos = importar(pasta.dir / r->ArquivoRestaurar);
    ASSERT_EQ(lidos.size(), 1u);
    EXPECT_EQ(lidos[0].nome, nome);
    // The first file's bytes are kept so that the end of the test can show that the second run
    // left them alone.
    if (primeiro.empty()) primeiro = *lerArquivo(pasta.dir / r->ArquivoRestaurar);
  }
  // The second run found the plain name taken and went on to number 2.
  EXPECT_EQ(arquivos, (std::vector<std::string>{"restaurar-inicializacao.reg", "restaurar-inicializacao-2.reg"}));
  EXPECT_EQ(*lerArquivo(pasta.dir / "restaurar-inicializacao.reg"), primeiro);
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(pasta.dir)) n += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(n, 2u);   // no temporary file left behind
}

// Without its undo file nothing is deleted, simulating or not, and a red line says why.
TEST(Otimizar, SemCopiaParaDesfazerNadaEApagado) {
  PastaTemp raiz;
  std::ofstream(raiz.dir / "arquivo") << "x";   // a file where the folder should be
  // Three ways to be without a folder: one that cannot be created, no function to ask, and a
  // function that answers with an empty text.
  const std::vector<std::pair<const char*, PastaDoDesfazer>> casos = {
      {"pasta que não dá para criar", [t = textoDoCaminho(raiz.dir / "arquivo" / "atendimento")] { return t; }},
      {"sem pasta", {}},
      {"pasta vazia", [] { return std::string(); }},
  };
  for (const auto& [caso, pasta] : casos)
    for (bool simular : {false, true}) {
      SCOPED_TRACE(std::string(caso) + (simular ? ", simulando" : ""));
      Maquina m(computadorComRun(planoEquilibradoTexto));
      Dialogo d;
      Ficha f;
      f.Inicializacao = {entrada("Sumido", "C:\\Sumiu\\sumiu.exe", hklmRun, true),
                         entrada("Spotify", "C:\\s\\Spotify.exe", hklmRun)};
      // A healthy program is marked together with the broken one, to show that the missing undo
      // file stops just the deletion.
      d.janela->marcacoes = {{0, 1}};
      auto r = otimizar(m.p, f, simular, pasta);
      ASSERT_TRUE(r);   // the switched-off program still counts
      EXPECT_TRUE(r->Removidos.empty());
      // Named among the failures even though its value could be read and its undo text was ready.
      EXPECT_EQ(r->FalhaDesligar, (std::vector<std::string>{"Sumido"}));
      EXPECT_EQ(r->Desligados, (std::vector<std::string>{"Spotify"}));
      EXPECT_TRUE(r->Restaurar.empty());
      EXPECT_TRUE(r->ArquivoRestaurar.empty());
      // Looks for deletions only, because switching Spotify off does write to the registry when
      // not simulating.
      EXPECT_FALSE(apagouAlgo(m));
      EXPECT_TRUE(m.registro->ler(hklmRun, "Sumido"));
      ASSERT_EQ(f.Inicializacao.size(), 1u);
      EXPECT_EQ(f.Inicializacao[0].Nome, "Sumido");
      std::string vermelho;
      // Keeps the red text alone, so the same words in another colour would not pass.
      for (const auto& [t, cor] : d.janela->escritas)
        if (cor == corVermelho) vermelho += t;
      EXPECT_TRUE(texto::comeca(vermelho, "  As entradas mortas ficaram na inicialização: não consegui gravar a "
                                          "cópia para desfazer ("))
          << vermelho;
    }
  EXPECT_FALSE(fs::exists(raiz.dir / "arquivo" / "atendimento"));
}

// A simulation counts as removed only what the real run could remove.
TEST(Otimizar, SimulacaoPedeOAcessoDaRemocao) {
  const std::string hkuRun = "HKU\\" + sid + "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  struct Caso {
    bool admin, simular;
    std::string local;
    bool removido;
  };
  // In each pair the simulated and the real run expect the same outcome. HKLM refuses without
  // elevation, while the user's own key accepts.
  const Caso casos[] = {
      {false, true, hklmRun, false}, {false, false, hklmRun, false}, {true, true, hklmRun, true},
      {true, false, hklmRun, true},  {false, true, hkuRun, true},    {false, false, hkuRun, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.admin ? "admin, " : "sem admin, ") + (c.simular ? "simulando, " : "") + c.local);
    json d = computadorComRun(planoEquilibradoTexto);
    d["admin"] = c.admin;
    // The HKLM key already has a "Sumido", so the same entry name works for both locations.
    d["registro"][hkuRun]["Sumido"] = {{"tipo", "texto"}, {"valor", "C:\\Sumiu\\sumiu.exe"}};
    Maquina m(d);
    Dialogo dl;
    PastaTemp pasta;
    Ficha f;
    f.Inicializacao = {entrada("Sumido", "C:\\Sumiu\\sumiu.exe", c.local, true)};
    dl.janela->marcacoes = {{0}};
    auto r = otimizar(m.p, f, c.simular, pasta.pasta());
    // r is empty when nothing changed, so it is tested before its list is read.
    EXPECT_EQ(r && r->Removidos.size() == 1, c.removido);
    EXPECT_EQ(f.Inicializacao.empty(), c.removido);
    // A simulated removal counts in the result but leaves no deletion in the log.
    EXPECT_EQ(apagouAlgo(m), c.removido && !c.simular);
    if (!c.removido) {
      ASSERT_FALSE(r);
      EXPECT_TRUE(texto::contem(dl.janela->saida(), "  Não deu para desligar: Sumido")) << dl.janela->saida();
      EXPECT_TRUE(fs::is_empty(pasta.dir));   // no undo for what stays
    }
  }
}

// Two browser profiles share a friendly name; switching one off keeps the other listed.
TEST(Otimizar, MesmoNomeAmigavelOutraEntrada) {
  const std::string hkuRun = "HKU\\" + sid + "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  const std::string chrome = "Google Chrome (abre sozinho ao ligar)";
  for (bool simular : {false, true}) {
    Maquina m(computadorComRun(planoEquilibradoTexto));
    Dialogo d;
    Ficha f;
    f.Inicializacao = {entrada(chrome, "C:\\c\\chrome.exe --profile-directory=Default", hkuRun, false,
                               "GoogleChromeAutoLaunch_1A2B"),
                       entrada(chrome, "C:\\c\\chrome.exe --profile-directory=\"Profile 1\"", hkuRun, false,
                               "GoogleChromeAutoLaunch_3C4D")};
    // The second profile, chosen twice: it must be switched off and listed once.
    d.janela->marcacoes = {{1, 1}};
    // No folder is given, and none is needed, because neither entry is broken.
    auto r = otimizar(m.p, f, simular);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Desligados, (std::vector<std::string>{chrome}));
    ASSERT_EQ(f.Inicializacao.size(), 1u) << simular;
    // The profile that was not marked stays, although both have the same shown name and location;
    // the own name tells them apart.
    EXPECT_EQ(f.Inicializacao[0].NomeOriginal, "GoogleChromeAutoLaunch_1A2B");
    if (!simular) {
      const std::string k = "HKEY_USERS\\" + sid + "\\" + aprovado + "Run";
      // The flag was written under the own name of the chosen profile, and the other one got none.
      EXPECT_TRUE(m.registro->ler(k, "GoogleChromeAutoLaunch_3C4D"));
      EXPECT_FALSE(m.registro->ler(k, "GoogleChromeAutoLaunch_1A2B"));
    }
  }
}

namespace {

// powercfg as a computer answers it: the saver plan until /setactive, then
// the balanced plan only when the computer obeys.
class PowercfgRoteiro : public Programas {
 public:
  // obedece is set by the test before the run, and trocou remembers whether the plan has really
  // changed.
  bool obedece = true, trocou = false;
  SaidaPrograma rodar(std::chrono::milliseconds, const std::string& programa,
                      const std::vector<std::string>& args) override {
    SaidaPrograma s;
    s.codigo = 0;
    if (programa != "powercfg" || args.empty()) {
      // Any other program fails here, as one that is not installed would.
      s.erro = Erro("não existe");
      return s;
    }
    if (args[0] == "/setactive") {
      // The call succeeds either way. With obedece false the plan stays as it was, which only
      // reading it again can reveal.
      trocou = obedece;
    } else {
      s.saida = trocou ? planoEquilibradoTexto : planoEconomiaTexto;
    }
    return s;
  }
  Falha iniciar(const std::string&, const std::vector<std::string>&) override { return {}; }
};

}  // namespace

TEST(Otimizar, PlanoSoMudaQuandoLidoDeVolta) {
  for (bool obedece : {true, false}) {
    SCOPED_TRACE(obedece);
    Maquina m;
    auto powercfg = std::make_shared<PowercfgRoteiro>();
    powercfg->obedece = obedece;
    // Takes the place of the computer's own programs, whose answers could not change after
    // /setactive.
    m.p.programas = powercfg;
    Dialogo d;
    // An empty record has no startup entries and no Windows disk, so the plan is the one question
    // asked.
    Ficha f;
    d.janela->respostas = {"S"};
    auto r = otimizar(m.p, f, false);
    EXPECT_EQ(d.janela->perguntas.size(), 1u);
    // The green line must appear exactly when the plan read back is the new one, not whenever the
    // command succeeds.
    const bool avisou = texto::contem(d.janela->saida(), "  Plano de energia: Equilibrado.");
    EXPECT_EQ(avisou, obedece) << d.janela->saida();
    if (obedece) {
      ASSERT_TRUE(r);
      EXPECT_EQ(r->PlanoAntes, "Economia de energia");
      EXPECT_EQ(r->PlanoDepois, "Equilibrado");
    } else {
      EXPECT_FALSE(r);   // nothing changed
    }
  }
}
