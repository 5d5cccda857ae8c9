#include "shop/atendimento_intake.h"

#include <map>
#include <optional>
#include <vector>

#include "base/texto.h"
#include "dialogo/dialogo.h"
#include "shop/crm.h"

namespace {

constexpr std::size_t dicaMaxima = 90;  // characters

std::string decimal(int64_t n) { return std::to_string(n); }

std::string resposta(const std::map<std::string, std::string>& r, const std::string& nome) {
  auto it = r.find(nome);
  return it == r.end() ? std::string() : texto::aparar(it->second);
}

// The choice's value of the order at `i`: its number, or, for an order whose
// number did not come right, a value no number can have.
std::string valorDaOS(const OSCRM& o, std::size_t i) {
  return o.Numero > 0 ? decimal(o.Numero) : "sem-numero-" + std::to_string(i + 1);
}

// The open order of this computer; none for a new customer.
std::optional<OSCRM> escolherOS(const std::vector<OSCRM>& lista) {
  std::vector<Opcao> opcoes;
  for (std::size_t i = 0; i < lista.size(); ++i) {
    const OSCRM& o = lista[i];
    opcoes.push_back({valorDaOS(o, i), rotuloDaOS(o), dicaDaOS(o.Equipamento, o.Defeito), false});
  }
  opcoes.push_back({"nova", "Cliente novo", "abre uma OS nova no CRM", false});
  std::string r = escolher("Atendimento", "Escolha a OS deste computador. O laudo volta pra ela sozinho no CRM.",
                           opcoes, valorDaOS(lista.front(), 0));
  for (std::size_t i = 0; i < lista.size(); ++i)
    if (valorDaOS(lista[i], i) == r) return lista[i];
  return std::nullopt;
}

}  // namespace

std::string rotuloDaOS(const OSCRM& o) {
  if (o.Numero > 0) return formatar("OS %d · %s", o.Numero, o.Cliente);
  return "OS sem número · " + o.Cliente;
}

std::string dicaDaOS(const std::string& equipamento, const std::string& defeito) {
  std::string d = texto::juntar(naoVazios({equipamento, defeito}), " — ");
  if (texto::caracteres(d) > dicaMaxima) d = texto::primeiros(d, dicaMaxima) + "…";
  return d;
}

std::string perguntarPecaLigar() {
  std::vector<Opcao> opcoes = {
      {"nao", "Não, ligou com as peças dele", "", false},
      {"sim", "Sim, troquei peça pra ligar", "sai em destaque no laudo e no orçamento da OS", false},
  };
  if (escolher("Antes do teste", "Precisou trocar alguma peça pra este computador ligar e fazer o teste?", opcoes,
               "nao") != "sim")
    return {};
  auto r = formulario("Peça trocada pra ligar",
                      "O diagnóstico vai ser feito com a peça que você colocou. Isso sai em destaque no laudo.",
                      {campo("peca", "Qual peça foi trocada e por quê?", "",
                             "ex.: fonte queimada, usei uma da bancada; memória com defeito, coloquei uma de 8 GB",
                             "area", true, true)},
                      "Começar o diagnóstico");
  return resposta(r, "peca");
}

AtendimentoDoRun perguntarAtendimento(const ServicoZelk& s, const std::string& pastaPrograma) {
  AtendimentoDoRun out;
  Atendimento& a = out.atendimento;
  a.Inicio = Tempo::agora();
  InicioCRM crm = inicioCRM(s);
  std::string ultimo = ultimoTecnico(pastaPrograma);

  std::optional<OSCRM> os;
  if (crm.Ok && !crm.OS.empty()) os = escolherOS(crm.OS);

  int64_t idTecnico = 0;
  bool temTecnico = false;
  if (crm.Ok && !crm.Tecnicos.empty()) {
    std::vector<Opcao> opcoes;
    for (const auto& t : crm.Tecnicos) opcoes.push_back({decimal(t.ID), t.Nome, "", false});
    int64_t padrao = tecnicoPadrao(crm.Tecnicos, os ? os->Tecnico : 0, ultimo);
    std::string r = escolher("Técnico responsável",
                             "Quem vai fazer o diagnóstico deste computador? O nome sai no laudo e na OS do CRM.",
                             opcoes, decimal(padrao));
    // An answer that names no listed technician takes the default one.
    const TecnicoCRM* escolhido = nullptr;
    for (const auto& t : crm.Tecnicos)
      if (!escolhido && decimal(t.ID) == r) escolhido = &t;
    for (const auto& t : crm.Tecnicos)
      if (!escolhido && t.ID == padrao) escolhido = &t;
    idTecnico = escolhido->ID;
    a.Tecnico = texto::aparar(escolhido->Nome);
    // A technician listed without a name still has to be typed.
    temTecnico = !a.Tecnico.empty();
  }

  std::string txt;
  std::vector<Campo> campos;
  if (!temTecnico)
    campos.push_back(campo("tecnico", "Técnico responsável", ultimo,
                           crm.Ok ? "cadastre os técnicos no CRM pra escolher da lista" : "ex.: João", "", false,
                           true));
  campos.push_back(campo("cliente", "Nome do cliente", os ? os->Cliente : "", "ex.: Padaria Bom Dia"));
  if (!crm.Ok) campos.push_back(campo("os", "Número da OS", "", "ex.: 1284"));
  campos.push_back(campo("telefone", "Telefone / WhatsApp do cliente", os ? os->Telefone : "", "", "tel"));
  campos.push_back(campo("problema", "O que o cliente reclamou?", os ? os->Defeito : "",
                         "ex.: está lento e desliga sozinho", "area"));
  if (os && os->Numero > 0)
    txt = formatar("OS %d do CRM. Confira os dados: o que mudar aqui sai só no laudo.", os->Numero);
  else if (os)
    txt = "OS do CRM sem número: o laudo não volta pra ela sozinho. Confira os dados: o que mudar aqui sai só no laudo.";
  else if (!crm.Ok)
    txt = "Só o técnico é obrigatório. O resto, se preencher, sai no laudo e dá nome à pasta do atendimento.";
  else
    txt = "Cliente novo: a OS é aberta no CRM com estes dados (o número sai no laudo).";
  auto r = formulario("Atendimento", txt, campos, "Começar o diagnóstico");

  a.Cliente = resposta(r, "cliente");
  a.OS = resposta(r, "os");
  a.Telefone = resposta(r, "telefone");
  a.Problema = resposta(r, "problema");
  if (!temTecnico) a.Tecnico = resposta(r, "tecnico");
  if (!a.Tecnico.empty()) (void)guardarUltimoTecnico(pastaPrograma, a.Tecnico);

  a.PecaLigar = perguntarPecaLigar();

  int64_t numero = 0;
  if (os) {
    // An order without a usable number cannot be told about the start nor
    // get the report: it is never order 0.
    if (os->Numero > 0) {
      numero = os->Numero;
      avisarInicioCRM(s, numero, idTecnico);
    }
  } else if (crm.Ok && (!a.Cliente.empty() || !a.Telefone.empty())) {
    auto n = criarOSnoCRM(s, idTecnico, a.Cliente, a.Telefone, a.Problema);
    if (!n) {
      linhaCor(corAmarelo, "  Não consegui abrir a OS no CRM (%v). O diagnóstico segue normal.", n.error());
    } else {
      numero = *n;
      linhaCor(corVerde, "  OS %d aberta no CRM.", numero);
    }
  }
  if (numero > 0) {
    a.OS = decimal(numero);
    out.numeroCRM = numero;
  }
  return out;
}
