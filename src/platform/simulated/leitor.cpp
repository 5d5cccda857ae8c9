/*
 * Parses a simulated computer's JSON text and checks the values in it, turning a mismatch into an
 * error text instead of an exception. A text goes first through analisarJSON, which measures its
 * nesting, parses it and, on failure, parses it again for the reason. Readers of a section then
 * fetch members with campo and hand them to a Leitor together with the place they came from. The
 * Leitor's own errors carry that place but no file name, which danificado puts in front. A Leitor
 * holds only its choice of wording, so a constant one can serve many calls.
 */
#include "platform/simulated/leitor.h"

#include <limits>

#include "base/formato.h"
#include "base/json.h"

namespace simulado {

namespace {

using json = nlohmann::ordered_json;

// Takes every value and keeps only the parser's complaint, so a damaged
// text is told without the parser throwing.
class SoODefeito final : public nlohmann::json_sax<json> {
 public:
  DefeitoJSON defeito;

  // Returning true tells the parser to go on; only parse_error stops it.
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  // A text such as "{]" gives error 101, a syntax defect; 1e999 is well formed but overflows a
  // double, so it comes as error 406 and leaves `sintaxe` false.
  bool parse_error(std::size_t posicao, const std::string&, const nlohmann::detail::exception& e) override {
    defeito.descricao = e.what();
    defeito.byte = posicao;
    // The parser's syntax errors are numbered 101 to 199.
    defeito.sintaxe = e.id > 100 && e.id < 200;
    return false;
  }
};

}  // namespace

std::expected<json, DefeitoJSON> analisarJSON(std::string_view texto) {
  // Nesting is measured before the parser sees the text, so this refusal has no parser position:
  // byte stays 0 and `sintaxe` is false.
  if (jsonProfundidade(texto, jsonProfundidadeMaxima) > jsonProfundidadeMaxima)
    return std::unexpected(DefeitoJSON{formatar("níveis demais, mais de %d", jsonProfundidadeMaxima), 0, false});
  // With exceptions off, a bad text comes back as a discarded value that says nothing of the
  // cause. The second pass below finds it, and only failed texts pay for it.
  json r = json::parse(texto.begin(), texto.end(), nullptr, false);
  if (!r.is_discarded()) return r;
  SoODefeito s;
  json::sax_parse(texto.begin(), texto.end(), &s);
  return std::unexpected(std::move(s.defeito));
}

std::unexpected<Erro> danificado(const std::string& nome, const std::string& oQue) {
  return falha(formatar("o computador simulado %s está danificado: %s", nome, oQue));
}

Resultado<json> objetoDoTopo(std::string_view texto, const std::string& nome) {
  auto raiz = analisarJSON(texto);
  if (!raiz) return danificado(nome, formatar("não é JSON válido (%s)", raiz.error().descricao));
  if (!raiz->is_object()) return danificado(nome, "esperava um objeto JSON no topo");
  return std::move(*raiz);
}

std::string em(const std::string& onde, const std::string& parte) { return onde + " → " + parte; }

std::string tipoDe(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "verdadeiro/falso";
    case json::value_t::string: return "um texto";
    case json::value_t::array: return "uma lista";
    case json::value_t::object: return "um objeto";
    case json::value_t::number_float: return "um número fracionário";
    // Signed and unsigned integers both end here; fractions are named apart so that "esperava um
    // número inteiro" still makes sense when 2.5 was found.
    default: return "um número";
  }
}

// The pointer leads into `objeto`, so it holds only while that object lives and gains or loses no
// members.
const json* campo(const json& objeto, std::string_view nome) {
  auto it = objeto.find(nome);
  if (it == objeto.end() || it->is_null()) return nullptr;
  return &*it;
}

std::unexpected<Erro> Leitor::esperava(const std::string& onde, std::string_view oQue, const json& v) const {
  if (achado_ == Achado::cala) return falha(formatar("%s: esperava %s", onde, oQue));
  return falha(formatar("%s: esperava %s, achei %s", onde, oQue, tipoDe(v)));
}

Falha Leitor::objeto(const json& v, const std::string& onde) const {
  if (!v.is_object()) return esperava(onde, "um objeto", v);
  return {};
}

Falha Leitor::lista(const json& v, const std::string& onde) const {
  if (!v.is_array()) return esperava(onde, "uma lista", v);
  return {};
}

Resultado<std::string> Leitor::texto(const json& v, const std::string& onde) const {
  if (!v.is_string()) return esperava(onde, "um texto", v);
  return v.get<std::string>();
}

Resultado<bool> Leitor::booleano(const json& v, const std::string& onde) const {
  if (!v.is_boolean()) return esperava(onde, "verdadeiro/falso", v);
  return v.get<bool>();
}

Resultado<int64_t> Leitor::inteiro(const json& v, const std::string& onde, int64_t minimo, int64_t maximo) const {
  int64_t n = 0;
  // is_number_integer is also true for unsigned values, so this test must come first:
  // 9223372036854775808 is refused here instead of turning negative in the cast. A value written
  // 2.0 is a float and is refused too.
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return falha(onde + ": número grande demais");
    n = static_cast<int64_t>(u);
  } else if (v.is_number_integer()) {
    n = v.get<int64_t>();
  } else {
    return esperava(onde, "um número inteiro", v);
  }
  if (n < minimo || n > maximo) return falha(formatar("%s: %d está fora da faixa de %d a %d", onde, n, minimo, maximo));
  return n;
}

Resultado<uint64_t> Leitor::natural(const json& v, const std::string& onde) const {
  if (v.is_number_unsigned()) return v.get<uint64_t>();
  // Parsed non-negative numbers are already unsigned; a signed one gets here from "-0" or from
  // JSON built in code.
  if (v.is_number_integer() && v.get<int64_t>() >= 0) return static_cast<uint64_t>(v.get<int64_t>());
  if (v.is_number_integer()) return falha(onde + ": o número não pode ser negativo");
  return esperava(onde, "um número inteiro", v);
}

Resultado<std::vector<uint8_t>> Leitor::bytesHex(std::string_view s, const std::string& onde) const {
  std::vector<uint8_t> r;
  // The high digit waiting for its pair, or -1 for none. "4 D5a" gives 4D and 5A, since blanks may
  // even split a pair; "4D5" ends with 5 waiting and is an error; an empty text gives no bytes.
  int alto = -1;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c == ' ' || c == '\n' || c == '\t' || c == '\r') continue;
    else return falha(formatar("%s: '%c' não é um dígito hexadecimal", onde, c));
    if (alto < 0) {
      alto = d;
    } else {
      r.push_back(static_cast<uint8_t>(alto * 16 + d));
      alto = -1;
    }
  }
  if (alto >= 0) return falha(onde + ": número ímpar de dígitos hexadecimais");
  return r;
}

Resultado<std::vector<uint8_t>> Leitor::textoHex(const json& v, const std::string& onde) const {
  auto t = texto(v, onde);
  if (!t) return std::unexpected(t.error());
  return bytesHex(*t, onde);
}

}  // namespace simulado
