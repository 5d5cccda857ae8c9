// Whole runs of the program against a maker service that misbehaves: each
// run still ends normally, writes its report, and says only what the failed
// call is meant to say. The program is named by ZR_PROGRAMA (see
// teste/rodada.h); the test is skipped when that is not set. Stalls that
// last a whole time limit are few here: the client tests cover the rest.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <nlohmann/json.hpp>

#include "base/arquivos.h"
#include "base/texto.h"
#include "base/teste/pasta_temporaria.h"
#include "service/teste/servico_falso.h"
#include "shop/teste/rodada.h"

using json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

const std::string rotaLista = "/api/v1/crm/os";
const std::string rotaInicio = "/api/v1/crm/os/1284/inicio";
const std::string rotaLaudo = "/api/v1/crm/os/1284/laudo";
const std::string rotaModelo = "/api/v1/modelo";

const std::string mandando = "  Mandando o laudo pra OS 1284 no CRM...";
const std::string guardado = "  Laudo guardado na OS 1284 do CRM.";
const std::string naoMandou = "  Não consegui mandar o laudo pro CRM (";
const std::string semConexaoBase = "sem conexão (vale a cópia do programa)";

std::string listaBoa() {
  json j = {{"os", json::array({{{"numero", 1284}, {"cliente", "Ana Souza"}, {"tecnico", 9}}})},
            {"tecnicos", json::array({{{"id", 9}, {"nome", "Davi"}}})}};
  return j.dump();
}

RespostaFalsa mal(Desvio d, std::string corpo = {}, std::size_t tamanho = 0) {
  RespostaFalsa r{200, std::move(corpo)};
  r.desvio = d;
  r.tamanho = tamanho;
  return r;
}

using rodada::gravar;
using rodada::ler;

// Files under `pasta` (any depth) whose name starts with `prefixo`.
int contar(const fs::path& pasta, const std::string& prefixo) {
  int n = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(pasta, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file() && textoDoCaminho(it->path().filename()).starts_with(prefixo)) ++n;
  return n;
}

struct Caso {
  const char* nome;
  std::function<void(ServicoFalso&)> roteiro;
  bool comOS;                        // the run is tied to order 1284 (the list was read)
  std::vector<std::string> presentes;
  std::vector<std::string> ausentes;
};

}  // namespace

TEST(ServicoHostilPontaAPonta, ORodarTerminaComOServicoQuebrado) {
  const char* programa = std::getenv("ZR_PROGRAMA");
  if (!programa || !*programa) GTEST_SKIP() << "ZR_PROGRAMA não aponta o programa";

  const Caso casos[] = {
      {"lista e base com a conexão cortada",
       [](ServicoFalso& f) {
         f.responder("GET", rotaLista, mal(Desvio::fecharJa));
         f.responder("GET", rotaModelo, mal(Desvio::fecharNoMeio, R"({"modelo":null})"));
       },
       false, {semConexaoBase}, {"no CRM", "pro CRM"}},
      {"lista 500 sem corpo, base 500 com corpo",
       [](ServicoFalso& f) {
         f.responder("GET", rotaLista, {500, "", {}, ""});
         f.responder("GET", rotaModelo, {500, R"({"erro":"fora do ar"})"});
       },
       false, {"ainda não conhece (entrou na fila de pesquisa)"}, {"no CRM", "pro CRM", semConexaoBase}},
      {"lista cortada no meio do JSON, base aninhada demais",
       [](ServicoFalso& f) {
         f.responder("GET", rotaLista, {200, listaBoa().substr(0, 40)});
         f.responder("GET", rotaModelo, {200, R"({"modelo":)" + ServicoFalso::jsonAninhado(100000) + "}"});
       },
       false, {semConexaoBase}, {"no CRM", "pro CRM"}},
      {"lista e base enormes",
       [](ServicoFalso& f) {
         f.responder("GET", rotaLista, mal(Desvio::enorme, R"({"os":[{"numero":1284},)", 64u << 20));
         RespostaFalsa r = mal(Desvio::enorme, R"({"modelo":{"nome":"x"},)", 64u << 20);
         r.emPedacos = true;
         f.responder("GET", rotaModelo, r);
       },
       false, {semConexaoBase}, {"no CRM", "pro CRM"}},
      {"laudo recusado com 500",
       [](ServicoFalso& f) {
         f.responder("GET", rotaLista, {200, listaBoa()});
         f.responder("POST", rotaInicio, {200, "{}"});
         f.responder("POST", rotaLaudo, {500, "<h1>erro</h1>", {}, "text/html"});
       },
       true, {mandando, naoMandou + "CRM respondeu HTTP 500). Ele está salvo no pendrive."}, {guardado}},
      {"laudo com a conexão cortada, início parado até o limite",
       [](ServicoFalso& f) {
         f.responder("GET", rotaLista, {200, listaBoa()});
         f.responder("POST", rotaInicio, mal(Desvio::calarAntes));
         f.responder("POST", rotaLaudo, mal(Desvio::fecharJa));
       },
       true, {mandando, naoMandou + "falha na conexão com 127.0.0.1 ("}, {guardado}},
      {"laudo aceito com Content-Length errado",
       [](ServicoFalso& f) {
         f.responder("GET", rotaLista, {200, listaBoa()});
         f.responder("POST", rotaInicio, mal(Desvio::fecharNoMeio, R"({"ok":true})"));
         f.responder("POST", rotaLaudo, mal(Desvio::tamanhoErrado, R"({"ok":true})", 4));
       },
       true, {mandando, guardado}, {naoMandou}},
  };

  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto f = ServicoFalso::iniciar();
    ASSERT_TRUE(f) << f.error().mensagem;
    auto& falso = **f;
    c.roteiro(falso);

    PastaTemporaria raiz("zr-hostil-e2e-");
    const std::string codigo = "Zk-hostil-7731";
    std::string extra;
    if (rodada::emulador().empty()) {
      // The notebook sample as a model the built-in base does not know, so
      // the run asks the (misbehaving) service about it.
      const char* fonte = std::getenv("ZR_FONTE");
      ASSERT_TRUE(fonte && *fonte) << "ZR_FONTE não aponta a árvore do programa";
      json m = json::parse(ler(caminho(fonte) / "testdata" / "computadores" / "notebook-nvme-win11.json"));
      auto& cimv2 = m["wmi"]["root\\cimv2"];
      cimv2["Win32_ComputerSystem"][0]["Model"] = "83ZZ";
      cimv2["Win32_ComputerSystemProduct"][0]["Name"] = "83ZZ";
      cimv2["Win32_ComputerSystemProduct"][0]["Version"] = "IdeaPad Teste 15";
      gravar(raiz / "maquina.json", m.dump());
      extra = " -maquina '" + textoDoCaminho(raiz / "maquina.json") + "'";
    }
    auto [status, out] = rodada::rodar(programa, raiz, codigo, falso.base(), extra);
    ASSERT_EQ(status, 0) << out;

    // The report and the data file were written, in the order's folder when there is one.
    fs::path historico = raiz / "historico" / caminho("HISTÓRICO DE ATENDIMENTOS");
    EXPECT_EQ(contar(historico, "Laudo "), 1) << out;
    EXPECT_EQ(contar(historico, "dados "), 1) << out;
    EXPECT_EQ(fs::is_directory(historico / caminho("Ana Souza - OS 1284")), c.comOS) << out;
    EXPECT_NE(out.find("  Salvo em: "), std::string::npos) << out;
    for (const auto& s : c.presentes) EXPECT_NE(out.find(s), std::string::npos) << s << "\n" << out;
    for (const auto& s : c.ausentes) EXPECT_EQ(out.find(s), std::string::npos) << s << "\n" << out;
    EXPECT_EQ(out.find(codigo), std::string::npos);

    // The list was asked once; the report goes only to an order that was read.
    EXPECT_EQ(falso.pedidos("GET", rotaLista).size(), 1u);
    EXPECT_EQ(falso.pedidos("POST", rotaLaudo).size(), c.comOS ? 1u : 0u);
    EXPECT_EQ(falso.pedidos("POST", rotaInicio).size(), c.comOS ? 1u : 0u);
    EXPECT_TRUE(falso.pedidos("POST", rotaLista).empty());
  }
}
