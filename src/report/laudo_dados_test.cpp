#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "base/json.h"
#include "base/texto.h"
#include "record/ficha_json.h"
#include "report/laudo.h"
#include "report/teste/laudo.h"

namespace {

using J = nlohmann::ordered_json;

std::vector<std::string> chaves(const J& o) {
  std::vector<std::string> r;
  for (auto it = o.begin(); it != o.end(); ++it) r.push_back(it.key());
  return r;
}

}  // namespace

TEST(ArquivoDeDados, MembrosEmOrdem) {
  auto gerado = teste_laudo::inicio(7);
  std::string t = dadosDoLaudo(teste_laudo::atendimento(), teste_laudo::ficha(), teste_laudo::avaliacao(), gerado);
  auto j = jsonLer(t);
  ASSERT_TRUE(j) << j.error().mensagem;
  EXPECT_EQ(chaves(*j), (std::vector<std::string>{"Gerado", "Versao", "Atendimento", "Ficha", "Avaliacao"}));
  EXPECT_EQ((*j)["Gerado"], "2025-03-14T09:07:30.123456789-03:00");
  EXPECT_EQ((*j)["Versao"], "1.6.0");
  EXPECT_EQ(chaves((*j)["Atendimento"]),
            (std::vector<std::string>{"Cliente", "OS", "Telefone", "Problema", "Tecnico", "PecaLigar", "Inicio"}));
  EXPECT_EQ((*j)["Atendimento"]["Inicio"], "2025-03-14T09:05:30.123456789-03:00");
  EXPECT_EQ((*j)["Atendimento"]["Problema"], teste_laudo::problemaHostil);
  const J& a = (*j)["Avaliacao"];
  EXPECT_EQ(chaves(a), (std::vector<std::string>{"Nota", "Classe", "Cor", "Resumo", "NotaCPU", "NotaRAM",
                                                 "NotaDisco", "NotaSaude", "Partes", "Upgrades", "Relatos"}));
  EXPECT_EQ(chaves(a["Partes"][0]), (std::vector<std::string>{"Nome", "Status", "Titulo", "Detalhe", "Itens"}));
  EXPECT_EQ(chaves(a["Upgrades"][0]),
            (std::vector<std::string>{"ID", "Titulo", "Motivo", "Ganho", "Peca", "Prioridade"}));
  EXPECT_EQ(a["Upgrades"][2]["Prioridade"], 3);
  // The record is written as the computer record's own JSON.
  EXPECT_EQ((*j)["Ficha"], J::parse(fichaParaJSON(teste_laudo::ficha())));
}

TEST(ArquivoDeDados, FormaDosValores) {
  Avaliacao vazia;
  Atendimento at;
  std::string t = dadosDoLaudo(at, Ficha{}, vazia, teste_laudo::inicio());
  auto j = jsonLer(t);
  ASSERT_TRUE(j);
  // Lists never filled are null; the zero time is written as the files always wrote it.
  EXPECT_TRUE((*j)["Avaliacao"]["Partes"].is_null());
  EXPECT_TRUE((*j)["Avaliacao"]["Upgrades"].is_null());
  EXPECT_TRUE((*j)["Avaliacao"]["Relatos"].is_null());
  EXPECT_EQ((*j)["Atendimento"]["Inicio"], "0001-01-01T00:00:00Z");
  EXPECT_TRUE(texto::comeca(t, "{\n  \"Gerado\": "));

  auto cheio = dadosDoLaudo(teste_laudo::atendimento(), teste_laudo::ficha(), teste_laudo::avaliacao(),
                            teste_laudo::inicio());
  EXPECT_FALSE(texto::contem(cheio, "<"));
  EXPECT_FALSE(texto::contem(cheio, ">"));
  EXPECT_FALSE(texto::contem(cheio, "&"));
  EXPECT_TRUE(texto::contem(cheio, "\\u003cscript\\u003ewindow.__xss=3\\u003c/script\\u003enão liga \\u0026 esquenta"));
}

TEST(ArquivoDeDados, OutraVisitaLeODesempenho) {
  auto f = teste_laudo::ficha();
  auto d = std::make_shared<Desempenho>();
  d->CPU1 = 2100;
  d->CPUN = 9800;
  d->Threads = 8;
  d->Notas.Geral = 6.8;
  d->Medido = teste_laudo::inicio(20);
  d->PC = std::string(64, 'a');
  f.Desempenho = d;
  std::string t = dadosDoLaudo(teste_laudo::atendimento(), f, teste_laudo::avaliacao(), teste_laudo::inicio());
  auto j = jsonLer(t);
  ASSERT_TRUE(j);
  // A later run reads "Ficha" → "Desempenho" back with the record's reader.
  auto lida = fichaDeJSON((*j)["Ficha"].dump());
  ASSERT_TRUE(lida);
  ASSERT_TRUE(lida->Desempenho);
  EXPECT_DOUBLE_EQ(lida->Desempenho->CPUN, 9800);
  EXPECT_DOUBLE_EQ(lida->Desempenho->Notas.Geral, 6.8);
  EXPECT_EQ(lida->Desempenho->Medido, d->Medido);
  EXPECT_EQ(lida->Desempenho->PC, d->PC);
}
