// The run's data file. Later visits read "Ficha" → "Desempenho" back, and
// earlier versions read the same files, so the member order and the value
// forms follow the program's file conventions (base/json.h).
#include <nlohmann/json.hpp>

#include "base/config.h"
#include "base/json.h"
#include "record/ficha_json.h"
#include "report/laudo.h"

using J = nlohmann::ordered_json;

namespace {

J jsonAtendimento(const Atendimento& at) {
  J j = J::object();
  j["Cliente"] = at.Cliente;
  j["OS"] = at.OS;
  j["Telefone"] = at.Telefone;
  j["Problema"] = at.Problema;
  j["Tecnico"] = at.Tecnico;
  j["PecaLigar"] = at.PecaLigar;
  j["Inicio"] = at.Inicio.rfc3339();
  return j;
}

J jsonParte(const Parte& p) {
  J j = J::object();
  j["Nome"] = p.Nome;
  j["Status"] = p.Status;
  j["Titulo"] = p.Titulo;
  j["Detalhe"] = p.Detalhe;
  j["Itens"] = jsonTextos(p.Itens);
  return j;
}

J jsonUpgrade(const Upgrade& u) {
  J j = J::object();
  j["ID"] = u.ID;
  j["Titulo"] = u.Titulo;
  j["Motivo"] = u.Motivo;
  j["Ganho"] = u.Ganho;
  j["Peca"] = u.Peca;
  j["Prioridade"] = u.Prioridade;
  return j;
}

template <typename T, typename F>
J lista(const std::vector<T>& itens, F cada) {
  J a = J::array();
  for (const auto& x : itens) a.push_back(cada(x));
  return jsonNuloSeVazio(std::move(a));
}

J jsonAvaliacao(const Avaliacao& a) {
  J j = J::object();
  j["Nota"] = a.Nota;
  j["Classe"] = a.Classe;
  j["Cor"] = a.Cor;
  j["Resumo"] = a.Resumo;
  j["NotaCPU"] = a.NotaCPU;
  j["NotaRAM"] = a.NotaRAM;
  j["NotaDisco"] = a.NotaDisco;
  j["NotaSaude"] = a.NotaSaude;
  j["Partes"] = lista(a.Partes, jsonParte);
  j["Upgrades"] = lista(a.Upgrades, jsonUpgrade);
  j["Relatos"] = jsonTextos(a.Relatos);
  return j;
}

}  // namespace

std::string dadosDoLaudo(const Atendimento& at, const Ficha& f, const Avaliacao& a, const Tempo& gerado) {
  J j = J::object();
  j["Gerado"] = gerado.rfc3339();
  j["Versao"] = produtoVersao;
  j["Atendimento"] = jsonAtendimento(at);
  J ficha;
  to_json(ficha, f);
  j["Ficha"] = std::move(ficha);
  j["Avaliacao"] = jsonAvaliacao(a);
  return jsonTexto(j, 2);
}
