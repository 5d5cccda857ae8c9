#include "base/texto.h"

#include <algorithm>

namespace texto {
namespace {

// Decodes one code point at s[i]; advances i. Invalid bytes give U+FFFD.
char32_t decodificar(std::string_view s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    ++i;
    return b;
  }
  int n = 0;
  char32_t c = 0;
  if ((b & 0xE0) == 0xC0) {
    n = 1;
    c = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    n = 2;
    c = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    n = 3;
    c = b & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  if (i + n >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= n; ++k) {
    auto cb = static_cast<unsigned char>(s[i + k]);
    if ((cb & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (cb & 0x3F);
  }
  // Overlong forms and surrogates are invalid.
  static const char32_t minimo[] = {0, 0x80, 0x800, 0x10000};
  if (c < minimo[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += n + 1;
  return c;
}

void codificar(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::u32string paraUTF32(std::string_view s) {
  std::u32string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) r.push_back(decodificar(s, i));
  return r;
}

std::string deUTF32(std::u32string_view s) {
  std::string r;
  r.reserve(s.size());
  for (char32_t c : s) codificar(c, r);
  return r;
}

// Latin-1 Supplement letters change case by 0x20, except × and ÷.
char32_t paraMinuscula(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  return c;
}
char32_t paraMaiuscula(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  return c;
}

}  // namespace

std::u16string paraUTF16(std::string_view s) {
  std::u16string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    char32_t c = decodificar(s, i);
    if (c >= 0x10000) {
      c -= 0x10000;
      r.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      r.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      r.push_back(static_cast<char16_t>(c));
    }
  }
  return r;
}

std::string deUTF16(std::u16string_view s) {
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
        ++i;
      } else {
        c = 0xFFFD;
      }
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    codificar(c, r);
  }
  return r;
}

std::size_t caracteres(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    decodificar(s, i);
    ++n;
  }
  return n;
}

std::string primeiros(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < n && i < s.size(); ++k) decodificar(s, i);
  return std::string(s.substr(0, i));
}

std::vector<std::string> letras(std::string_view s) {
  std::vector<std::string> r;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t ini = i;
    decodificar(s, i);
    r.emplace_back(s.substr(ini, i - ini));
  }
  return r;
}

bool ehEspaco(char32_t c) {
  switch (c) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
    case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string aparar(std::string_view s) {
  auto u = paraUTF32(s);
  std::size_t a = 0, b = u.size();
  while (a < b && ehEspaco(u[a])) ++a;
  while (b > a && ehEspaco(u[b - 1])) --b;
  if (a == 0 && b == u.size()) return std::string(s);
  return deUTF32(std::u32string_view(u).substr(a, b - a));
}

std::string apararDireita(std::string_view s) {
  auto u = paraUTF32(s);
  std::size_t b = u.size();
  while (b > 0 && ehEspaco(u[b - 1])) --b;
  if (b == u.size()) return std::string(s);
  return deUTF32(std::u32string_view(u).substr(0, b));
}

std::string minusculas(std::string_view s) {
  auto u = paraUTF32(s);
  for (auto& c : u) c = paraMinuscula(c);
  return deUTF32(u);
}

std::string maiusculas(std::string_view s) {
  auto u = paraUTF32(s);
  for (auto& c : u) c = paraMaiuscula(c);
  return deUTF32(u);
}

std::string minusculasASCII(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

std::string maiusculasASCII(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

bool igualSemCaixa(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool comecaSemCaixa(std::string_view s, std::string_view prefixo) {
  return s.size() >= prefixo.size() && igualSemCaixa(s.substr(0, prefixo.size()), prefixo);
}

bool comeca(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool termina(std::string_view s, std::string_view f) {
  return s.size() >= f.size() && s.substr(s.size() - f.size()) == f;
}
bool contem(std::string_view s, std::string_view p) { return s.find(p) != std::string_view::npos; }

std::vector<std::string> dividir(std::string_view s, std::string_view sep) {
  std::vector<std::string> r;
  if (sep.empty()) {
    r.emplace_back(s);
    return r;
  }
  std::size_t ini = 0;
  for (;;) {
    auto p = s.find(sep, ini);
    if (p == std::string_view::npos) {
      r.emplace_back(s.substr(ini));
      return r;
    }
    r.emplace_back(s.substr(ini, p - ini));
    ini = p + sep.size();
  }
}

std::vector<std::string> campos(std::string_view s) {
  std::vector<std::string> r;
  std::string atual;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t ini = i;
    char32_t c = decodificar(s, i);
    if (ehEspaco(c)) {
      if (!atual.empty()) r.push_back(std::move(atual));
      atual.clear();
    } else {
      atual.append(s.substr(ini, i - ini));
    }
  }
  if (!atual.empty()) r.push_back(std::move(atual));
  return r;
}

std::string juntar(const std::vector<std::string>& partes, std::string_view sep) {
  std::string r;
  for (std::size_t i = 0; i < partes.size(); ++i) {
    if (i) r.append(sep);
    r.append(partes[i]);
  }
  return r;
}

std::string trocarTodos(std::string s, std::string_view de, std::string_view para) {
  if (de.empty()) return s;
  std::size_t p = 0;
  while ((p = s.find(de, p)) != std::string::npos) {
    s.replace(p, de.size(), para);
    p += para.size();
  }
  return s;
}

std::string alinharEsquerda(std::string_view s, std::size_t largura) {
  std::string r(s);
  auto n = caracteres(s);
  if (n < largura) r.append(largura - n, ' ');
  return r;
}

std::string alinharDireita(std::string_view s, std::size_t largura) {
  auto n = caracteres(s);
  std::string r;
  if (n < largura) r.append(largura - n, ' ');
  r.append(s);
  return r;
}

// A URL query value: unreserved characters kept, blanks as "+", the rest %XX.
std::string codificarConsulta(std::string_view s) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string r;
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      r += static_cast<char>(c);
    } else if (c == ' ') {
      r += '+';
    } else {
      r += '%';
      r += hex[c >> 4];
      r += hex[c & 15];
    }
  }
  return r;
}

}  // namespace texto
