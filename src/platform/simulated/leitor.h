// The one strict reader of a simulated computer's file: parsing the text, and
// the checks every section makes on its values. A wrong value is an error
// whose text names its place ("discos → item 2 → sat: ..."); the file's name
// is put in front by whoever reports it (`danificado`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/erro.h"

namespace simulado {

// Why a text is not JSON: the parser's own words and how far it read.
struct DefeitoJSON {
  std::string descricao;
  std::size_t byte = 0;   // bytes read, the failing one included
  bool sintaxe = true;    // false for a value it cannot hold (a number too large)
};

std::expected<nlohmann::ordered_json, DefeitoJSON> analisarJSON(std::string_view texto);

// "o computador simulado NOME está danificado: " and what is wrong.
std::unexpected<Erro> danificado(const std::string& nome, const std::string& oQue);

// The top object of a text, for a facility made from a text of its own
// rather than from a loaded computer; `nome` names the file in the errors.
Resultado<nlohmann::ordered_json> objetoDoTopo(std::string_view texto, const std::string& nome);

// A deeper place: "onde → parte".
std::string em(const std::string& onde, const std::string& parte);

// How the messages call a value's type: "um texto", "uma lista"...
std::string tipoDe(const nlohmann::ordered_json& v);

// A member that is absent or null is missing.
const nlohmann::ordered_json* campo(const nlohmann::ordered_json& objeto, std::string_view nome);

// The checks of one section. The loader's and PawnIO's sections say what
// they found after what they expected ("esperava um objeto, achei uma
// lista"); the hardware, counters and cleanup sections only what they
// expected.
class Leitor {
 public:
  enum class Achado { diz, cala };
  explicit Leitor(Achado a = Achado::diz) : achado_(a) {}

  // "onde: esperava o que", with what `v` is when the section says it.
  std::unexpected<Erro> esperava(const std::string& onde, std::string_view oQue, const nlohmann::ordered_json& v) const;

  Falha objeto(const nlohmann::ordered_json& v, const std::string& onde) const;
  Falha lista(const nlohmann::ordered_json& v, const std::string& onde) const;
  Resultado<std::string> texto(const nlohmann::ordered_json& v, const std::string& onde) const;
  Resultado<bool> booleano(const nlohmann::ordered_json& v, const std::string& onde) const;
  // A whole number from `minimo` to `maximo`.
  Resultado<int64_t> inteiro(const nlohmann::ordered_json& v, const std::string& onde, int64_t minimo,
                             int64_t maximo) const;
  // A whole number of zero or more, up to the largest 64-bit one.
  Resultado<uint64_t> natural(const nlohmann::ordered_json& v, const std::string& onde) const;
  // Bytes written as hexadecimal digits, blanks and line breaks between them ignored.
  Resultado<std::vector<uint8_t>> bytesHex(std::string_view s, const std::string& onde) const;
  // A text holding hexadecimal bytes.
  Resultado<std::vector<uint8_t>> textoHex(const nlohmann::ordered_json& v, const std::string& onde) const;

 private:
  Achado achado_;
};

}  // namespace simulado
