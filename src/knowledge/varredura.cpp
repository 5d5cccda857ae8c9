#include "knowledge/varredura.h"

#include "base/formato.h"
#include "dialogo/dialogo.h"

std::string textoLido(const VarreduraDisco& v) {
  if (v.Completa) return "disco inteiro lido";
  return formatar("amostra de %s%% do disco lida", num(v.PctLido, 0));
}

MotivosVarredura motivosVarredura(const VarreduraDisco* v) {
  MotivosVarredura m;
  if (!v || !v->Erro.empty()) return m;
  if (v->Erros > 0) {
    std::string parou = v->Parou.empty() ? std::string() : " (" + v->Parou + ")";
    m.Problemas.push_back(formatar("%d %s na leitura completa%s", v->Erros,
                                   v->Erros == 1 ? "trecho que não deu pra ler" : "trechos que não deu pra ler",
                                   parou));
  }
  if (v->Lentos >= 5)
    m.Avisos.push_back(formatar(
        "%d trechos lentos na leitura completa (começo de desgaste ou superaquecimento)", v->Lentos));
  return m;
}
