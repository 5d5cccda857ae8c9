/*
 * Cleans the names, models, serial numbers and dates that firmware and WMI supply, and tells
 * placeholders from real values. Most checks compare a lower-case copy with fixed word lists,
 * while the value returned keeps its own letter case or comes from the maker table. nomeFabricante
 * builds on limpar and modeloGenerico, and the leitura functions blank out control characters
 * before cleaning or trimming. Unusable text gives an empty string or a zero time.
 */
#include "record/normalizar.h"

#include <array>
#include <utility>

#include "base/texto.h"

namespace {

// The callers pass lower-cased text, so the parts must be written in lower case too.
bool contemAlgum(std::string_view s, std::initializer_list<std::string_view> partes) {
  for (auto p : partes)
    if (texto::contem(s, p)) return true;
  return false;
}

// Tried in this order: "asustek" before "asus", "hp " only as a word.
constexpr std::array<std::pair<std::string_view, std::string_view>, 26> fabricantes{{
    {"hewlett", "HP"},
    {"hp ", "HP"},
    {"dell", "Dell"},
    {"lenovo", "Lenovo"},
    {"asustek", "ASUS"},
    {"asus", "ASUS"},
    {"acer", "Acer"},
    {"samsung", "Samsung"},
    {"micro-star", "MSI"},
    {"gigabyte", "Gigabyte"},
    {"asrock", "ASRock"},
    {"positivo", "Positivo"},
    {"pcware", "PCWare"},
    {"multilaser", "Multilaser"},
    {"vaio", "VAIO"},
    {"sony", "Sony"},
    {"toshiba", "Toshiba"},
    {"avell", "Avell"},
    {"microsoft", "Microsoft"},
    {"apple", "Apple"},
    {"compaq", "Compaq"},
    {"itautec", "Itautec"},
    {"lg electronics", "LG"},
    {"intel corporation", "Intel"},
    {"biostar", "Biostar"},
    {"huawei", "Huawei"},
}};

// Company endings, cut in this order, each at most once.
constexpr std::array<std::string_view, 12> finaisDeEmpresa{
    ", Ltd.", " Co.", " Ltd.", " Inc.", " Inc", " Corporation", " Corp.",
    " Technology", " Computer", " International", " Ltda.", " Ltda",
};

}  // namespace

std::string limpar(std::string_view s) {
  std::string t(s);
  // Marks go before the words are split, so blanks left around a removed mark collapse into one.
  for (std::string_view marca : {"(R)", "(TM)", "(tm)", "(r)"}) t = texto::trocarTodos(std::move(t), marca, "");
  return texto::juntar(texto::campos(t), " ");
}

std::string nomeFabricante(std::string_view s) {
  std::string t = limpar(s);
  std::string l = texto::minusculas(t);
  // limpar leaves no blank at the end, so a bare "HP" cannot match the key "hp " and needs its own
  // test.
  if (l == "hp") return "HP";
  for (const auto& [chave, nome] : fabricantes) {
    // A key counts at the start of the text or after a blank, so "Grupo Multilaser" gives
    // "Multilaser".
    if (texto::comeca(l, chave) || texto::contem(l, " " + std::string(chave))) return std::string(nome);
  }
  // Asked only after the table, so a text holding both a known maker and a placeholder word still
  // gives the maker.
  if (modeloGenerico(t)) return "";
  for (auto fim : finaisDeEmpresa) {
    // "Shenzhen Xunlong Technology Co., Ltd." loses ", Ltd.", then " Co.", then " Technology".
    // Each cut exposes the next ending, so the order of the list matters.
    if (texto::termina(t, fim)) t.resize(t.size() - fim.size());
  }
  return texto::aparar(t);
}

bool modeloGenerico(std::string_view s) {
  std::string l = texto::minusculas(texto::aparar(s));
  if (l.empty()) return true;
  return contemAlgum(l, {"to be filled", "system product name", "system manufacturer", "default string",
                         "not applicable", "type1productconfigid", "o.e.m", "oem"});
}

std::string serieValida(std::string_view s) {
  std::string t = texto::aparar(s);
  if (contemAlgum(texto::minusculas(t), {"default string", "to be filled", "system serial", "none", "0123456789",
                                         "not specified", "n/a", "oem"}))
    return "";
  // Catches an empty text as well as fillers such as "0000-0000"; one other character, as in
  // "1000-0000", is enough to keep the serial.
  if (t.find_first_not_of("0 .-") == std::string::npos) return "";
  return t;
}

bool memoriaSoldada(std::string_view tipo, int formato, std::string_view soquete) {
  // The type is compared in its own letter case: "LPDDR4" matches, "lpddr4" does not.
  if (texto::comeca(tipo, "LPDDR")) return true;
  switch (formato) {
    case 6: case 9: case 14: case 21: case 22: case 23:  // Proprietary, TSOP, SMD, BGA, FPBGA, LGA
      return true;
    default:
      break;
  }
  return contemAlgum(texto::minusculas(soquete), {"onboard", "on board", "soldered", "bga"});
}

Tempo dataCIM(std::string_view s) {
  if (s.size() <= 13) return {};
  std::string_view d = s.substr(0, 14);
  for (char c : d)
    if (c < '0' || c > '9') return {};
  // Relies on the digit check above: each character is known to be 0 to 9, and four digits at most
  // cannot overflow an int.
  auto n = [&](std::size_t ini, std::size_t tam) {
    int v = 0;
    for (char c : d.substr(ini, tam)) v = v * 10 + (c - '0');
    return v;
  };
  CamposData c;
  c.ano = n(0, 4);
  c.mes = n(4, 2);
  c.dia = n(6, 2);
  c.hora = n(8, 2);
  c.minuto = n(10, 2);
  c.segundo = n(12, 2);
  // Digits that form no real date, such as 30 February or hour 24, give no value here and end as
  // the zero time.
  return Tempo::local(c).value_or(Tempo{});
}

namespace leitura {

std::string semControle(std::string_view s) {
  std::string r(s);
  // The size is read again on each pass because a two-byte replacement shortens r by one; the
  // index then rests on the new blank and moves on to the following character.
  for (std::size_t i = 0; i < r.size(); ++i) {
    // Where char is signed, bytes from 0x80 up would be negative, count as below 0x20 and blank
    // out accented letters.
    unsigned char c = static_cast<unsigned char>(r[i]);
    if (c < 0x20 || c == 0x7F) {
      r[i] = ' ';
    } else if (c == 0xC2 && i + 1 < r.size() && static_cast<unsigned char>(r[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(r[i + 1]) <= 0x9F) {
      // U+0080 to U+009F, two bytes in UTF-8: one blank in their place.
      r.replace(i, 2, " ");
    }
  }
  return r;
}

// Blanking comes first so that limpar can merge the new blanks with their neighbours.
std::string limpo(std::string_view s) { return limpar(semControle(s)); }

std::string aparado(std::string_view s) { return texto::aparar(semControle(s)); }

}  // namespace leitura
