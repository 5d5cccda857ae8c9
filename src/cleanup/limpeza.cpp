#include "cleanup/limpeza.h"

#include <algorithm>

#include "base/formato.h"
#include "base/texto.h"
#include "cleanup/caminhos.h"
#include "cleanup/otimizacao.h"
#include "platform/processos.h"
#include "reading/discos.h"
#include "reading/wmi_consulta.h"
#include "dialogo/dialogo.h"

using namespace std::chrono_literals;

namespace {

struct linhaProcesso {
  std::string Name;
  std::string CommandLine;
  static CamposWMI<linhaProcesso> camposWMI() {
    return {CAMPO_WMI(linhaProcesso, Name), CAMPO_WMI(linhaProcesso, CommandLine)};
  }
};

// What the shell answers for an empty bin (E_UNEXPECTED).
constexpr uint32_t lixeiraVazia = 0x8000FFFFu;

// Above this much cache held by an open browser, it is worth asking to close it.
constexpr int64_t cacheQueValePerguntar = 100'000'000;

const char* avisoLimpeza = "Só temporários e caches que o Windows recria. Documentos, senhas e histórico não são tocados.";
const char* obsNavegador = "não limpo: o navegador estava aberto";

std::string nomeDoNavegador(const std::string& programa) {
  if (programa == "chrome.exe") return "O Chrome";
  if (programa == "msedge.exe") return "O Edge";
  if (programa == "firefox.exe") return "O Firefox";
  return programa;
}

std::string minusculaNoInicio(const std::string& s) {
  auto l = texto::letras(s);
  if (l.empty()) return s;
  return texto::minusculas(l[0]) + s.substr(l[0].size());
}

std::string contados(int64_t n, const char* singular, const char* plural) {
  if (n == 1) return std::string("1 ") + singular;
  return num(static_cast<double>(n), 0) + " " + plural;
}

void apagarLinha(std::size_t largura) { escrever("\r" + std::string(largura, ' ') + "\r"); }

// The last of the category's programs that is running.
std::string abertoDe(const categoriaLimpeza& c, const std::set<std::string>& abertos) {
  std::string r;
  for (const auto& p : c.processos)
    if (abertos.count(texto::minusculas(p))) r = p;
  return r;
}

}  // namespace

bool ehNossaJanela(std::string_view linhaDeComando) {
  // The profile folder the program window starts its browser with.
  return texto::contem(texto::minusculas(linhaDeComando), "zelkraraduzida-janela");
}

std::set<std::string> processosAbertos(const Plataforma& p) {
  std::set<std::string> r;
  if (!p.processos) return r;
  auto nomes = p.processos->nomes();
  if (!nomes) return r;
  for (const auto& n : *nomes) r.insert(texto::minusculas(n));
  return r;
}

std::set<std::string> navegadoresAbertos(const Plataforma& p) {
  std::vector<linhaProcesso> linhas;
  Falha f = consultar(p.wmi, "root\\cimv2", "Win32_Process",
                      "WHERE Name = 'chrome.exe' OR Name = 'msedge.exe' OR Name = 'firefox.exe'", linhas, 15s);
  if (!f) return processosAbertos(p);
  std::set<std::string> r;
  for (const auto& l : linhas)
    if (!ehNossaJanela(l.CommandLine)) r.insert(texto::minusculas(l.Name));
  return r;
}

TamanhoLixeira tamanhoLixeira(const Plataforma& p) {
  if (!p.lixeira) return {};
  auto t = p.lixeira->tamanho();
  return t ? *t : TamanhoLixeira{};
}

Falha esvaziarLixeira(const Plataforma& p) {
  if (!p.lixeira) return falha("a lixeira não está disponível");
  uint32_t codigo = p.lixeira->esvaziar();
  if (codigo == 0 || codigo == lixeiraVazia) return {};
  return falha(formatar("código %#x", codigo), static_cast<long>(codigo));
}

std::string otimizarSSD(const Plataforma& p, const Ficha& f) {
  const Disco* d = f.DiscoWindows();
  if (!d || !d->SSD) return "";
  // Windows 7 has no re-trim in defrag (it came with Windows 8, build 9200).
  if (f.Windows.NumBuild > 0 && f.Windows.NumBuild < 9200) return "";
  if (!p.programas) return "não deu para otimizar o SSD";
  auto s = p.programas->rodar(300s, caminhos::unir(windowsDir(p), "System32\\defrag.exe"), {discoSistema(p), "/L"});
  return s.erro ? "não deu para otimizar o SSD" : "SSD otimizado (TRIM)";
}

double livreGB(const Plataforma& p, const std::string& drive) {
  if (!p.armazenamento) return 0;
  auto b = p.armazenamento->bytesLivres(drive + "\\");
  return b ? static_cast<double>(*b) / 1e9 : 0;
}

void atualizarEspaco(const Plataforma& p, Ficha& f) {
  for (auto& v : f.Volumes)
    if (double g = livreGB(p, v.Letra); g > 0) v.LivreGB = g;
}

std::string tamanhoArquivos(int64_t bytes) {
  if (bytes > 999'999'999) return num(static_cast<double>(bytes) / 1e9, 1) + " GB";
  if (bytes > 999'999) return num(static_cast<double>(bytes) / 1e6, 0) + " MB";
  if (bytes <= 0) return "0";
  return num(static_cast<double>(bytes) / 1000, 0) + " KB";
}

std::shared_ptr<ResultadoLimpeza> fazerLimpeza(const Plataforma& p, Ficha& f, bool simular) {
  linha("");
  linhaCor(corCiano, "LIMPEZA DO COMPUTADOR");
  linhaCor(corCinza, "  %s", avisoLimpeza);
  escrever("  Procurando o que dá para limpar...");

  const std::set<std::string> abertos = navegadoresAbertos(p);
  std::vector<previa> medidas;
  int64_t total = 0;
  for (auto& c : categoriasLimpeza(p)) {
    previa m;
    m.pastas = expandir(p, c.pastas);
    m.aberto = abertoDe(c, abertos);
    for (const auto& pasta : m.pastas) m.bytes += limparPasta(p, pasta, c.minIdade, true).bytes;
    m.categoria = std::move(c);
    if (m.bytes <= 0) continue;
    if (m.aberto.empty()) total += m.bytes;
    medidas.push_back(std::move(m));
  }
  const TamanhoLixeira lixeira = tamanhoLixeira(p);
  apagarLinha(40);

  // Browsers holding their caches.
  std::vector<std::string> nomes;
  int64_t seguro = 0;
  for (const auto& m : medidas)
    if (!m.aberto.empty()) {
      nomes.push_back(nomeDoNavegador(m.aberto));
      seguro += m.bytes;
    }
  if (!nomes.empty() && seguro > cacheQueValePerguntar && !modoAuto()) {
    const std::string quem = texto::juntar(nomes, " e ");
    linhaCor(corAmarelo, "  %s está aberto e segura %s de cache.", quem, tamanhoArquivos(seguro));
    std::string r = escolher(
        "Navegador aberto",
        formatar("%s está aberto e segura %s de cache. Feche o navegador (as janelas do cliente, não esta) para limpar também.",
                 quem, tamanhoArquivos(seguro)),
        {Opcao{"fechei", "Já fechei, pode limpar", "", false}, Opcao{"pular", "Pular o cache do navegador", "", false}},
        "fechei");
    if (r == "fechei") {
      const std::set<std::string> agora = navegadoresAbertos(p);
      for (auto& m : medidas)
        if (!m.aberto.empty() && !agora.count(texto::minusculas(m.aberto))) {
          m.aberto.clear();
          total += m.bytes;
        }
    }
  }

  for (const auto& m : medidas) {
    if (!m.aberto.empty())
      linhaCor(corCinza, "  %-34s %10s  (navegador aberto: fica para depois)", m.categoria.nome, tamanhoArquivos(m.bytes));
    else
      linha("  %-34s %10s", m.categoria.nome, tamanhoArquivos(m.bytes));
  }
  if (lixeira.bytes > 0)
    linhaCor(corCinza, "  %-34s %10s  (%d itens, pergunto antes)", "Lixeira", tamanhoArquivos(lixeira.bytes), lixeira.itens);

  if (total == 0 && lixeira.bytes == 0) {
    linhaCor(corVerde, "  Nada para limpar: o computador já está limpo.");
    return nullptr;
  }

  linhaCor(corCiano, "  %-34s %10s", "Total", tamanhoArquivos(total));
  auto r = std::make_shared<ResultadoLimpeza>();
  r->Simulada = simular;
  r->Letra = discoSistema(p);
  r->LivreAntesGB = livreGB(p, r->Letra);

  bool limpar = false;
  if (total > 0) {
    std::vector<std::string> linhas;
    for (const auto& m : medidas)
      if (m.aberto.empty()) linhas.push_back(m.categoria.nome + ": " + tamanhoArquivos(m.bytes));
    std::string txt = texto::juntar(linhas, "\n") + "\n\n" + avisoLimpeza;
    std::string resposta = escolher("Fazer a limpeza agora?", txt,
                                    {Opcao{"limpar", "Limpar agora (" + tamanhoArquivos(total) + ")", "", false},
                                     Opcao{"nao", "Não limpar", "", false}},
                                    modoAuto() ? "nao" : "limpar");
    // Auto mode only gets here with the option to clean.
    limpar = modoAuto() || resposta == "limpar";
  }

  if (limpar) {
    for (const auto& m : medidas) {
      ItemLimpo item;
      item.Nome = m.categoria.nome;
      if (!m.aberto.empty()) {
        item.Obs = obsNavegador;
      } else if (simular) {
        item.Bytes = m.bytes;
        r->Total += m.bytes;
      } else {
        escrever(formatar("  Limpando %s...", minusculaNoInicio(m.categoria.nome)));
        for (const auto& pasta : m.pastas) {
          auto pr = limparPasta(p, pasta, m.categoria.minIdade, false);
          item.Bytes += pr.bytes;
          item.Arquivos += pr.arquivos;
          item.Presos += pr.presos;
        }
        if (item.Presos > 0) item.Obs = formatar("%s em uso ficaram", contados(item.Presos, "arquivo", "arquivos"));
        r->Total += item.Bytes;
        apagarLinha(60);
      }
      r->Itens.push_back(std::move(item));
    }
    r->Feita = true;
  }

  if (lixeira.bytes > 0 && !simular &&
      simNao(formatar("Esvaziar a lixeira também? Apaga DE VEZ o que o cliente jogou fora (%s).",
                      tamanhoArquivos(lixeira.bytes)),
             false)) {
    if (auto e = esvaziarLixeira(p); !e) {
      linhaCor(corAmarelo, "  Não deu para esvaziar a lixeira (%v).", e.error().mensagem);
    } else {
      r->Lixeira = lixeira.bytes;
      r->Total += lixeira.bytes;
      r->Feita = true;
    }
  }

  if (!r->Feita) return nullptr;
  if (!simular) {
    escrever("  Otimizando o SSD...");
    r->TRIM = otimizarSSD(p, f);
    apagarLinha(40);
  }
  r->LivreDepoisGB = livreGB(p, r->Letra);
  atualizarEspaco(p, f);
  std::stable_sort(r->Itens.begin(), r->Itens.end(),
                   [](const ItemLimpo& a, const ItemLimpo& b) { return a.Bytes > b.Bytes; });
  linhaCor(corVerde, "  %s %s. Espaço livre no %s %s GB → %s GB",
           simular ? "Seriam liberados (simulação, nada apagado)" : "Liberados", tamanhoArquivos(r->Total), r->Letra,
           num(r->LivreAntesGB, 1), num(r->LivreDepoisGB, 1));
  if (!r->TRIM.empty()) linhaCor(corVerde, "  %s", r->TRIM);
  return r;
}

void etapaLimpeza(const Plataforma& p, Ficha& f, bool automatico, bool limpar, bool simular,
                  const std::function<std::string()>& pastaDesfazer) {
  if (automatico && !limpar) return;
  f.Limpeza = fazerLimpeza(p, f, simular);
  f.Otimizacao = otimizar(p, f, simular, pastaDesfazer);
}
