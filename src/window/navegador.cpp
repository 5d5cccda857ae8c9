#include "window/navegador.h"

#include <cstdlib>
#include <system_error>

#include "base/arquivos.h"
#include "base/texto.h"

namespace {

constexpr const char* appPaths = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

std::string semAspas(std::string s) {
  s = texto::aparar(s);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

// A Windows folder from the environment and a path below it.
std::string abaixo(const std::string& pasta, const char* resto) {
  if (pasta.empty()) return "";
  std::string r = pasta;
  if (r.back() != '\\' && r.back() != '/') r += '\\';
  return r + resto;
}

bool arquivoExiste(const std::string& p) {
  std::error_code ec;
  return fs::is_regular_file(caminho(p), ec);
}

}  // namespace

std::string navegadorApp(const FontesNavegador& f) {
  auto existe = [&](const std::string& p) { return !p.empty() && f.existe && f.existe(p); };
  if (f.registro) {
    for (const char* exe : {"msedge.exe", "chrome.exe"}) {
      for (const char* raiz : {"HKEY_LOCAL_MACHINE\\", "HKEY_CURRENT_USER\\"}) {
        auto v = f.registro->ler(std::string(raiz) + appPaths + exe, "");
        if (!v || (v->tipo != "texto" && v->tipo != "expandido")) continue;
        std::string p = semAspas(v->texto);
        if (existe(p)) return p;
      }
    }
  }
  auto var = [&](const char* nome) {
    if (!f.variavel) return std::string();
    return f.variavel(nome).value_or("");
  };
  const std::string x86 = var("ProgramFiles(x86)"), pf = var("ProgramFiles"), local = var("LOCALAPPDATA");
  const std::string pastas[] = {
      abaixo(x86, "Microsoft\\Edge\\Application\\msedge.exe"),
      abaixo(pf, "Microsoft\\Edge\\Application\\msedge.exe"),
      abaixo(pf, "Google\\Chrome\\Application\\chrome.exe"),
      abaixo(x86, "Google\\Chrome\\Application\\chrome.exe"),
      abaixo(local, "Google\\Chrome\\Application\\chrome.exe"),
  };
  for (const auto& p : pastas) {
    std::string s = semAspas(p);
    if (existe(s)) return s;
  }
  return "";
}

std::string navegadorNoPath(std::string_view path, const std::function<bool(const std::string&)>& executavel) {
  auto pastas = texto::dividir(path, ":");
  for (const char* nome : {"chromium", "chromium-browser", "google-chrome"}) {
    for (const auto& d : pastas) {
      if (d.empty()) continue;  // never the current folder
      std::string p = d + "/" + nome;
      if (executavel(p)) return p;
    }
  }
  return "";
}

std::string navegadorApp(const Plataforma& p) {
  if (aceitaMaquinaSimulada()) {
    const char* path = std::getenv("PATH");
    return navegadorNoPath(path ? path : "", [](const std::string& c) {
      std::error_code ec;
      auto st = fs::status(caminho(c), ec);
      return !ec && fs::is_regular_file(st) &&
             (st.permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) !=
                 fs::perms::none;
    });
  }
  FontesNavegador f;
  f.registro = p.registro.get();
  auto sis = p.sistema;
  f.variavel = [sis](const std::string& n) -> std::optional<std::string> {
    if (!sis) return std::nullopt;
    return sis->variavel(n);
  };
  f.existe = arquivoExiste;
  return navegadorApp(f);
}

std::vector<std::string> argumentosJanelaApp(const std::string& endereco, const std::string& pastaTemporaria) {
  return {
      "--app=" + endereco,
      "--user-data-dir=" + juntarCaminho(pastaTemporaria, "ZelkRaraduzida-janela"),
      "--window-size=1180,860",
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-features=Translate,msEdgeSidebarV2,msHubApps",
      "--lang=pt-BR",
  };
}

Falha abrirJanelaApp(Programas& programas, const std::string& navegador, const std::string& endereco,
                     const std::string& pastaTemporaria) {
  return programas.iniciar(navegador, argumentosJanelaApp(endereco, pastaTemporaria));
}
