#include "base/linha_comando.h"

std::string citarArgumento(std::string_view arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string_view::npos) return std::string(arg);
  std::string r = "\"";
  std::size_t barras = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++barras;
      continue;
    }
    // Backslashes only mean something right before a quote: there they are
    // doubled, and one more escapes the quote itself.
    if (c == '"') r.append(barras * 2 + 1, '\\');
    else r.append(barras, '\\');
    r.push_back(c);
    barras = 0;
  }
  r.append(barras * 2, '\\');  // they precede the closing quote
  r.push_back('"');
  return r;
}

std::string juntarArgumentos(const std::vector<std::string>& args) {
  std::string r;
  for (const auto& a : args) {
    if (!r.empty()) r.push_back(' ');
    r += citarArgumento(a);
  }
  return r;
}

// The rules CommandLineToArgvW applies after the program name: blanks and
// tabs split outside quotes; 2n backslashes before a quote give n and the
// quote toggles quoting; 2n+1 give n and a literal quote; inside a run of
// quotes every third one is literal.
std::vector<std::string> dividirLinhaDeComando(std::string_view linha) {
  std::vector<std::string> args;
  std::size_t i = 0;
  const std::size_t n = linha.size();
  auto branco = [](char c) { return c == ' ' || c == '\t'; };
  while (i < n && branco(linha[i])) ++i;
  if (i >= n) return args;

  std::string atual;
  int aspas = 0;          // 0 outside quotes, 1 inside
  std::size_t barras = 0;
  while (i < n) {
    char c = linha[i];
    if (branco(c) && aspas == 0) {
      args.push_back(std::move(atual));
      atual.clear();
      while (i < n && branco(linha[i])) ++i;
      barras = 0;
      if (i >= n) return args;
    } else if (c == '\\') {
      atual.push_back(c);
      ++barras;
      ++i;
    } else if (c == '"') {
      atual.resize(atual.size() - barras / 2);
      if (barras % 2 == 0) {
        ++aspas;
      } else {
        atual.back() = '"';
      }
      barras = 0;
      ++i;
      while (i < n && linha[i] == '"') {
        if (++aspas == 3) {
          atual.push_back('"');
          aspas = 0;
        }
        ++i;
      }
      if (aspas == 2) aspas = 0;
    } else {
      atual.push_back(c);
      barras = 0;
      ++i;
    }
  }
  args.push_back(std::move(atual));
  return args;
}
