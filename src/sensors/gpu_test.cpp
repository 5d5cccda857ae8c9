#include "sensors/gpu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include <nlohmann/json.hpp>

#include "base/arquivos.h"
#include "platform/arquivos_sistema.h"
#include "platform/plataforma.h"
#include "platform/simulated/computador.h"
#include "platform/simulated/contadores_simulado.h"
#include "platform/simulated/limpeza_simulada.h"

using namespace std::chrono_literals;

namespace {

using json = nlohmann::ordered_json;

std::shared_ptr<ContadoresSimulados> comAdaptadores(const json& graficos) {
  json raiz = {{"contadores", {{"graficos", graficos}}}};
  auto c = contadoresSimulados(raiz.dump(), "teste.json");
  if (!c) ADD_FAILURE() << c.error().mensagem;
  return c ? *c : nullptr;
}

// The NVIDIA tool: what it prints, and what it was asked.
class ProgramasFalsos : public Programas {
 public:
  SaidaPrograma resposta;
  std::vector<std::vector<std::string>> pedidos;
  std::vector<std::chrono::milliseconds> limites;
  SaidaPrograma rodar(std::chrono::milliseconds limite, const std::string& programa,
                      const std::vector<std::string>& argumentos) override {
    std::vector<std::string> p = {programa};
    p.insert(p.end(), argumentos.begin(), argumentos.end());
    pedidos.push_back(p);
    limites.push_back(limite);
    return resposta;
  }
  Falha iniciar(const std::string&, const std::vector<std::string>&) override { return falha("não"); }
};

SaidaPrograma saida(std::string s) {
  SaidaPrograma r;
  r.saida = std::move(s);
  r.codigo = 0;
  return r;
}

fs::path amostra(const std::string& nome) {
  if (const char* f = std::getenv("ZR_FONTE")) return caminho(f) / "testdata" / "computadores" / nome;
  return caminho(__FILE__).parent_path() / ".." / ".." / "testdata" / "computadores" / nome;
}

}  // namespace

TEST(TemperaturaD3DKMT, MaiorNaFaixaEAdaptadoresSempreFechados) {
  struct Caso {
    const char* nome;
    json graficos;
    double t;
    std::size_t fechados;
  };
  const Caso casos[] = {
      {"um sem leitura, outro com 65,5 °C", {{"adaptadores", {{{"temperatura", 0}}, {{"temperatura", 655}}}}}, 65.5, 2},
      {"consulta que falha também é fechada", {{"adaptadores", {{{"falha", true}}, {{"temperatura", 300}}}}}, 30, 2},
      {"15 e 125 °C ficam de fora", {{"adaptadores", {{{"temperatura", 150}}, {{"temperatura", 1250}}}}}, 0, 2},
      {"nenhum adaptador", {{"adaptadores", json::array()}}, 0, 0},
      {"33 adaptadores é resposta quebrada", {{"quantos", 33}, {"adaptadores", {{{"temperatura", 500}}}}}, 0, 0},
      {"32 ainda vale", {{"quantos", 32}, {"adaptadores", {{{"temperatura", 500}}}}}, 50, 1},
  };
  for (const auto& c : casos) {
    auto ct = comAdaptadores(c.graficos);
    ASSERT_TRUE(ct);
    EXPECT_DOUBLE_EQ(temperaturaD3DKMT(*ct), c.t) << c.nome;
    EXPECT_EQ(ct->adaptadoresFechados().size(), c.fechados) << c.nome;
  }
  auto semNucleo = contadoresSimulados(R"({"contadores": {}})", "x.json");
  ASSERT_TRUE(semNucleo);
  EXPECT_EQ(temperaturaD3DKMT(**semNucleo), 0);
}

TEST(TemperaturaNvidia, MaiorValorAbaixoDe125) {
  struct Caso {
    std::string saida;
    double t;
  };
  const Caso casos[] = {
      {"45\r\n61\r\n", 61}, {" 52 \n", 52}, {"130\n70\n", 70}, {"[N/A]\n", 0}, {"", 0}, {"47.5", 47.5}, {"12abc\n", 0},
  };
  for (const auto& c : casos) EXPECT_DOUBLE_EQ(maiorTemperaturaNvidia(c.saida), c.t) << c.saida;

  ProgramasFalsos p;
  p.resposta = saida("45\r\n61\r\n");
  EXPECT_EQ(temperaturaNvidia(p, "C:\\Windows\\System32\\nvidia-smi.exe"), 61);
  ASSERT_EQ(p.pedidos.size(), 1u);
  EXPECT_EQ(p.pedidos[0], (std::vector<std::string>{"C:\\Windows\\System32\\nvidia-smi.exe",
                                                     "--query-gpu=temperature.gpu", "--format=csv,noheader,nounits"}));
  EXPECT_EQ(p.limites[0], 5s);

  p.resposta.erro = Erro("nvidia-smi terminou com o código 9");
  EXPECT_EQ(temperaturaNvidia(p, "nvidia-smi.exe"), 0);
  EXPECT_EQ(temperaturaNvidia(p, ""), 0);   // no tool: nothing is run
  EXPECT_EQ(p.pedidos.size(), 2u);
}

TEST(LerGPU, WindowsDepoisNVIDIA) {
  auto programas = std::make_shared<ProgramasFalsos>();
  programas->resposta = saida("45\n61\n");
  FontesGPU f;
  f.programas = programas;
  f.nvidia = "nvidia-smi.exe";

  f.contadores = comAdaptadores({{"adaptadores", {{{"temperatura", 583}}}}});
  LeituraGPU l = lerGPU(f);
  EXPECT_EQ(l.Fonte, "Windows");
  EXPECT_DOUBLE_EQ(l.Temperatura, 58.3);
  EXPECT_TRUE(programas->pedidos.empty());

  // An adapter that reports 0 has no sensor: the tool is asked.
  f.contadores = comAdaptadores({{"adaptadores", {{{"temperatura", 0}}}}});
  l = lerGPU(f);
  EXPECT_EQ(l.Fonte, "NVIDIA");
  EXPECT_EQ(l.Temperatura, 61);

  f.nvidia.clear();
  l = lerGPU(f);
  EXPECT_EQ(l.Fonte, "");
  EXPECT_EQ(l.Temperatura, 0);
  EXPECT_EQ(lerGPU(FontesGPU{}).Fonte, "");
}

TEST(LerGPU, AmostraGamerAchaONvidiaSmiNaSystem32) {
  auto arquivo = textoDoCaminho(amostra("gamer-superio.json"));
  auto c = ComputadorSimulado::carregarArquivo(arquivo, {});
  ASSERT_TRUE(c) << c.error().mensagem;
  auto lz = limpezaDoComputador(*c);
  ASSERT_TRUE(lz) << lz.error().mensagem;
  auto ct = contadoresDoComputador(*c);
  ASSERT_TRUE(ct) << ct.error().mensagem;
  Plataforma p;
  p.sistema = *c;
  p.programas = *c;
  p.arquivos = lz->arquivos;
  p.contadores = *ct;
  FontesGPU f = fontesGPU(p);
  EXPECT_EQ(f.nvidia, "C:\\Windows\\System32\\nvidia-smi.exe");
  LeituraGPU l = lerGPU(f);
  EXPECT_EQ(l.Fonte, "NVIDIA");
  EXPECT_EQ(l.Temperatura, 47);

  // Without the tool in System32 nor in Program Files: nothing.
  auto vazio = ComputadorSimulado::carregar(R"({"ambiente": {"SystemRoot": "C:\\Windows"}})", {});
  ASSERT_TRUE(vazio);
  auto lzv = limpezaSimulada(*vazio, "{}", "vazio.json");
  ASSERT_TRUE(lzv);
  EXPECT_EQ(acharNvidiaSmi(**vazio, *lzv->arquivos), "");
}
