#include "shop/loja.h"

#include <system_error>

#include <nlohmann/json.hpp>

#include "base/arquivos.h"
#include "base/json.h"
#include "base/texto.h"
#include "dialogo/dialogo.h"
#include "shop/codigo_loja.h"

using json = nlohmann::ordered_json;

namespace {

constexpr const char* arquivoLoja = "loja.json";

std::optional<Loja> lerLoja(const std::string& arquivo) {
  auto bruto = lerArquivo(caminho(arquivo), 1u << 20);
  if (!bruto) return std::nullopt;
  auto j = jsonLer(*bruto);
  if (!j || !j->is_object()) return std::nullopt;
  Loja l;
  jsonCampo(*j, "nome", l.Nome);
  jsonCampo(*j, "whatsapp", l.WhatsApp);
  jsonCampo(*j, "telefone2", l.Telefone2);
  jsonCampo(*j, "site", l.Site);
  jsonCampo(*j, "email", l.Email);
  jsonCampo(*j, "endereco", l.Endereco);
  jsonCampo(*j, "cidade", l.Cidade);
  if (texto::aparar(l.Nome).empty()) return std::nullopt;
  return l;
}


// The access-code field: it never carries the code itself, only whether one is kept.
Campo campoDoCodigo(bool guardado) {
  Campo c;
  c.Nome = "codigo";
  c.Tipo = "senha";
  if (guardado) {
    c.Rotulo = "Código de acesso da Zelk (já guardado: vazio mantém, - apaga)";
    c.Dica = "guardado";
  } else {
    c.Rotulo = "Código de acesso da Zelk (CRM, opcional)";
    c.Dica = "só se a loja usa o CRM da Zelk";
  }
  return c;
}

void mudarCodigo(const PastasLoja& p, const std::string& resposta) {
  switch (mudancaDoCodigo(resposta)) {
    case MudancaCodigo::manter: return;
    case MudancaCodigo::apagar:
      if (auto r = apagarCodigoLoja(p); !r) linhaCor(corAmarelo, "  Não consegui apagar o código de acesso (%v).", r.error());
      return;
    case MudancaCodigo::trocar:
      if (!codigoValido(resposta)) {
        linhaCor(corAmarelo, "  Código de acesso não guardado: use só letras, números e sinais, sem espaços.");
        return;
      }
      if (auto r = guardarCodigoLoja(p, resposta); !r)
        linhaCor(corAmarelo, "  Não consegui guardar o código de acesso (%v).", r.error());
      return;
  }
}

}  // namespace


std::string caminhoLoja(const PastasLoja& p) { return juntarCaminho(p.programa, arquivoLoja); }

LojaCarregada carregarLoja(const PastasLoja& p) {
  for (const auto& arquivo : {caminhoLoja(p), juntarCaminho(p.reserva(), arquivoLoja)})
    if (auto l = lerLoja(arquivo)) return {*l, true};
  return {};
}

std::string lojaJSON(const Loja& l) {
  json j = json::object();
  j["nome"] = l.Nome;
  j["whatsapp"] = l.WhatsApp;
  if (!l.Telefone2.empty()) j["telefone2"] = l.Telefone2;
  if (!l.Site.empty()) j["site"] = l.Site;
  j["email"] = l.Email;
  j["endereco"] = l.Endereco;
  j["cidade"] = l.Cidade;
  return jsonTexto(j, 2);
}

Falha salvarLoja(const PastasLoja& p, const Loja& l) {
  std::string conteudo = lojaJSON(l);
  // A file that is no JSON object (cut short, another encoding) is put aside, not written over.
  if (guardarDanificado(caminho(caminhoLoja(p)), [](std::string_view t) {
        auto j = jsonLer(t);
        return j && j->is_object();
      }))
    linhaCor(corAmarelo, "  O loja.json antigo estava danificado: ficou guardado como loja.json.danificado.");
  if (gravarAtomico(caminho(caminhoLoja(p)), conteudo)) return {};
  std::error_code ec;
  fs::create_directories(caminho(p.reserva()), ec);
  return gravarAtomico(caminho(juntarCaminho(p.reserva(), arquivoLoja)), conteudo);
}

Loja perguntarLoja(const PastasLoja& p, bool primeiraVez, const Loja& atual) {
  std::string txt = "Saem no topo de todo laudo. Ficam guardados no pendrive (loja.json).";
  if (primeiraVez) txt = "Primeira vez neste pendrive. " + txt;
  std::vector<Campo> campos = {
      campo("nome", "Nome da loja", atual.Nome, "ex.: Info Center Assistência", "", true, true),
      campo("whatsapp", "Telefone / WhatsApp", atual.WhatsApp, "(21) 99999-0000", "tel"),
      campo("telefone2", "Outro telefone", atual.Telefone2, "(21) 3333-0000", "tel"),
      campo("email", "E-mail", atual.Email, "", "email"),
      campo("site", "Site", atual.Site, "ex.: www.infocenterassistencia.com.br"),
      campo("endereco", "Endereço", atual.Endereco, "rua, número, bairro"),
      campo("cidade", "Cidade/UF", atual.Cidade, "ex.: Rio de Janeiro/RJ"),
      campoDoCodigo(!lerCodigoLoja(p).empty()),
  };
  auto r = formulario("Dados da loja", txt, campos, "Salvar");
  Loja l;
  l.Nome = texto::aparar(r["nome"]);
  l.WhatsApp = texto::aparar(r["whatsapp"]);
  l.Telefone2 = texto::aparar(r["telefone2"]);
  l.Email = texto::aparar(r["email"]);
  l.Site = texto::aparar(r["site"]);
  l.Endereco = texto::aparar(r["endereco"]);
  l.Cidade = texto::aparar(r["cidade"]);
  if (l.Nome.empty()) l.Nome = nomeLojaPadrao;
  if (auto s = salvarLoja(p, l); !s)
    linhaCor(corAmarelo, "  Não consegui salvar os dados da loja (%v). Vão valer só desta vez.", s.error());
  mudarCodigo(p, texto::aparar(r["codigo"]));
  return l;
}

Loja confirmarLoja(const PastasLoja& p) {
  auto j = janelaAberta();
  auto [loja, achou] = carregarLoja(p);
  if (achou) {
    if (j) j->setLoja(loja.Nome);
    std::vector<Opcao> opcoes = {
        {"seguir", "Continuar com " + loja.Nome, "", false},
        {"mudar", "Mudar os dados da loja", "nome, WhatsApp, e-mail, endereço", false},
    };
    if (escolher("Loja", "Os laudos saem com o nome e os contatos de " + loja.Nome + ".", opcoes, "seguir") == "mudar")
      loja = perguntarLoja(p, false, loja);
  } else {
    loja = perguntarLoja(p, true, Loja{});
  }
  if (j) j->setLoja(loja.Nome);
  return loja;
}
