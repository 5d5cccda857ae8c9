#include "base/json.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/formato.h"
#include "base/texto.h"

using nlohmann::ordered_json;

namespace {

bool soEspacos(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

}  // namespace

std::string jsonTexto(const ordered_json& valor, int indent) {
  std::string bruto = valor.dump(indent < 0 ? -1 : indent, ' ', false, ordered_json::error_handler_t::replace);
  // These three only appear inside strings in dumped JSON, so a plain pass is
  // enough; it keeps the text safe to place inside an HTML page.
  std::string s;
  s.reserve(bruto.size() + bruto.size() / 16);
  for (char c : bruto) {
    switch (c) {
      case '<': s += "\\u003c"; break;
      case '>': s += "\\u003e"; break;
      case '&': s += "\\u0026"; break;
      default: s += c;
    }
  }
  return s;
}

int jsonProfundidade(std::string_view s, int limite) {
  int atual = 0, maior = 0;
  bool emTexto = false, escape = false;
  for (char c : s) {
    if (emTexto) {
      if (escape) escape = false;
      else if (c == '\\') escape = true;
      else if (c == '"') emTexto = false;
      continue;
    }
    if (c == '"') {
      emTexto = true;
    } else if (c == '[' || c == '{') {
      if (++atual > maior) maior = atual;
      if (maior > limite) return maior;
    } else if (c == ']' || c == '}') {
      if (atual > 0) --atual;
    }
  }
  return maior;
}


Resultado<ordered_json> jsonLer(std::string_view texto) {
  std::string_view semBOM = texto;
  if (semBOM.starts_with("\xEF\xBB\xBF")) semBOM.remove_prefix(3);
  if (soEspacos(semBOM)) return falha("texto vazio, sem JSON");
  if (jsonProfundidade(texto, jsonProfundidadeMaxima) > jsonProfundidadeMaxima)
    return falha(formatar("JSON com níveis demais (mais de %d)", jsonProfundidadeMaxima));
  try {
    return ordered_json::parse(texto.begin(), texto.end());
  } catch (const ordered_json::parse_error& e) {
    // e.byte counts the bytes read, the failing one included.
    std::size_t pos = e.byte == 0 ? 0 : e.byte - 1;
    if (pos >= texto.size()) return falha("JSON incompleto: o texto acaba no meio");
    std::size_t linha = 1, inicioLinha = 0;
    for (std::size_t i = 0; i < pos; ++i)
      if (texto[i] == '\n') {
        ++linha;
        inicioLinha = i + 1;
      }
    std::size_t coluna = texto::caracteres(texto.substr(inicioLinha, pos - inicioLinha)) + 1;
    return falha(formatar("JSON inválido na linha %d, coluna %d", linha, coluna));
  } catch (const ordered_json::exception&) {
    return falha("JSON inválido");
  }
}

void to_json(ordered_json& j, const Tempo& t) { j = t.rfc3339(); }

ordered_json jsonNuloSeVazio(ordered_json lista) {
  if (lista.empty()) return nullptr;
  return lista;
}

ordered_json jsonTextos(const std::vector<std::string>& textos) {
  if (textos.empty()) return nullptr;
  ordered_json a = ordered_json::array();
  for (const auto& t : textos) a.push_back(t);
  return a;
}

const ordered_json* jsonMembro(const ordered_json& objeto, std::string_view chave) {
  if (!objeto.is_object()) return nullptr;
  auto it = objeto.find(chave);
  if (it == objeto.end()) return nullptr;
  return &*it;
}

bool jsonValor(const ordered_json& v, std::string& destino) {
  if (!v.is_string()) return false;
  destino = v.get_ref<const std::string&>();
  return true;
}

bool jsonValor(const ordered_json& v, int64_t& destino) {
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    destino = static_cast<int64_t>(u);
    return true;
  }
  if (v.is_number_integer()) {
    destino = v.get<int64_t>();
    return true;
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    // 2^63 itself does not fit; -2^63 does.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
      return false;
    destino = static_cast<int64_t>(d);
    return true;
  }
  return false;
}

bool jsonValor(const ordered_json& v, double& destino) {
  if (!v.is_number()) return false;
  double d = v.get<double>();
  if (!std::isfinite(d)) return false;
  destino = d;
  return true;
}

bool jsonValor(const ordered_json& v, bool& destino) {
  if (!v.is_boolean()) return false;
  destino = v.get<bool>();
  return true;
}

bool jsonValor(const ordered_json& v, Tempo& destino) {
  if (!v.is_string()) return false;
  auto t = Tempo::deRFC3339(v.get_ref<const std::string&>());
  if (!t) return false;
  destino = *t;
  return true;
}

namespace {

template <typename T>
bool campoSimples(const ordered_json& objeto, std::string_view chave, T& destino) {
  const ordered_json* v = jsonMembro(objeto, chave);
  return v && jsonValor(*v, destino);
}

template <typename T>
bool campoLista(const ordered_json& objeto, std::string_view chave, std::vector<T>& destino) {
  const ordered_json* v = jsonMembro(objeto, chave);
  if (!v) return false;
  if (v->is_null()) {
    destino.clear();
    return true;
  }
  if (!v->is_array()) return false;
  std::vector<T> lidos;
  lidos.reserve(v->size());
  for (const auto& e : *v) {
    T x{};
    if (jsonValor(e, x)) lidos.push_back(std::move(x));
  }
  destino = std::move(lidos);
  return true;
}

template <typename K, typename V, typename LerChave>
bool campoMapa(const ordered_json& objeto, std::string_view chave, std::map<K, V>& destino, LerChave lerChave) {
  const ordered_json* v = jsonMembro(objeto, chave);
  if (!v) return false;
  if (v->is_null()) {
    destino.clear();
    return true;
  }
  if (!v->is_object()) return false;
  std::map<K, V> lidos;
  for (auto it = v->begin(); it != v->end(); ++it) {
    K k{};
    V x{};
    if (lerChave(it.key(), k) && jsonValor(it.value(), x)) lidos[k] = x;
  }
  destino = std::move(lidos);
  return true;
}

}  // namespace

bool jsonCampo(const ordered_json& o, std::string_view c, std::string& d) { return campoSimples(o, c, d); }
bool jsonCampo(const ordered_json& o, std::string_view c, int64_t& d) { return campoSimples(o, c, d); }
bool jsonCampo(const ordered_json& o, std::string_view c, double& d) { return campoSimples(o, c, d); }
bool jsonCampo(const ordered_json& o, std::string_view c, bool& d) { return campoSimples(o, c, d); }
bool jsonCampo(const ordered_json& o, std::string_view c, Tempo& d) { return campoSimples(o, c, d); }
bool jsonCampo(const ordered_json& o, std::string_view c, std::vector<std::string>& d) { return campoLista(o, c, d); }
bool jsonCampo(const ordered_json& o, std::string_view c, std::vector<double>& d) { return campoLista(o, c, d); }

bool jsonCampo(const ordered_json& o, std::string_view c, std::map<int64_t, int64_t>& d) {
  return campoMapa(o, c, d, [](const std::string& k, int64_t& n) {
    auto [fim, ec] = std::from_chars(k.data(), k.data() + k.size(), n);
    return ec == std::errc() && fim == k.data() + k.size() && !k.empty();
  });
}

bool jsonCampo(const ordered_json& o, std::string_view c, std::map<std::string, double>& d) {
  return campoMapa(o, c, d, [](const std::string& k, std::string& s) {
    s = k;
    return true;
  });
}

void jsonCadaItem(const ordered_json& objeto, std::string_view chave,
                  const std::function<void(const ordered_json&)>& cada) {
  const ordered_json* v = jsonMembro(objeto, chave);
  if (!v || !v->is_array()) return;
  for (const auto& e : *v) cada(e);
}
