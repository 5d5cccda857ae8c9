// A whole run of the program against the fake maker service: the intake picks
// the CRM's first open order in auto mode and the saved report goes back to it.
// The program is named by ZR_PROGRAMA (see teste/rodada.h); the test is
// skipped when that is not set.
#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "base/arquivos.h"
#include "base/texto.h"
#include "dialogo/dialogo.h"
#include "base/teste/pasta_temporaria.h"
#include "service/teste/servico_falso.h"
#include "shop/teste/rodada.h"

using json = nlohmann::ordered_json;

namespace {

using rodada::ler;

// The only file of a folder whose name starts with `prefixo`.
fs::path unico(const fs::path& pasta, const std::string& prefixo) {
  fs::path achado;
  int n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(pasta, ec))
    if (textoDoCaminho(e.path().filename()).starts_with(prefixo)) {
      achado = e.path();
      ++n;
    }
  return n == 1 ? achado : fs::path();
}

}  // namespace

TEST(CRMPontaAPonta, AutoMandaOLaudoParaAPrimeiraOS) {
  const char* programa = std::getenv("ZR_PROGRAMA");
  if (!programa || !*programa) GTEST_SKIP() << "ZR_PROGRAMA não aponta o programa";

  auto f = ServicoFalso::iniciar();
  ASSERT_TRUE(f) << f.error().mensagem;
  auto& falso = **f;
  json lista = {
      {"os", json::array({{{"numero", 1284}, {"cliente", "Ana Souza"}, {"telefone", "(21) 98888-1111"},
                           {"equipamento", "Notebook Lenovo"}, {"defeito", "desliga sozinho"}, {"situacao", "aberta"},
                           {"tecnico", 9}},
                          {{"numero", 1290}, {"cliente", "Padaria Bom Dia"}, {"tecnico", 3}}})},
      {"tecnicos", json::array({{{"id", 3}, {"nome", "Carlos"}}, {{"id", 9}, {"nome", "Davi"}}})},
  };
  falso.responder("GET", "/api/v1/crm/os", {200, lista.dump()});
  falso.responder("POST", "/api/v1/crm/os/1284/inicio", {200, "{}"});
  falso.responder("POST", "/api/v1/crm/os/1284/laudo", {200, R"({"ok":true})"});

  // The program runs from a folder of its own, where the shop's code is kept.
  PastaTemporaria raiz("zr-crm-e2e-");
  const std::string codigo = "Zk-e2e-4410";
  auto [status, out] = rodada::rodar(programa, raiz, codigo, falso.base());
  ASSERT_EQ(status, 0) << out;

  EXPECT_NE(out.find("  Mandando o laudo pra OS 1284 no CRM..."), std::string::npos) << out;
  EXPECT_NE(out.find("  Laudo guardado na OS 1284 do CRM."), std::string::npos) << out;
  EXPECT_EQ(out.find(codigo), std::string::npos);  // the code is never printed

  // The order was read and started once, with the order's technician.
  auto lidas = falso.pedidos("GET", "/api/v1/crm/os");
  ASSERT_EQ(lidas.size(), 1u);
  EXPECT_EQ(lidas[0].cabecalho("Authorization"), "Zelk " + codigo);
  auto inicio = falso.pedidos("POST", "/api/v1/crm/os/1284/inicio");
  ASSERT_EQ(inicio.size(), 1u);
  EXPECT_EQ(inicio[0].corpo, R"({"tecnico":9})");
  EXPECT_TRUE(falso.pedidos("POST", "/api/v1/crm/os").empty());

  // The service-call folder is named after the order and holds the report and the data file.
  fs::path pasta = raiz / "historico" / caminho("HISTÓRICO DE ATENDIMENTOS") / caminho("Ana Souza - OS 1284");
  ASSERT_TRUE(fs::is_directory(pasta)) << out;
  fs::path laudo = unico(pasta, "Laudo ");
  fs::path dados = unico(pasta, "dados ");
  ASSERT_FALSE(laudo.empty());
  ASSERT_FALSE(dados.empty());
  json d = json::parse(ler(dados));
  EXPECT_EQ(d["Atendimento"]["OS"], "1284");
  EXPECT_EQ(d["Atendimento"]["Tecnico"], "Davi");
  EXPECT_EQ(d["Atendimento"]["Cliente"], "Ana Souza");

  // The report body matches what the run saved.
  auto envios = falso.pedidos("POST", "/api/v1/crm/os/1284/laudo");
  ASSERT_EQ(envios.size(), 1u);
  EXPECT_EQ(envios[0].cabecalho("Authorization"), "Zelk " + codigo);
  EXPECT_EQ(envios[0].cabecalho("Content-Type"), "application/json");
  json c = json::parse(envios[0].corpo);
  std::vector<std::string> chaves;
  for (const auto& [k, v] : c.items()) chaves.push_back(k);
  EXPECT_EQ(chaves, (std::vector<std::string>{"nota", "classe", "resumo", "sugestoes", "html", "equipamento"}));
  const json& a = d["Avaliacao"];
  EXPECT_EQ(c["nota"], num(a["Nota"].get<double>(), 1));
  EXPECT_EQ(c["classe"], a["Classe"]);
  EXPECT_EQ(c["resumo"], a["Resumo"]);
  json esperadas = json::array();
  if (a["Upgrades"].is_array())
    for (const auto& u : a["Upgrades"])
      esperadas.push_back(
          {{"titulo", u["Titulo"]}, {"motivo", u["Motivo"]}, {"peca", u["Peca"]}, {"prioridade", u["Prioridade"]}});
  EXPECT_EQ(c["sugestoes"], esperadas);
  EXPECT_EQ(c["html"], ler(laudo));
  const json& comp = d["Ficha"]["Computador"];
  EXPECT_EQ(c["equipamento"],
            texto::aparar(comp["Fabricante"].get<std::string>() + " " + comp["Modelo"].get<std::string>()));
  EXPECT_FALSE(c["equipamento"].get<std::string>().empty());
}
