#include "window/navegador.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "base/arquivos.h"

namespace {

// Default values of keys, by full key name; nothing else is used.
class RegistroDeTeste final : public Registro {
 public:
  std::map<std::string, ValorRegistro> padroes;
  std::vector<std::string> lidos;
  bool existe(std::string_view, VisaoRegistro) override { return false; }
  std::optional<ValorRegistro> ler(std::string_view chave, std::string_view nome, VisaoRegistro) override {
    lidos.push_back(std::string(chave) + "|" + std::string(nome));
    auto it = padroes.find(std::string(chave));
    if (it == padroes.end() || !nome.empty()) return std::nullopt;
    return it->second;
  }
  std::vector<std::pair<std::string, ValorRegistro>> valores(std::string_view, VisaoRegistro) override { return {}; }
  std::vector<std::string> subchaves(std::string_view, VisaoRegistro) override { return {}; }
  Falha gravar(std::string_view, std::string_view, const ValorRegistro&, VisaoRegistro) override {
    return falha("somente leitura");
  }
  Falha apagarValor(std::string_view, std::string_view, VisaoRegistro) override { return falha("somente leitura"); }
  Falha apagarChave(std::string_view, VisaoRegistro) override { return falha("somente leitura"); }
};

ValorRegistro texto(std::string s) {
  ValorRegistro v;
  v.tipo = "texto";
  v.texto = std::move(s);
  return v;
}

const std::string edgeHKLM = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe";
const std::string edgeHKCU = "HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe";
const std::string chromeHKLM =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\chrome.exe";
const std::string chromeHKCU = "HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\chrome.exe";

}  // namespace

TEST(NavegadorApp, CandidatosNaOrdem) {
  const std::map<std::string, std::string> ambiente = {
      {"ProgramFiles(x86)", "C:\\Program Files (x86)"},
      {"ProgramFiles", "C:\\Program Files\\"},
      {"LOCALAPPDATA", "C:\\Users\\ana\\AppData\\Local"},
  };
  const std::string edge86 = "C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe";
  const std::string edge64 = "C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe";
  const std::string chrome64 = "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe";
  const std::string chrome86 = "C:\\Program Files (x86)\\Google\\Chrome\\Application\\chrome.exe";
  const std::string chromeLocal = "C:\\Users\\ana\\AppData\\Local\\Google\\Chrome\\Application\\chrome.exe";

  struct Caso {
    std::string nome;
    std::map<std::string, std::string> registro;  // key -> default value
    std::set<std::string> arquivos;
    std::string esperado;
  };
  std::vector<Caso> casos = {
      {"nada", {}, {}, ""},
      {"Edge da máquina com aspas", {{edgeHKLM, "\"D:\\Edge\\msedge.exe\""}, {chromeHKLM, "D:\\c.exe"}},
       {"D:\\Edge\\msedge.exe", "D:\\c.exe", edge86},
       "D:\\Edge\\msedge.exe"},
      {"Edge do usuário quando o da máquina não existe",
       {{edgeHKLM, "D:\\sumiu.exe"}, {edgeHKCU, "E:\\u\\msedge.exe"}}, {"E:\\u\\msedge.exe", edge86}, "E:\\u\\msedge.exe"},
      {"Chrome pelo registro antes das pastas", {{chromeHKCU, "F:\\chrome.exe"}}, {"F:\\chrome.exe", edge86},
       "F:\\chrome.exe"},
      {"Edge x86", {}, {edge86, edge64, chrome64}, edge86},
      {"Edge 64", {}, {edge64, chrome64, chrome86}, edge64},
      {"Chrome 64 antes do x86", {}, {chrome86, chrome64}, chrome64},
      {"Chrome x86", {}, {chrome86, chromeLocal}, chrome86},
      {"Chrome do usuário", {}, {chromeLocal}, chromeLocal},
  };
  for (const auto& c : casos) {
    RegistroDeTeste reg;
    for (const auto& [k, v] : c.registro) reg.padroes[k] = texto(v);
    FontesNavegador f;
    f.registro = &reg;
    f.variavel = [&](const std::string& n) -> std::optional<std::string> {
      auto it = ambiente.find(n);
      if (it == ambiente.end()) return std::nullopt;
      return it->second;
    };
    f.existe = [&](const std::string& p) { return c.arquivos.count(p) > 0; };
    EXPECT_EQ(navegadorApp(f), c.esperado) << c.nome;
    if (c.nome == "nada") {
      EXPECT_EQ(reg.lidos,
                (std::vector<std::string>{edgeHKLM + "|", edgeHKCU + "|", chromeHKLM + "|", chromeHKCU + "|"}));
    }
  }

  // Without a registry or an environment, only what can be checked counts.
  FontesNavegador vazio;
  vazio.existe = [](const std::string&) { return true; };
  EXPECT_EQ(navegadorApp(vazio), "");
}

TEST(NavegadorApp, ChromiumNoPathDoHost) {
  std::set<std::string> exec = {"/opt/b/chromium-browser", "/usr/bin/google-chrome", "/opt/a/chromium"};
  auto e = [&](const std::string& p) { return exec.count(p) > 0; };
  EXPECT_EQ(navegadorNoPath("/usr/bin:/opt/b:/opt/a", e), "/opt/a/chromium");
  exec.erase("/opt/a/chromium");
  EXPECT_EQ(navegadorNoPath("/usr/bin:/opt/b:/opt/a", e), "/opt/b/chromium-browser");
  exec.erase("/opt/b/chromium-browser");
  EXPECT_EQ(navegadorNoPath("/usr/bin:/opt/b:/opt/a", e), "/usr/bin/google-chrome");
  EXPECT_EQ(navegadorNoPath("", e), "");
  // An empty PATH entry would be the current folder: never searched.
  std::set<std::string> aqui = {"/chromium", "chromium", "./chromium"};
  EXPECT_EQ(navegadorNoPath("::", [&](const std::string& p) { return aqui.count(p) > 0; }), "");
}

namespace {

class ProgramasDeTeste final : public Programas {
 public:
  std::string programa;
  std::vector<std::string> argumentos;
  bool falhar = false;
  SaidaPrograma rodar(std::chrono::milliseconds, const std::string&, const std::vector<std::string>&) override {
    return {};
  }
  Falha iniciar(const std::string& p, const std::vector<std::string>& a) override {
    programa = p;
    argumentos = a;
    if (falhar) return falha("não achei");
    return {};
  }
};

}  // namespace

TEST(NavegadorApp, AbrirJanelaAppComOsArgumentosCertos) {
  ProgramasDeTeste p;
  const std::string end = "http://127.0.0.1:5000/0123456789abcdef01234567/";
  EXPECT_TRUE(abrirJanelaApp(p, "C:\\Edge\\msedge.exe", end, "T"));
  EXPECT_EQ(p.programa, "C:\\Edge\\msedge.exe");
  EXPECT_EQ(p.argumentos, (std::vector<std::string>{
                              "--app=" + end,
                              "--user-data-dir=" + juntarCaminho("T", "ZelkRaraduzida-janela"),
                              "--window-size=1180,860",
                              "--no-first-run",
                              "--no-default-browser-check",
                              "--disable-features=Translate,msEdgeSidebarV2,msHubApps",
                              "--lang=pt-BR",
                          }));
  p.falhar = true;
  auto e = abrirJanelaApp(p, "x", end, "T");
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().mensagem, "não achei");
}
