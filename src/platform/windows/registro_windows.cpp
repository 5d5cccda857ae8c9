#include "platform/windows/registro_windows.h"

#include <cstring>

#include "base/formato.h"
#include "base/texto.h"
#include "platform/windows/comum_windows.h"

namespace {

// A key handle closed on destruction.
class Chave {
 public:
  Chave() = default;
  Chave(const Chave&) = delete;
  Chave& operator=(const Chave&) = delete;
  ~Chave() {
    if (h_) RegCloseKey(h_);
  }
  HKEY* endereco() { return &h_; }
  HKEY get() const { return h_; }

 private:
  HKEY h_ = nullptr;
};

struct Caminho {
  HKEY raiz = nullptr;
  std::wstring sub;
};

// "HKLM\SOFTWARE\x" or "HKEY_LOCAL_MACHINE\SOFTWARE\x"; nothing for another root.
std::optional<Caminho> analisar(std::string_view chave) {
  while (!chave.empty() && chave.back() == '\\') chave.remove_suffix(1);
  auto p = chave.find('\\');
  std::string raiz = texto::minusculas(chave.substr(0, p));
  static const std::pair<const char*, HKEY> raizes[] = {
      {"hklm", HKEY_LOCAL_MACHINE},  {"hkey_local_machine", HKEY_LOCAL_MACHINE},
      {"hkcu", HKEY_CURRENT_USER},   {"hkey_current_user", HKEY_CURRENT_USER},
      {"hku", HKEY_USERS},           {"hkey_users", HKEY_USERS},
      {"hkcr", HKEY_CLASSES_ROOT},   {"hkey_classes_root", HKEY_CLASSES_ROOT},
      {"hkcc", HKEY_CURRENT_CONFIG}, {"hkey_current_config", HKEY_CURRENT_CONFIG},
  };
  for (const auto& [nome, h] : raizes) {
    if (raiz != nome) continue;
    Caminho c;
    c.raiz = h;
    if (p != std::string_view::npos) c.sub = win::largo(chave.substr(p + 1));
    return c;
  }
  return std::nullopt;
}

REGSAM visao(VisaoRegistro v) { return v == VisaoRegistro::v32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY; }

Erro erroDoRegistro(LSTATUS codigo) {
  return Erro(win::causa(static_cast<DWORD>(codigo)), static_cast<long>(codigo));
}

Erro chaveDesconhecida(std::string_view chave) {
  return Erro(formatar("chave do registro desconhecida: %s", chave), ERROR_INVALID_PARAMETER);
}

// Text of REG_SZ data: up to the first null; an odd last byte is dropped.
std::string textoDe(const BYTE* dados, DWORD n) {
  auto w = reinterpret_cast<const wchar_t*>(dados);
  std::size_t k = n / sizeof(wchar_t), fim = 0;
  while (fim < k && w[fim] != L'\0') ++fim;
  return win::estreito(w, fim);
}

std::vector<std::string> textosDe(const BYTE* dados, DWORD n) {
  auto w = reinterpret_cast<const wchar_t*>(dados);
  std::size_t k = n / sizeof(wchar_t), i = 0;
  std::vector<std::string> r;
  while (i < k) {
    std::size_t fim = i;
    while (fim < k && w[fim] != L'\0') ++fim;
    if (fim == i) break;   // the empty text ends the list
    r.push_back(win::estreito(w + i, fim - i));
    i = fim + 1;
  }
  return r;
}

uint64_t numeroLE(const BYTE* dados, DWORD n, DWORD largura) {
  uint64_t v = 0;
  for (DWORD i = 0; i < largura && i < n; ++i) v |= static_cast<uint64_t>(dados[i]) << (8 * i);
  return v;
}

ValorRegistro valorDe(DWORD tipo, const BYTE* dados, DWORD n) {
  ValorRegistro r;
  switch (tipo) {
    case REG_SZ:
      r.tipo = "texto";
      r.texto = textoDe(dados, n);
      break;
    case REG_EXPAND_SZ:
      r.tipo = "expandido";
      r.texto = textoDe(dados, n);
      break;
    case REG_MULTI_SZ:
      r.tipo = "multitexto";
      r.textos = textosDe(dados, n);
      break;
    case REG_DWORD:
      r.tipo = "dword";
      r.numero = numeroLE(dados, n, 4);
      break;
    case REG_DWORD_BIG_ENDIAN:
      r.tipo = "dword";
      for (DWORD i = 0; i < 4 && i < n; ++i) r.numero = (r.numero << 8) | dados[i];
      break;
    case REG_QWORD:
      r.tipo = "qword";
      r.numero = numeroLE(dados, n, 8);
      break;
    default:
      // REG_BINARY, and the rarer kinds (REG_NONE, resource lists...) as their bytes.
      r.tipo = "binario";
      r.bytes.assign(dados, dados + n);
      break;
  }
  return r;
}

std::vector<BYTE> dadosTexto(const std::string& s) {
  std::wstring w = win::largo(s);
  std::vector<BYTE> b((w.size() + 1) * sizeof(wchar_t), 0);
  std::memcpy(b.data(), w.data(), w.size() * sizeof(wchar_t));
  return b;
}

class RegistroWindows final : public Registro {
 public:
  bool existe(std::string_view chave, VisaoRegistro v) override {
    Chave h;
    return abrir(chave, KEY_READ, v, h) == ERROR_SUCCESS;
  }

  std::optional<ValorRegistro> ler(std::string_view chave, std::string_view nome, VisaoRegistro v) override {
    Chave h;
    if (abrir(chave, KEY_QUERY_VALUE, v, h) != ERROR_SUCCESS) return std::nullopt;
    std::wstring n = win::largo(nome);
    std::vector<BYTE> buf(512);
    // The value may grow between calls; a few tries are enough.
    for (int tentativa = 0; tentativa < 4; ++tentativa) {
      DWORD tipo = 0, tam = static_cast<DWORD>(buf.size());
      LSTATUS s = RegQueryValueExW(h.get(), n.c_str(), nullptr, &tipo, buf.data(), &tam);
      if (s == ERROR_SUCCESS) return valorDe(tipo, buf.data(), tam);
      if (s != ERROR_MORE_DATA) return std::nullopt;
      buf.resize(static_cast<std::size_t>(tam) + 2);
    }
    return std::nullopt;
  }

  std::vector<std::pair<std::string, ValorRegistro>> valores(std::string_view chave, VisaoRegistro v) override {
    std::vector<std::pair<std::string, ValorRegistro>> r;
    Chave h;
    if (abrir(chave, KEY_QUERY_VALUE, v, h) != ERROR_SUCCESS) return r;
    DWORD maxNome = 0, maxDados = 0;
    if (RegQueryInfoKeyW(h.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxNome, &maxDados,
                         nullptr, nullptr) != ERROR_SUCCESS)
      return r;
    std::vector<wchar_t> nome(static_cast<std::size_t>(maxNome) + 2);
    std::vector<BYTE> dados(static_cast<std::size_t>(maxDados) + 2);
    int tentativas = 0;
    for (DWORD i = 0;;) {
      DWORD tn = static_cast<DWORD>(nome.size()), td = static_cast<DWORD>(dados.size()), tipo = 0;
      LSTATUS s = RegEnumValueW(h.get(), i, nome.data(), &tn, nullptr, &tipo, dados.data(), &td);
      if (s == ERROR_NO_MORE_ITEMS) break;
      if (s == ERROR_MORE_DATA && ++tentativas < 4) {
        // A value changed while we listed: grow and read the same one again.
        nome.resize(nome.size() * 2 + 256);
        dados.resize(std::max<std::size_t>(dados.size() * 2, td + 2));
        continue;
      }
      tentativas = 0;
      ++i;
      if (s != ERROR_SUCCESS) continue;
      r.emplace_back(win::estreito(nome.data(), tn), valorDe(tipo, dados.data(), td));
    }
    return r;
  }

  std::vector<std::string> subchaves(std::string_view chave, VisaoRegistro v) override {
    std::vector<std::string> r;
    Chave h;
    if (abrir(chave, KEY_ENUMERATE_SUB_KEYS, v, h) != ERROR_SUCCESS) return r;
    for (DWORD i = 0;; ++i) {
      wchar_t nome[256];   // key names have at most 255 characters
      DWORD tn = 256;
      LSTATUS s = RegEnumKeyExW(h.get(), i, nome, &tn, nullptr, nullptr, nullptr, nullptr);
      if (s == ERROR_NO_MORE_ITEMS) break;
      if (s == ERROR_SUCCESS) r.push_back(win::estreito(nome, tn));
    }
    return r;
  }

  Falha abrirParaAlterar(std::string_view chave, VisaoRegistro v) override {
    Chave h;
    LSTATUS s = abrir(chave, KEY_QUERY_VALUE | KEY_SET_VALUE, v, h);
    if (s == ERROR_BAD_PATHNAME) return std::unexpected(chaveDesconhecida(chave));
    if (s != ERROR_SUCCESS) return std::unexpected(erroDoRegistro(s));
    return {};
  }

  Falha gravar(std::string_view chave, std::string_view nome, const ValorRegistro& valor, VisaoRegistro v) override {
    DWORD tipo = 0;
    std::vector<BYTE> dados;
    if (valor.tipo == "texto" || valor.tipo == "expandido") {
      tipo = valor.tipo == "texto" ? REG_SZ : REG_EXPAND_SZ;
      dados = dadosTexto(valor.texto);
    } else if (valor.tipo == "multitexto") {
      tipo = REG_MULTI_SZ;
      for (const auto& t : valor.textos) {
        if (t.empty()) return falha("um valor multitexto do registro não aceita texto vazio", ERROR_INVALID_PARAMETER);
        auto b = dadosTexto(t);
        dados.insert(dados.end(), b.begin(), b.end());
      }
      dados.insert(dados.end(), sizeof(wchar_t), 0);
    } else if (valor.tipo == "dword") {
      if (valor.numero > 0xFFFFFFFFull)
        return falha("valor dword do registro acima de 32 bits", ERROR_INVALID_PARAMETER);
      tipo = REG_DWORD;
      for (int i = 0; i < 4; ++i) dados.push_back(static_cast<BYTE>(valor.numero >> (8 * i)));
    } else if (valor.tipo == "qword") {
      tipo = REG_QWORD;
      for (int i = 0; i < 8; ++i) dados.push_back(static_cast<BYTE>(valor.numero >> (8 * i)));
    } else if (valor.tipo == "binario") {
      tipo = REG_BINARY;
      dados = valor.bytes;
    } else {
      return falha(formatar("tipo de valor do registro desconhecido: %s", valor.tipo), ERROR_INVALID_PARAMETER);
    }
    auto c = analisar(chave);
    if (!c) return std::unexpected(chaveDesconhecida(chave));
    Chave h;
    LSTATUS s = RegCreateKeyExW(c->raiz, c->sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE | visao(v),
                                nullptr, h.endereco(), nullptr);
    if (s != ERROR_SUCCESS) return std::unexpected(erroDoRegistro(s));
    std::wstring n = win::largo(nome);
    s = RegSetValueExW(h.get(), n.c_str(), 0, tipo, dados.empty() ? nullptr : dados.data(),
                       static_cast<DWORD>(dados.size()));
    if (s != ERROR_SUCCESS) return std::unexpected(erroDoRegistro(s));
    return {};
  }

  Falha apagarValor(std::string_view chave, std::string_view nome, VisaoRegistro v) override {
    Chave h;
    LSTATUS s = abrir(chave, KEY_SET_VALUE, v, h);
    if (s == ERROR_BAD_PATHNAME) return std::unexpected(chaveDesconhecida(chave));
    if (s != ERROR_SUCCESS) return std::unexpected(erroDoRegistro(s));
    std::wstring n = win::largo(nome);
    s = RegDeleteValueW(h.get(), n.c_str());
    if (s != ERROR_SUCCESS) return std::unexpected(erroDoRegistro(s));
    return {};
  }

  Falha apagarChave(std::string_view chave, VisaoRegistro v) override {
    auto c = analisar(chave);
    // A root is never deleted.
    if (!c || c->sub.empty()) return std::unexpected(chaveDesconhecida(chave));
    LSTATUS s = RegDeleteKeyExW(c->raiz, c->sub.c_str(), visao(v), 0);
    if (s != ERROR_SUCCESS) return std::unexpected(erroDoRegistro(s));
    return {};
  }

 private:
  // ERROR_BAD_PATHNAME for a name with an unknown root.
  LSTATUS abrir(std::string_view chave, REGSAM acesso, VisaoRegistro v, Chave& h) {
    auto c = analisar(chave);
    if (!c) return ERROR_BAD_PATHNAME;
    return RegOpenKeyExW(c->raiz, c->sub.c_str(), 0, acesso | visao(v), h.endereco());
  }
};

}  // namespace

namespace win {

std::shared_ptr<Registro> novoRegistro() { return std::make_shared<RegistroWindows>(); }

}  // namespace win
