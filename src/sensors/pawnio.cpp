#include "sensors/pawnio.h"

#include <algorithm>
#include <fstream>

#include "base/arquivos.h"
#include "base/formato.h"
#include "base/texto.h"
#include "platform/arquivo_teste.h"
#include "sensors/pawnio_chamada.h"

namespace {

std::string versaoNaVisao(Registro& r, VisaoRegistro v) {
  auto valor = r.ler(chaveDesinstalarPawnIO, "DisplayVersion", v);
  if (!valor || (valor->tipo != "texto" && valor->tipo != "expandido")) return {};
  return texto::aparar(valor->texto);
}

// A fresh folder of our own in the temporary folder: created here, never
// one that already existed.
Resultado<fs::path> pastaNova(Sistema& s) {
  fs::path base = caminho(s.pastaTemporaria());
  for (int tentativa = 0; tentativa < 8; ++tentativa) {
    unsigned char aleatorio[8];
    if (!preencherAleatorio(aleatorio, sizeof aleatorio)) break;
    std::string nome = prefixoPastaInstalador;
    for (unsigned char c : aleatorio) nome += formatar("%02x", static_cast<unsigned>(c));
    fs::path p = base / caminho(nome);
    std::error_code ec;
    if (fs::create_directory(p, ec)) return p;
    if (ec && ec != std::errc::file_exists) return falha(formatar("não consegui criar a pasta %s: %s",
                                                                  textoDoCaminho(p), ec.message()),
                                                         ec.value());
  }
  return falha("não consegui criar uma pasta nova para o instalador do PawnIO");
}

// Removes the installer's folder however the run ends.
struct PastaTemporaria {
  fs::path p;
  ~PastaTemporaria() {
    std::error_code ec;
    fs::remove_all(p, ec);
  }
};

Falha gravarArquivo(const fs::path& p, std::string_view conteudo) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  if (!f) return falha(formatar("não consegui criar %s", textoDoCaminho(p)));
  f.write(conteudo.data(), static_cast<std::streamsize>(conteudo.size()));
  f.flush();
  if (!f) return falha(formatar("não consegui gravar %s", textoDoCaminho(p)));
  return {};
}

bool ehNomeOEM(std::string_view nome) {
  std::string n = texto::minusculas(nome);
  if (n.size() < 8 || !texto::comeca(n, "oem") || !texto::termina(n, ".inf")) return false;
  return n.find_first_of("\\/:*?\"<>|") == std::string::npos;
}

std::string pastaDoWindows(Sistema& s) {
  if (std::string w = s.pastaDoWindows(); w.size() > 1) return w;
  for (const char* v : {"SystemRoot", "windir"})
    if (auto x = s.variavel(v); x && x->size() > 1) return *x;
  return "C:\\Windows";
}

}  // namespace

FacilidadesPawnIO facilidadesPawnIO(const Plataforma& p) {
  return {p.registro, p.sistema, p.pawnio, pawnioEmbutido()};
}

std::string pawnioVersao(const FacilidadesPawnIO& f) {
  if (!f.registro) return {};
  if (auto v = versaoNaVisao(*f.registro, VisaoRegistro::v64); !v.empty()) return v;
  return versaoNaVisao(*f.registro, VisaoRegistro::v32);
}

void marcaInstalamos(const FacilidadesPawnIO& f, bool instalamos) {
  if (!f.registro) return;
  if (instalamos) {
    ValorRegistro um;
    um.tipo = "dword";
    um.numero = 1;
    (void)f.registro->gravar(chaveDoPrograma, valorMarcaPawnIO, um, VisaoRegistro::v64);
    return;
  }
  (void)f.registro->apagarValor(chaveDoPrograma, valorMarcaPawnIO, VisaoRegistro::v64);
  (void)f.registro->apagarChave(chaveDoPrograma, VisaoRegistro::v64);
  // Once more, in case the first deletion did not take.
  if (f.registro->existe(chaveDoPrograma, VisaoRegistro::v64))
    (void)f.registro->apagarChave(chaveDoPrograma, VisaoRegistro::v64);
}

bool fomosNosQueInstalamos(const FacilidadesPawnIO& f) {
  if (!f.registro || !f.registro->existe(chaveDoPrograma, VisaoRegistro::v64)) return false;
  auto v = f.registro->ler(chaveDoPrograma, valorMarcaPawnIO, VisaoRegistro::v64);
  return v && (v->tipo == "dword" || v->tipo == "qword") && v->numero == 1;
}

Falha rodarInstalador(const FacilidadesPawnIO& f, const std::vector<std::string>& argumentos) {
  if (f.dados.instalador.empty()) return falha(erroSemInstalador);
  if (!f.sistema || !f.pawnio) return falha(erroSemDriver);
  auto pasta = pastaNova(*f.sistema);
  if (!pasta) return std::unexpected(pasta.error());
  PastaTemporaria apagar{*pasta};

  fs::path arquivo = *pasta / caminho(nomeInstaladorPawnIO);
  if (auto g = gravarArquivo(arquivo, f.dados.instalador); !g) return g;
  std::string local = textoDoCaminho(arquivo);
  // From here until it has run nobody can change the file; and what runs is
  // checked to be what the program carries.
  auto preso = f.pawnio->prender(local);
  if (!preso) return std::unexpected(preso.error());
  auto lido = (*preso)->conteudo(f.dados.instalador.size() + 1);
  if (!lido || *lido != f.dados.instalador)
    return falha(formatar("o instalador do PawnIO foi mudado em %s antes de rodar", local));
  auto r = f.pawnio->rodarInstalador(limiteInstaladorPawnIO, local, argumentos);
  preso->reset();
  if (r.erro) return std::unexpected(*r.erro);
  return {};
}

Resultado<std::unique_ptr<DispositivoPawnIO>> abrirPawnIO(const FacilidadesPawnIO& f) {
  if (!f.pawnio) return falha(erroSemDriver);
  return f.pawnio->abrir();
}

Resultado<std::unique_ptr<Modulo>> carregarModulo(const FacilidadesPawnIO& f, TipoModulo tipo,
                                                  std::span<const uint8_t> bytes) {
  auto d = abrirPawnIO(f);
  if (!d) return std::unexpected(d.error());
  if (auto c = (*d)->carregar(bytes, tipo); !c) {
    (*d)->fechar();
    return falha(formatar(erroModuloRecusado, c.error()), c.error().codigoSistema);
  }
  return std::unique_ptr<Modulo>(std::make_unique<ModuloPawnIO>(std::move(*d)));
}

CarregadorModulo carregadorPawnIO(FacilidadesPawnIO f) {
  return [f = std::move(f)](TipoModulo tipo) -> Resultado<std::unique_ptr<Modulo>> {
    std::string_view m = f.dados.modulo(tipo);
    if (m.empty()) return falha(erroSemModulo);
    return carregarModulo(f, tipo, std::span(reinterpret_cast<const uint8_t*>(m.data()), m.size()));
  };
}

bool infMencionaPawnIO(std::string_view bytes) {
  std::string t;
  t.reserve(bytes.size());
  for (char c : bytes)
    if (c != '\0') t.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  return t.find("pawnio.sys") != std::string::npos;
}

std::vector<std::string> infsDoPawnIO(const FacilidadesPawnIO& f) {
  std::vector<std::string> r;
  if (!f.sistema || !f.pawnio) return r;
  auto pasta = f.pawnio->caminhoLocal(pastaDoWindows(*f.sistema) + "\\INF");
  if (!pasta) return r;
  std::error_code ec;
  fs::directory_iterator it(caminho(*pasta), ec), fim;
  for (; !ec && it != fim; it.increment(ec)) {
    std::string nome = textoDoCaminho(it->path().filename());
    if (!ehNomeOEM(nome)) continue;
    std::error_code e2;
    if (!it->is_regular_file(e2) || it->is_symlink(e2)) continue;
    auto tam = it->file_size(e2);
    if (e2 || tam > maximoINF) continue;
    auto bytes = lerArquivo(it->path(), maximoINF);
    if (bytes && infMencionaPawnIO(*bytes)) r.push_back(nome);
  }
  std::sort(r.begin(), r.end());
  return r;
}

Falha desinstalarINF(const FacilidadesPawnIO& f, const std::string& nomeINF) {
  if (!ehNomeOEM(nomeINF)) return falha(formatar("%s não é um pacote de driver", nomeINF));
  if (!f.pawnio) return falha(erroSemDriver);
  return f.pawnio->desinstalarINF(nomeINF);
}

std::optional<std::string> pastaDoPawnIOEmProgramas(std::optional<std::string> programFiles) {
  if (!programFiles) return std::nullopt;
  std::string p = *programFiles;
  while (p.size() > 3 && p.back() == '\\') p.pop_back();
  // "X:\folder[\folder...]": a drive letter, a backslash, then plain names.
  if (p.size() < 4 || !((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) || p[1] != ':' ||
      p[2] != '\\')
    return std::nullopt;
  for (unsigned char c : p)
    if (c < 32 || std::string_view("/*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos)
      return std::nullopt;
  if (p.find(':', 2) != std::string::npos) return std::nullopt;
  for (const auto& parte : texto::dividir(p.substr(3), "\\")) {
    std::string a = texto::aparar(parte);
    // Windows drops trailing dots and blanks, so "..." or ". " is "." or "..".
    while (!a.empty() && (a.back() == '.' || a.back() == ' ')) a.pop_back();
    if (a.empty()) return std::nullopt;
  }
  return p + "\\PawnIO";
}

std::vector<std::string> removerPawnIO(const FacilidadesPawnIO& f) {
  std::vector<std::string> removido;
  if (!pawnioVersao(f).empty() && rodarInstalador(f, {"-uninstall", "-silent"})) removido.push_back("desinstalador oficial");
  if (f.pawnio && f.pawnio->removerServico()) removido.push_back("serviço PawnIO");
  for (const auto& inf : infsDoPawnIO(f))
    if (desinstalarINF(f, inf)) removido.push_back("driver " + inf);
  if (f.sistema && f.pawnio) {
    if (auto pasta = pastaDoPawnIOEmProgramas(f.sistema->variavel("ProgramFiles")))
      if (auto local = f.pawnio->caminhoLocal(*pasta)) f.pawnio->apagarPasta(*local);
  }
  marcaInstalamos(f, false);
  return removido;
}
