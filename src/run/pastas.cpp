#include "run/pastas.h"

#include <fstream>
#include <mutex>
#include <thread>

#include "base/arquivos.h"
#include "base/formato.h"
#include "base/segredo.h"
#include "base/tempo.h"
#include "base/texto.h"
#include "record/ficha.h"

namespace {

std::mutex mu;
Plataforma plat;
std::string opcaoPasta;

Plataforma facilidades() {
  std::lock_guard t(mu);
  return plat;
}

}  // namespace

void configurarPastas(const Plataforma& p, const std::string& pasta) {
  std::lock_guard t(mu);
  plat = p;
  opcaoPasta = pasta;
}

std::string pastaDoPrograma() {
  auto p = facilidades();
  std::string exe = p.sistema ? p.sistema->caminhoDoPrograma() : std::string();
  if (exe.empty()) return ".";
  auto pai = caminho(exe).parent_path();
  return pai.empty() ? "." : textoDoCaminho(pai);
}

std::string pastaDocumentos() {
  auto p = facilidades();
  if (!p.sistema) return textoDoCaminho(fs::temp_directory_path());
  if (auto d = p.sistema->pastaDocumentosConhecida(); d && !d->empty()) return *d;
  if (auto h = p.sistema->pastaPessoal(); h && !h->empty()) return juntarCaminho(*h, "Documents");
  return p.sistema->pastaTemporaria();
}

bool podeGravar(const std::string& pasta) {
  std::error_code ec;
  auto dir = caminho(pasta);
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) return false;
  fs::path teste;
  for (int i = 0; i < 8; ++i) {
    auto nome = nomeAleatorio();
    if (!nome) return false;
    teste = dir / caminho(".teste-gravacao-" + *nome);
    if (!fs::exists(teste, ec)) break;
  }
  bool ok = false;
  {
    std::ofstream f(teste, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    std::string zeros(65536, '\0');
    f.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    f.flush();
    ok = static_cast<bool>(f);
  }
  fs::remove(teste, ec);
  return ok;
}

std::pair<std::string, std::string> pastasDoHistorico() {
  std::string raiz;
  {
    std::lock_guard t(mu);
    raiz = opcaoPasta;
  }
  if (raiz.empty()) raiz = pastaDoPrograma();
  return {juntarCaminho(raiz, pastaHistoricoNome),
          juntarCaminho(juntarCaminho(pastaDocumentos(), "Zelk Raraduzida"), pastaHistoricoNome)};
}

std::string nomeSeguro(std::string_view s) {
  std::string limpo;
  for (const auto& c : texto::letras(s)) {
    if (c.size() == 1 && (static_cast<unsigned char>(c[0]) < 32 || std::string_view("<>:\"/\\|?*").find(c[0]) != std::string_view::npos))
      continue;
    limpo += c;
  }
  std::string r = texto::juntar(texto::campos(limpo), " ");
  std::size_t a = 0, b = r.size();
  while (a < b && (r[a] == ' ' || r[a] == '.')) ++a;
  while (b > a && (r[b - 1] == ' ' || r[b - 1] == '.')) --b;
  return texto::primeiros(std::string_view(r).substr(a, b - a), 80);
}

std::string nomeDoAtendimento(const Atendimento& a) {
  std::string cliente = nomeSeguro(a.Cliente);
  std::string os = nomeSeguro(a.OS);
  if (cliente.empty()) cliente = "Sem nome";
  if (!os.empty()) return cliente + " - OS " + os;
  return cliente + " - " + a.Inicio.emLocal().aaaammddHHhMM();
}

std::pair<std::string, std::string> pastaDoAtendimento(const Atendimento& a) {
  std::string nome = nomeDoAtendimento(a);
  auto [raiz, reserva] = pastasDoHistorico();
  std::string candidata = juntarCaminho(raiz, nome);
  if (podeGravar(candidata)) return {candidata, ""};
  std::string outra = juntarCaminho(reserva, nome);
  std::error_code ec;
  fs::create_directories(caminho(outra), ec);  // the report writer says so if this failed
  return {outra, avisoPendrive};
}

bool registrarErroDoLaudo(const std::string& pasta, const Ficha& f, const std::string& nota) {
  std::string linha = formatar("%s | %s %s | %s | %s", Tempo::agora().ddmmaaaaHHMM(), f.Computador.Fabricante,
                               f.Computador.Modelo, f.CPU.Nome, nota) +
                      "\r\n";
  bool naPasta = acrescentar(caminho(pasta) / "erro-no-laudo.txt", linha).has_value();
  (void)acrescentar(caminho(pastaDoPrograma()) / "erros-do-laudo.txt", linha);
  return naPasta;
}

Falha abrirNoNavegador(const std::string& alvo) {
  auto p = facilidades();
  if (!p.programas) return falha("não há como abrir programas");
  return p.programas->iniciar("explorer.exe", {alvo});
}

void abrirPasta(const std::string& pasta) { (void)abrirNoNavegador(pasta); }

SaidaRodar rodar(std::chrono::milliseconds limite, const std::string& programa,
                 const std::vector<std::string>& argumentos) {
  auto p = facilidades();
  if (!p.programas) return {"", Erro(formatar(erroIniciarPrograma, programa, "sem acesso a programas"))};
  auto r = p.programas->rodar(limite, programa, argumentos);
  return {std::move(r.saida), std::move(r.erro)};
}

std::string esperarArquivo(const std::string& arquivo, std::chrono::milliseconds limite) {
  auto fim = std::chrono::steady_clock::now() + limite;
  for (;;) {
    if (auto c = lerArquivo(caminho(arquivo), 1 << 16); c && c->size() > 10) return texto::aparar(*c);
    if (std::chrono::steady_clock::now() >= fim) return "";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}
