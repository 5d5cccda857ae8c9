// Small text rules of the simulated computer: Windows paths, program names,
// registry key names and the relative dates of the sample files.
#include <chrono>
#include <cstdio>

#include "platform/simulated/modelo.h"

namespace simulado {

std::optional<CaminhoWindows> analisarCaminho(std::string_view s) {
  // The long-path prefix names the same file.
  if (s.substr(0, 4) == "\\\\?\\" || s.substr(0, 4) == "//?/") s.remove_prefix(4);
  if (s.size() < 2 || s[1] != ':') return std::nullopt;
  char l = s[0];
  if (l >= 'a' && l <= 'z') l = static_cast<char>(l - 'a' + 'A');
  if (l < 'A' || l > 'Z') return std::nullopt;
  CaminhoWindows c;
  c.letra = l;
  // Names Windows refuses: a colon would name another drive (and on a
  // Windows host would leave the sandbox), control characters no file has.
  for (std::size_t i = 2; i < s.size(); ++i)
    if (s[i] == ':' || static_cast<unsigned char>(s[i]) < 0x20) return std::nullopt;
  std::string parte;
  auto fechar = [&] {
    if (parte == "..") {
      // As on Windows, going up from the root stays at the root.
      if (!c.partes.empty()) c.partes.pop_back();
    } else if (!parte.empty() && parte != ".") {
      c.partes.push_back(parte);
    }
    parte.clear();
  };
  for (std::size_t i = 2; i < s.size(); ++i) {
    if (s[i] == '\\' || s[i] == '/') fechar();
    else parte.push_back(s[i]);
  }
  fechar();
  return c;
}

std::string nomeDoPrograma(std::string_view programa) {
  auto p = programa.find_last_of("\\/");
  if (p != std::string_view::npos) programa.remove_prefix(p + 1);
  std::string r = minusculasASCII(programa);
  if (r.size() > 4 && r.substr(r.size() - 4) == ".exe") r.resize(r.size() - 4);
  return r;
}

std::string expandirDatas(std::string_view s) {
  if (s.find("{{hoje") == std::string_view::npos) return std::string(s);
  using namespace std::chrono;
  const auto hoje = floor<days>(system_clock::now());
  std::string r;
  std::size_t i = 0;
  while (i < s.size()) {
    auto a = s.find("{{hoje", i);
    if (a == std::string_view::npos) break;
    r.append(s.substr(i, a - i));
    auto f = s.find("}}", a);
    if (f == std::string_view::npos) {
      i = a;
      break;
    }
    std::string_view dentro = s.substr(a + 6, f - a - 6);   // "", "-3", "-3:cim"
    bool cim = false;
    if (dentro.size() >= 4 && dentro.substr(dentro.size() - 4) == ":cim") {
      cim = true;
      dentro.remove_suffix(4);
    }
    long dias = 0;
    bool ok = true;
    if (!dentro.empty()) {
      ok = dentro[0] == '-' && dentro.size() > 1 && dentro.size() <= 6;
      for (std::size_t k = 1; ok && k < dentro.size(); ++k) {
        if (dentro[k] < '0' || dentro[k] > '9') ok = false;
        else dias = dias * 10 + (dentro[k] - '0');
      }
    }
    if (!ok) {
      // Not one of ours: leave it as written.
      r.append(s.substr(a, f + 2 - a));
    } else {
      year_month_day d{hoje - days(dias)};
      char buf[16];
      std::snprintf(buf, sizeof buf, cim ? "%04d%02u%02u" : "%04d-%02u-%02u", static_cast<int>(d.year()),
                    static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
      r += buf;
    }
    i = f + 2;
  }
  r.append(s.substr(i));
  return r;
}

std::string normalizarChave(std::string_view chave) {
  while (!chave.empty() && (chave.back() == '\\' || chave.back() == '/')) chave.remove_suffix(1);
  auto p = chave.find('\\');
  std::string raiz = minusculasASCII(chave.substr(0, p));
  std::string_view resto = p == std::string_view::npos ? std::string_view() : chave.substr(p);
  static const std::pair<const char*, const char*> raizes[] = {
      {"hklm", "HKEY_LOCAL_MACHINE"},       {"hkey_local_machine", "HKEY_LOCAL_MACHINE"},
      {"hkcu", "HKEY_CURRENT_USER"},        {"hkey_current_user", "HKEY_CURRENT_USER"},
      {"hku", "HKEY_USERS"},                {"hkey_users", "HKEY_USERS"},
      {"hkcr", "HKEY_CLASSES_ROOT"},        {"hkey_classes_root", "HKEY_CLASSES_ROOT"},
      {"hkcc", "HKEY_CURRENT_CONFIG"},      {"hkey_current_config", "HKEY_CURRENT_CONFIG"},
  };
  for (const auto& [curto, longo] : raizes)
    if (raiz == curto) return std::string(longo) + std::string(resto);
  return std::string(chave);
}

}  // namespace simulado
