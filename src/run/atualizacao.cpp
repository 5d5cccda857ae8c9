#include "run/atualizacao.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "base/arquivos.h"
#include "base/base64.h"
#include "base/ed25519.h"
#include "base/formato.h"
#include "base/json.h"
#include "base/linha_solta.h"
#include "base/sha256.h"
#include "base/texto.h"
#include "base/tempo.h"
#include "run/ambiente.h"
#include "dialogo/dialogo.h"
#include "run/pastas.h"
#include "window/entrega.h"

namespace {

using json = nlohmann::ordered_json;

std::vector<std::string> partir(std::string_view s, char sep) {
  std::vector<std::string> r;
  std::size_t inicio = 0;
  for (;;) {
    auto p = s.find(sep, inicio);
    r.emplace_back(s.substr(inicio, p == std::string_view::npos ? std::string_view::npos : p - inicio));
    if (p == std::string_view::npos) return r;
    inicio = p + 1;
  }
}

// A whole number as the text gives it; anything else (and overflow) is 0.
int64_t parteDaVersao(std::string_view s) {
  std::size_t i = 0;
  bool negativo = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negativo = s[0] == '-';
    i = 1;
  }
  if (i == s.size()) return 0;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    if (v > (INT64_MAX - (s[i] - '0')) / 10) return 0;
    v = v * 10 + (s[i] - '0');
  }
  return negativo ? -v : v;
}

// The payload's fields; a value of the wrong type makes the payload invalid.
bool lerDados(const json& j, AtualizacaoDados& d) {
  if (j.is_null()) return true;
  if (!j.is_object()) return false;
  auto inteiro = [&](const char* k, int64_t& destino) {
    auto it = j.find(k);
    if (it == j.end() || it->is_null()) return true;
    if (!it->is_number_integer()) return false;
    destino = it->get<int64_t>();
    return true;
  };
  auto texto = [&](const char* k, std::string& destino) {
    auto it = j.find(k);
    if (it == j.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    destino = it->get<std::string>();
    return true;
  };
  return inteiro("v", d.V) && texto("versao", d.Versao) && texto("arq", d.Arq) && texto("sha256", d.Sha256) &&
         inteiro("tamanho", d.Tamanho);
}

std::string hostDe(std::string_view url) {
  auto partes = http_detalhe::partirURL(url);
  return partes ? partes->host : std::string();
}

void apagar(const std::string& arquivo) {
  std::error_code ec;
  fs::remove(caminho(arquivo), ec);
}

[[noreturn]] void sair() {
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace

bool lerCodigo(std::string_view codigo, std::string_view etiqueta, std::string_view rotulo,
               AtualizacaoDados& dados, std::string_view chave) {
  auto k = deBase64(chave);
  if (!k || k->size() != 32) return false;
  auto partes = partir(texto::aparar(codigo), '.');
  if (partes.size() != 3 || partes[0] != etiqueta) return false;
  auto assinatura = deBase64url(partes[2]);
  if (!assinatura || assinatura->size() != 64) return false;
  std::string assinado = std::string(rotulo) + partes[1];
  auto bytes = [](const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); };
  if (!verificarEd25519(std::span<const uint8_t, 32>(bytes(*k), 32),
                        std::span<const uint8_t>(bytes(assinado), assinado.size()),
                        std::span<const uint8_t, 64>(bytes(*assinatura), 64)))
    return false;
  auto carga = deBase64url(partes[1]);
  if (!carga) return false;
  auto j = jsonLer(*carga);
  if (!j) return false;
  AtualizacaoDados d;
  if (!lerDados(*j, d)) return false;
  dados = std::move(d);
  return true;
}

bool versaoMaior(std::string_view a, std::string_view b) {
  auto pa = partir(a, '.'), pb = partir(b, '.');
  for (std::size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    int64_t x = i < pa.size() ? parteDaVersao(pa[i]) : 0;
    int64_t y = i < pb.size() ? parteDaVersao(pb[i]) : 0;
    if (x != y) return x > y;
  }
  return false;
}

Resultado<std::optional<NovaVersao>> procurarAtualizacao(const ServicoZelk& s, std::string_view chave) {
  if (s.base.empty()) return falha("sem endereço");
  ChamadaServico c;
  c.caminho = "/api/v1/programa/atualizacao?arq=amd64";
  c.limite = limitesServico::atualizacao;
  c.teto = limitesServico::tetoAtualizacao;
  auto r = chamarServico(s, c);
  if (!r) return std::unexpected(r.error());
  if (r->status == 404) return std::optional<NovaVersao>{};
  if (r->status != 200) return falha(formatar("HTTP %d", r->status));
  if (r->cortada) return falha("a resposta da Zelk passou de 64 KiB");
  auto j = jsonLer(r->corpo);
  if (!j) return std::unexpected(j.error());
  if (!j->is_object()) return falha("a resposta da Zelk não é um objeto JSON");
  std::string codigo, caminhoDl;
  for (auto [k, destino] : {std::pair<const char*, std::string*>{"codigo", &codigo}, {"caminho", &caminhoDl}}) {
    auto it = j->find(k);
    if (it == j->end() || it->is_null()) continue;
    if (!it->is_string()) return falha("a resposta da Zelk não tem o formato esperado");
    *destino = it->get<std::string>();
  }
  if (auto it = j->find("versao"); it != j->end() && !it->is_null() && !it->is_string())
    return falha("a resposta da Zelk não tem o formato esperado");
  NovaVersao n;
  if (!lerCodigo(codigo, etiquetaAtualizacao, rotuloAtualizacao, n.Dados, chave))
    return falha("a resposta da Zelk não tem a assinatura certa");
  if (n.Dados.Arq != "amd64" || n.Dados.Tamanho <= 0 || texto::caracteres(n.Dados.Sha256) != 64 ||
      !caminhoDl.starts_with(prefixoDownload))
    return falha("a resposta da Zelk veio incompleta");
  if (!versaoMaior(n.Dados.Versao, produtoVersao)) return std::optional<NovaVersao>{};
  n.Versao = n.Dados.Versao;
  n.Caminho = caminhoDl;
  return std::optional<NovaVersao>{std::move(n)};
}

Falha baixarETrocar(const ServicoZelk& s, const NovaVersao& nova, const std::string& exe) {
  const std::string novo = exe + ".novo", velho = exe + ".velho";
  std::ofstream saida;
  bool aberto = false;
  std::optional<Erro> erroAbrir;
  bool erroEscrita = false;
  uint64_t recebidos = 0;
  CalculoSHA256 hash;

  // The file is made at the first byte, so a refused request leaves nothing.
  ChamadaServico c;
  c.caminho = nova.Caminho;
  c.limite = limitesServico::download;
  c.teto = static_cast<std::size_t>(nova.Dados.Tamanho) + 1;
  c.receber = [&](std::string_view pedaco) {
    if (!aberto) {
      saida.open(caminho(novo), std::ios::binary | std::ios::trunc);
      if (!saida) {
        erroAbrir = Erro(std::generic_category().message(errno), errno);
        return false;
      }
      aberto = true;
    }
    saida.write(pedaco.data(), static_cast<std::streamsize>(pedaco.size()));
    if (!saida) {
      erroEscrita = true;
      return false;
    }
    hash.acrescentar(pedaco);
    recebidos += pedaco.size();
    return true;
  };
  auto r = chamarServico(s, c);
  if (aberto) saida.close();
  if (aberto && saida.fail()) erroEscrita = true;

  auto desistir = [&](Erro e) -> Falha {
    apagar(novo);
    return std::unexpected(std::move(e));
  };
  if (erroAbrir) return desistir(Erro(formatar("não consegui gravar na pasta do programa (%v)", *erroAbrir)));
  if (!r) {
    if (recebidos > 0 || erroEscrita) return desistir(Erro("o download parou no meio (confira a internet)"));
    return desistir(Erro("não consegui baixar (confira a internet)"));
  }
  if (r->status != 200) return desistir(Erro(formatar("a Zelk respondeu HTTP %d ao baixar", r->status)));
  if (erroEscrita) return desistir(Erro("o download parou no meio (confira a internet)"));
  if (!aberto) {
    // An empty body still leaves an (empty) download to compare.
    std::ofstream vazio(caminho(novo), std::ios::binary | std::ios::trunc);
    if (!vazio) return desistir(Erro(formatar("não consegui gravar na pasta do programa (%s)",
                                               std::generic_category().message(errno))));
  }
  if (recebidos != static_cast<uint64_t>(nova.Dados.Tamanho) || hexSHA256(hash.finalizar()) != nova.Dados.Sha256)
    return desistir(Erro("o arquivo baixado não bate com o que a Zelk publicou; nada foi trocado"));

  std::error_code ec;
  // The new file gets the running one's permissions (on the host build the
  // execute bits; on Windows only the read-only flag, which is off).
  if (auto st = fs::status(caminho(exe), ec); !ec)
    fs::permissions(caminho(novo), st.permissions() | fs::perms::owner_read | fs::perms::owner_write, ec);
  fs::remove(caminho(velho), ec);
  ec.clear();
  fs::rename(caminho(exe), caminho(velho), ec);
  if (ec) return desistir(Erro(formatar("não consegui trocar o programa (%s)", ec.message()), ec.value()));
  fs::rename(caminho(novo), caminho(exe), ec);
  if (ec) {
    std::error_code ec2;
    fs::rename(caminho(velho), caminho(exe), ec2);
    return desistir(Erro(formatar("não consegui trocar o programa (%s)", ec.message()), ec.value()));
  }
  return {};
}

void apagarVersaoVelha(const std::string& exe, std::chrono::milliseconds depois) {
  std::string velho = exe + ".velho";
  std::error_code ec;
  if (fs::remove(caminho(velho), ec) && !ec) return;
  // Still running a moment ago, or not there: once more, later, quietly.
  rodarSolto([velho, depois] {
    std::this_thread::sleep_for(depois);
    std::error_code e2;
    fs::remove(caminho(velho), e2);
  });
}

std::vector<std::string> argumentosParaReabrir(const std::vector<std::string>& atuais) {
  std::vector<std::string> r;
  for (std::size_t i = 0; i < atuais.size(); ++i) {
    std::string_view a = atuais[i];
    std::string_view nome = a;
    while (nome.starts_with('-')) nome.remove_prefix(1);
    auto igual = nome.find('=');
    bool comValor = igual != std::string_view::npos;
    if (comValor) nome = nome.substr(0, igual);
    if (nome == "elevado") continue;
    if (nome == "janela-url") {
      if (!comValor) ++i;
      continue;
    }
    r.emplace_back(a);
  }
  return r;
}

Resultado<std::string> caminhoDoPrograma(Sistema& s) {
  std::string c = s.caminhoDoPrograma();
  if (c.empty()) return falha("não consegui saber onde o programa está");
  return c;
}

std::vector<std::string> argumentosDaNovaCopia(const std::vector<std::string>& atuais, bool comJanela,
                                               bool elevado, const std::string& arquivoEntrega) {
  auto r = argumentosParaReabrir(atuais);
  if (comJanela) {
    r.push_back("-janela-url");
    r.push_back(arquivoEntrega);
    if (!elevado) r.push_back("-sem-admin");
  }
  return r;
}

void reabrir(const Plataforma& p, const std::string& exe) {
  auto janela = janelaAberta();
  std::string entrega;
  if (janela) {
    // Without a name for the hand-off file the new copy opens its own window.
    if (auto a = arquivoDeEntrega(p.sistema->pastaTemporaria())) entrega = *a;
    else janela = nullptr;
  }
  auto args = argumentosDaNovaCopia(ambiente().opcoes.argumentos, janela != nullptr, p.sistema->elevado(), entrega);
  std::string pasta = textoDoCaminho(caminho(exe).parent_path());
  if (auto e = programasReais()->iniciarEm(pasta, exe, args); !e) {
    esperarEnter("O programa foi atualizado, mas não abriu sozinho (" + e.error().mensagem +
                 "). Feche e abra o Zelk Raraduzida de novo.");
    sair();
  }
  if (janela) {
    std::string conteudo = esperarArquivo(entrega, std::chrono::seconds(120));
    if (!conteudo.empty()) {
      apagar(entrega);
      // Anyone could have written that file: the page goes only to a window
      // address of this program.
      if (auto endereco = enderecoDeEntrega(conteudo)) {
        janela->irPara(*endereco);
        std::this_thread::sleep_for(std::chrono::seconds(3));
      }
    }
  }
  sair();
}

void oferecerAtualizacao(const Plataforma& p) {
  std::string exeAgora = p.sistema->caminhoDoPrograma();
  if (!exeAgora.empty()) apagarVersaoVelha(exeAgora);
  if (modoAuto()) return;
  ServicoZelk s{p.http, ambiente().servico, ""};
  auto achou = procurarAtualizacao(s);
  if (!achou || !*achou) return;
  const NovaVersao& nova = **achou;
  std::string r = escolher("Atualização",
                           formatar("Saiu a versão %s do %s (esta é a %s). Atualizar leva menos de um minuto e não "
                                    "precisa baixar nada no site.",
                                    nova.Versao, produtoNome, produtoVersao),
                           {{"atualizar", "Atualizar agora", "baixa, troca o programa e abre de novo"},
                            {"depois", "Agora não", "pergunta de novo da próxima vez"}},
                           "atualizar");
  if (r != "atualizar") return;
  auto exe = caminhoDoPrograma(*p.sistema);
  linha("");
  linhaCor(corCiano, "ATUALIZANDO PARA A VERSÃO %s", nova.Versao);
  escrever("  Baixando… ");
  Falha feito = exe ? baixarETrocar(s, nova, *exe) : Falha(std::unexpected(exe.error()));
  if (!feito) {
    linhaCor(corVermelho, "não deu: %v", feito.error());
    escolher("Atualização",
             "Não deu para atualizar: " + feito.error().mensagem +
                 ". O programa continua nesta versão; dá pra baixar a nova em " + hostDe(s.base) +
                 "/doze-divarizudu/download.",
             {{"ok", "Continuar", ""}}, "ok");
    return;
  }
  linhaCor(corVerde, "pronto. Abrindo a versão %s…", nova.Versao);
  reabrir(p, *exe);
}
