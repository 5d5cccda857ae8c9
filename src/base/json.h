// JSON helpers for the program's own files (the data file, loja.json,
// base-modelos.json, the stress marker). Those files are read back by later
// runs and by earlier versions, so they share one form:
//   - times are RFC 3339 texts (the zero time is 0001-01-01T00:00:00Z);
//   - empty lists and absent sub-records are null;
//   - "<", ">" and "&" inside texts are written \u003c, \u003e, \u0026.
// Readers are lenient: null and [] are both an empty list, unknown keys are
// ignored, and a missing key or a value of the wrong type leaves the field as
// it was (its initial value), so a damaged file never stops a run.
//
// Only the forward declarations of nlohmann are seen here; a .cpp that builds
// or walks values includes <nlohmann/json.hpp> itself.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/erro.h"
#include "base/tempo.h"

// Deepest nesting jsonLer accepts; the program's files stay far below it.
inline constexpr int jsonProfundidadeMaxima = 512;

// Deepest nesting of a JSON text, counting only brackets outside strings;
// stops counting as soon as `limite` is passed. The parser recurses once per
// level, so a text too deep must be refused before it is parsed.
int jsonProfundidade(std::string_view texto, int limite);

// The value as text in the files' form. indent < 0 gives one line; otherwise
// that many blanks per level. Bytes that are not UTF-8 become U+FFFD.
std::string jsonTexto(const nlohmann::ordered_json& valor, int indent);

// Parses a whole text (a leading UTF-8 byte-order mark is allowed). Malformed,
// empty or too deeply nested input gives an error with a Portuguese message
// saying where the problem is.
Resultado<nlohmann::ordered_json> jsonLer(std::string_view texto);

// Times are written as RFC 3339 texts: `valor["Inicio"] = tempo;` works.
void to_json(nlohmann::ordered_json& j, const Tempo& t);

// null for an empty list, else the list itself.
nlohmann::ordered_json jsonNuloSeVazio(nlohmann::ordered_json lista);
// A list of texts, null when empty.
nlohmann::ordered_json jsonTextos(const std::vector<std::string>& textos);

// The member `chave` of an object; nullptr when `objeto` is not an object or
// has no such member.
const nlohmann::ordered_json* jsonMembro(const nlohmann::ordered_json& objeto, std::string_view chave);

// Lenient field readers. Each sets `destino` and returns true only when the
// member exists with a usable value; otherwise `destino` is untouched.
//   text: a JSON string;
//   integer: a whole number that fits in 64 bits (12.0 counts, 12.5 does not);
//   real: any finite number;
//   boolean: true or false;
//   time: an RFC 3339 string;
//   list: an array, its elements of the wrong type skipped; null gives an empty list;
//   map: an object, members of the wrong type (or, for number keys, with a key
//        that is not a decimal integer) skipped; null gives an empty map.
bool jsonCampo(const nlohmann::ordered_json& objeto, std::string_view chave, std::string& destino);
bool jsonCampo(const nlohmann::ordered_json& objeto, std::string_view chave, int64_t& destino);
bool jsonCampo(const nlohmann::ordered_json& objeto, std::string_view chave, double& destino);
bool jsonCampo(const nlohmann::ordered_json& objeto, std::string_view chave, bool& destino);
bool jsonCampo(const nlohmann::ordered_json& objeto, std::string_view chave, Tempo& destino);
bool jsonCampo(const nlohmann::ordered_json& objeto, std::string_view chave, std::vector<std::string>& destino);
bool jsonCampo(const nlohmann::ordered_json& objeto, std::string_view chave, std::vector<double>& destino);
bool jsonCampo(const nlohmann::ordered_json& objeto, std::string_view chave, std::map<int64_t, int64_t>& destino);
bool jsonCampo(const nlohmann::ordered_json& objeto, std::string_view chave, std::map<std::string, double>& destino);

// The same readers on a bare value rather than an object's member.
bool jsonValor(const nlohmann::ordered_json& valor, std::string& destino);
bool jsonValor(const nlohmann::ordered_json& valor, int64_t& destino);
bool jsonValor(const nlohmann::ordered_json& valor, double& destino);
bool jsonValor(const nlohmann::ordered_json& valor, bool& destino);
bool jsonValor(const nlohmann::ordered_json& valor, Tempo& destino);

// Calls `cada` for every element of the list under `chave`; nothing when the
// member is missing, null or not a list. For lists of records.
void jsonCadaItem(const nlohmann::ordered_json& objeto, std::string_view chave,
                  const std::function<void(const nlohmann::ordered_json&)>& cada);
