// Whole stress runs on a simulated computer, short: the four phases with
// real workers over real memory, a sampler and a video page that answer
// like the real ones, the marker while the phases run, the Windows hardware
// errors from the simulated event log, and the report's stress block.
#include "checks/estresse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>

#include <nlohmann/json.hpp>

#include "base/arquivos.h"
#include "base/json.h"
#include "base/texto.h"
#include "base/teste/pasta_temporaria.h"
#include "platform/plataforma.h"
#include "platform/simulated/computador.h"
#include "platform/simulated/contadores_simulado.h"
#include "reading/ler_sensores.h"
#include "report/avaliacao.h"
#include "report/laudo.h"
#include "dialogo/dialogo.h"
#include "dialogo/teste/console.h"
#include "record/atendimento.h"
#include "shop/loja.h"

using namespace std::chrono_literals;

namespace {

constexpr const char* computador = R"({
  "nomeMaquina": "BANCADA-7",
  "memoria": {"totalMB": 2048, "livreMB": 100},
  "energia": {"linhaAC": 0, "bateria": 1},
  "programas": [
    {"programa": "wevtutil", "contem": ["qe", "System", "WHEA-Logger", "Level=3", "SystemTime>="],
     "saida": "<Event xmlns='http://schemas.microsoft.com/win/2004/08/events/event'><System><Provider Name='Microsoft-Windows-WHEA-Logger'/><EventID>19</EventID><Level>3</Level><TimeCreated SystemTime='2026-12-18T14:00:01.000Z'/></System></Event>"},
    {"programa": "wevtutil", "contem": ["qe", "System", "WHEA-Logger", "Level=1 or Level=2", "SystemTime>="],
     "saida": ""}
  ]
})";

// Reads like the performance counters; notes which marker each phase had on
// disk (the notes outlive the sampler, which the test closes).
struct Notas {
  std::mutex mu;
  int leituras = 0;
  std::vector<std::string> fasesNaMarca;
};
class AmostradorFalso : public AmostradorEstresse {
 public:
  AmostradorFalso(std::vector<std::string> marcas, std::shared_ptr<Notas> notas)
      : marcas_(std::move(marcas)), notas_(std::move(notas)) {}
  LeituraMedidor ler() override {
    std::lock_guard g(notas_->mu);
    ++notas_->leituras;
    auto t = lerArquivo(caminho(marcas_[0]));
    if (t) {
      auto j = jsonLer(*t);
      if (j && j->contains("Fase")) notas_->fasesNaMarca.push_back((*j)["Fase"].get<std::string>());
    }
    return {3000, 100, 70};
  }

 private:
  std::vector<std::string> marcas_;
  std::shared_ptr<Notas> notas_;
};

// A page that connects when drawing is switched on and then draws 30 frames
// per second of 50 million pixels.
class VideoSimulado : public VideoEstresse {
 public:
  std::string endereco() override { return "http://127.0.0.1:4321/abc/"; }
  void ligar() override { ligado = true; }
  bool conectou() override { return pagina; }
  // The page comes while the test waits for it, once drawing is on.
  bool esperarConexao(std::chrono::milliseconds) override {
    ++esperas;
    if (ligado) pagina = true;
    return pagina.load();
  }
  estadoGPU estado() override {
    estadoGPU e;
    if (!pagina) return e;
    e.FPS = 30;
    e.Mpix = 50;
    e.Quadros = quadros += 30;
    e.Placa = "Intel UHD Graphics 620";
    return e;
  }
  void parar() override { parado = true; }
  std::atomic<bool> ligado{false}, pagina{false}, parado{false};
  std::atomic<int> esperas{0};
  std::atomic<int64_t> quadros{0};
};

class PlacaFalsa : public SensoresDaPlaca {
 public:
  std::vector<std::string> nomesDosChips() override { return {"Nuvoton NCT6798D"}; }
  std::vector<LeituraPlaca> ler() override { return {{"VRM (MOS)", 60.0 + (++n % 5)}, {"Chipset", 50}}; }
  std::vector<Ventoinha> lerVentoinhas() override { return {{"CPU", 1200 + (n % 3) * 10, true, false}, {"Sistema 1", 0}}; }
  int n = 0;
};

class Estresse : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(raiz / "pendrive");
    auto c = ComputadorSimulado::carregar(computador, OpcoesComputador{});
    ASSERT_TRUE(c) << c.error().mensagem;
    pc = *c;
    r.plataforma.sistema = pc;
    r.plataforma.programas = pc;
    r.plataforma.wmi = pc;
    r.marcas = caminhosMarca(textoDoCaminho(raiz / "pendrive"), textoDoCaminho(raiz / "Documentos"));
    r.novoAmostrador = [this]() -> std::unique_ptr<AmostradorEstresse> {
      return std::make_unique<AmostradorFalso>(r.marcas, notas);
    };
    r.iniciarVideo = [this]() -> Resultado<std::shared_ptr<VideoEstresse>> { return video; };
    r.temperaturaVideo = [] { return 65.0; };
    r.abrirNavegador = [this](const std::string& e) -> Falha {
      abertos.push_back(e);
      return {};
    };
    r.placa = [this] { return placa; };
    r.intervalo = 100ms;
    r.esperaConexao = 50ms;
    r.esperaCarregador = 1ms;
    usarConsole(con);
    definirJanela(nullptr);
    definirAuto(true);
    iniciarConsole();
  }
  void TearDown() override {
    definirAuto(false);
    definirJanela(nullptr);
    usarConsole(nullptr);
  }

  PastaTemporaria raiz{"zr-estresse-"};
  std::shared_ptr<ComputadorSimulado> pc;
  RecursosEstresse r;
  std::shared_ptr<Notas> notas = std::make_shared<Notas>();
  std::shared_ptr<VideoSimulado> video = std::make_shared<VideoSimulado>();
  std::shared_ptr<PlacaFalsa> placa = std::make_shared<PlacaFalsa>();
  std::vector<std::string> abertos;
  std::shared_ptr<ConsoleFalso> con = std::make_shared<ConsoleFalso>();
};

TEST_F(Estresse, QuatroFasesNoComputadorSimulado) {
  Ficha f;
  ResultadoEstresse e = fazerEstresse(f, 4s, r);

  ASSERT_EQ(e.Fases.size(), 4u);
  EXPECT_EQ(e.Minutos, 0);
  EXPECT_FALSE(e.Inicio.ehZero());
  EXPECT_TRUE(e.NaBateria);  // auto mode goes on on battery, and the report says so
  const auto& cpu = e.Fases[0];
  const auto& mem = e.Fases[1];
  const auto& vid = e.Fases[2];
  const auto& tudo = e.Fases[3];
  EXPECT_EQ(cpu.Nome, "Processador");
  EXPECT_EQ(tudo.Nome, "Tudo junto");
  for (const auto& fase : e.Fases) {
    EXPECT_EQ(fase.Segundos, 1) << fase.Nome;
    EXPECT_EQ(fase.TempMaxCPU, 70) << fase.Nome;
  }

  // Processor: the real load, every cycle equal to the reference.
  EXPECT_EQ(cpu.Erros, 0);
  EXPECT_EQ(cpu.ClockMedioMHz, 3000);
  EXPECT_EQ(cpu.ClockMinMHz, 3000);
  EXPECT_EQ(cpu.UsoMedio, 100);
  EXPECT_EQ(cpu.MBTestados, 0);
  EXPECT_EQ(cpu.GPUNome, "");
  ASSERT_EQ(cpu.PlacaMax.size(), 2u);
  EXPECT_EQ(cpu.PlacaMax[0].Nome, "VRM (MOS)");
  EXPECT_GT(cpu.PlacaMax[0].C, 60);
  ASSERT_EQ(cpu.VentMax.size(), 1u);  // the stopped fan is not kept
  EXPECT_TRUE(cpu.VentMax[0].CPU);
  EXPECT_FALSE(cpu.CoolerParado);
  EXPECT_EQ(cpu.Resultado, "aprovado");

  // Memory: 99 % of the free 100 MB, real passes over it; 4 % of the total is not a test.
  EXPECT_EQ(mem.MBTestados, 99);
  EXPECT_EQ(mem.MBTotal, 2048);
  EXPECT_GT(mem.MBps, 0);
  EXPECT_EQ(mem.Erros, 0);
  EXPECT_EQ(mem.ClockMedioMHz, 0);  // no processor workers, no clock figures
  EXPECT_EQ(mem.Resultado, "nao_testado");

  // Video: the page's figures.
  EXPECT_EQ(vid.GPUNome, "Intel UHD Graphics 620");
  EXPECT_EQ(vid.FPSMedio, 30);
  EXPECT_EQ(vid.MpixSustentado, 50);
  EXPECT_GT(vid.QuadrosGPU, 0);
  EXPECT_EQ(vid.TempMaxGPU, 65);
  EXPECT_EQ(vid.SegEscondida, 0);
  EXPECT_EQ(vid.Resultado, "aprovado");

  // Everything together, then the one corrected WHEA error of the event log.
  EXPECT_GT(tudo.MBTestados, 0);
  EXPECT_GT(tudo.ClockMedioMHz, 0);
  EXPECT_GT(tudo.FPSMedio, 0);
  EXPECT_EQ(e.WHEAGraves, 0);
  EXPECT_EQ(e.WHEACorrig, 1);
  EXPECT_EQ(tudo.WHEA, 1);
  EXPECT_EQ(tudo.Resultado, "atencao");
  EXPECT_EQ(tudo.Motivos.back(), "o Windows corrigiu 1 erro de hardware durante o teste");
  EXPECT_EQ(e.Resultado, "atencao");

  // The page opened in the browser, drawing switched on, the server stopped.
  EXPECT_EQ(abertos, std::vector<std::string>{"http://127.0.0.1:4321/abc/"});
  EXPECT_TRUE(video->parado);
  EXPECT_EQ(video->esperas.load(), 1);  // connected from the first video phase on

  // The marker named each phase while it ran and is gone now.
  std::vector<std::string> vistas;
  for (const auto& n : notas->fasesNaMarca)
    if (vistas.empty() || vistas.back() != n) vistas.push_back(n);
  EXPECT_EQ(vistas, (std::vector<std::string>{"Processador", "Memória", "Placa de vídeo", "Tudo junto"}));
  EXPECT_FALSE(fs::exists(caminho(r.marcas[0])));
  EXPECT_FALSE(fs::exists(caminho(r.marcas[1])));

  const std::string s = con->saida();
  EXPECT_NE(s.find("TESTE DE ESTRESSE · 0:04"), std::string::npos);
  EXPECT_NE(s.find("  O notebook está na BATERIA"), std::string::npos);
  EXPECT_NE(s.find("  1/4 Processador    aprovado    3 GHz médio · máx. 70 °C"), std::string::npos) << s;
  EXPECT_NE(s.find("  2/4 Memória        não testado máx. 70 °C · 0,1 GB testados"), std::string::npos) << s;
  EXPECT_NE(s.find("  RESULTADO: aprovado com observações"), std::string::npos);
  // Output that is not a console gets no progress line.
  EXPECT_EQ(s.find(" / 0:01"), std::string::npos);

  // The report carries the stress block.
  f.Estresse = std::make_shared<ResultadoEstresse>(e);
  Loja loja;
  loja.Nome = "Loja Teste";
  Atendimento at;
  at.Cliente = "Cliente";
  at.Inicio = Tempo::agora();
  auto laudo = salvarLaudo(textoDoCaminho(raiz / "pendrive"), f, avaliar(f), loja, at, textoDoCaminho(raiz));
  ASSERT_TRUE(laudo) << laudo.error().mensagem;
  auto html = lerArquivo(caminho(*laudo));
  ASSERT_TRUE(html);
  EXPECT_NE(html->find("Teste de estresse · 0 min"), std::string::npos);
  for (const char* nome : {"Processador", "Memória", "Placa de vídeo", "Tudo junto"})
    EXPECT_NE(html->find(std::string("<b>") + nome + " · 0:01"), std::string::npos) << nome;
  EXPECT_NE(html->find("o Windows corrigiu 1 erro de hardware durante o teste"), std::string::npos);
}

TEST_F(Estresse, NaJanelaOVideoApareceNelaESaiNoFim) {
  auto j = std::make_shared<JanelaFalsa>();
  definirAuto(false);
  definirJanela(j);
  j->respostas = {"liguei"};
  Ficha f;
  ResultadoEstresse e = fazerEstresse(f, 400ms, r);
  definirJanela(nullptr);
  ASSERT_EQ(e.Fases.size(), 4u);
  EXPECT_EQ(j->enderecosVideo, (std::vector<std::string>{"http://127.0.0.1:4321/abc/", ""}));
  EXPECT_TRUE(abertos.empty());
  ASSERT_FALSE(j->perguntas.empty());
  EXPECT_EQ(j->perguntas[0].titulo, "Notebook na bateria");
  EXPECT_TRUE(e.NaBateria);  // the simulated charger stays off
  EXPECT_NE(j->saida().find("O teste da placa de vídeo aparece nesta janela."), std::string::npos);
}

TEST_F(Estresse, SemServidorDeVideoAsFasesDeVideoNaoTemNumeros) {
  r.iniciarVideo = []() -> Resultado<std::shared_ptr<VideoEstresse>> { return falha("porta recusada"); };
  r.semNavegador = true;
  Ficha f;
  ResultadoEstresse e = fazerEstresse(f, 400ms, r);
  ASSERT_EQ(e.Fases.size(), 4u);
  EXPECT_NE(con->saida().find("  Não deu para preparar o teste do vídeo: porta recusada\r\n"),
            std::string::npos);
  EXPECT_EQ(e.Fases[2].GPUNome, "");
  EXPECT_EQ(e.Fases[2].QuadrosGPU, 0);
  EXPECT_EQ(e.Fases[2].Resultado, "aprovado");  // the page checks need the server
  EXPECT_EQ(con->saida().find("Página do teste de vídeo"), std::string::npos);
}

TEST_F(Estresse, EnderecoDaPaginaComSemNavegador) {
  r.semNavegador = true;
  Ficha f;
  (void)fazerEstresse(f, 400ms, r);
  EXPECT_NE(con->saida().find("  Página do teste de vídeo: http://127.0.0.1:4321/abc/\r\n"), std::string::npos);
  EXPECT_TRUE(abertos.empty());
}

TEST_F(Estresse, TrabalhadorComCicloPerturbadoReprova) {
  // Worker 2 of 3 comes back with a different sum on every cycle.
  const ResultadoCiclo ref = cicloDeReferencia();
  r.cicloDoTrabalhador = [&ref](int w) -> CicloCPU {
    if (w != 2) return {};
    return [ref] {
      ResultadoCiclo c = ref;
      c.S += 1e-9;
      return c;
    };
  };
  AmostradorFalso a(r.marcas, notas);
  FaseEstresse f = rodarFase({"Processador", 3, 0, false, 300ms}, a, nullptr, ref, r);
  EXPECT_GT(f.Erros, 0);
  EXPECT_EQ(f.Resultado, "reprovado");
  ASSERT_FALSE(f.Motivos.empty());
  EXPECT_NE(f.Motivos[0].find("erro"), std::string::npos);
  EXPECT_NE(f.Motivos[0].find("de cálculo sob carga"), std::string::npos);
}

TEST_F(Estresse, BlocoQueNaoVemTentaMetade) {
  std::vector<std::size_t> pedidos;
  int devolucoes = 0;
  r.obter = [&](std::size_t bytes) -> Resultado<void*> {
    pedidos.push_back(bytes);
    if (bytes > (60u << 20)) return falha("sem memória");
    return obterBlocoMemoria(bytes);
  };
  r.devolverLivre = [&] { ++devolucoes; };
  AmostradorFalso a(r.marcas, notas);
  FaseEstresse f = rodarFase({"Memória", 0, 2, false, 200ms}, a, nullptr, cicloDeReferencia(), r);
  EXPECT_EQ(pedidos, (std::vector<std::size_t>{99u << 20, 49u << 20}));
  EXPECT_EQ(f.MBTestados, 49);
  EXPECT_EQ(f.Erros, 0);
  EXPECT_GE(devolucoes, 2);  // before the block and after the phase

  // Neither size: the phase runs without memory workers and says so.
  pedidos.clear();
  r.obter = [&](std::size_t bytes) -> Resultado<void*> {
    pedidos.push_back(bytes);
    return falha("sem memória");
  };
  f = rodarFase({"Memória", 0, 2, false, 100ms}, a, nullptr, cicloDeReferencia(), r);
  EXPECT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(f.MBTestados, 0);
  EXPECT_EQ(f.MBps, 0);
  EXPECT_EQ(f.Resultado, "nao_testado");
}

// A phase that did not run for its time is never passed: none at all (a
// duration that went negative), and a normal one for comparison.
TEST_F(Estresse, FaseQueNaoRodouOTempoNaoEAprovada) {
  struct Caso {
    const char* nome;
    std::chrono::nanoseconds duracao;
    std::string resultado;
    std::string motivo;
  } casos[] = {
      {"negativa", -5s, "nao_testado", "a fase não rodou o tempo previsto (0:00 de 0:00)"},
      {"zero", 0ns, "nao_testado", "a fase não rodou o tempo previsto (0:00 de 0:00)"},
      {"normal", 250ms, "aprovado", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    AmostradorFalso a(r.marcas, notas);
    FaseEstresse f = rodarFase({"Processador", 2, 0, false, c.duracao}, a, nullptr, cicloDeReferencia(), r);
    EXPECT_EQ(f.Resultado, c.resultado);
    if (c.motivo.empty())
      EXPECT_TRUE(f.Motivos.empty()) << f.Motivos.front();
    else
      EXPECT_EQ(f.Motivos, std::vector<std::string>{c.motivo});
  }
}

// The processor's temperature comes from its sensor even when the system's
// performance counters will not open: a processor at 95 °C does not pass.
TEST_F(Estresse, TemperaturaSemOsContadores) {
  struct SensorQuente final : SensorDoProcessador {
    std::optional<double> lerTemperatura() override { return 95; }
  };
  definirSensorDoProcessador(std::make_shared<SensorQuente>());
  auto recusa = contadoresSimulados(R"({"contadores": {"pdh": "recusa"}})", "recusa.json");
  ASSERT_TRUE(recusa) << recusa.error().mensagem;
  Plataforma p = r.plataforma;
  p.contadores = *recusa;
  // The sampler of the real run, and the run without any sampler.
  std::vector<std::function<std::unique_ptr<AmostradorEstresse>()>> amostradores = {
      recursosDoComputador(p, "/pendrive", "/docs", true, {}).novoAmostrador, nullptr};
  for (const auto& novo : amostradores) {
    r.novoAmostrador = novo;
    Ficha f;
    ResultadoEstresse e = fazerEstresse(f, 1600ms, r);
    ASSERT_EQ(e.Fases.size(), 4u);
    const FaseEstresse& cpu = e.Fases[0];
    EXPECT_EQ(cpu.ClockMedioMHz, 0);  // no counters: no clock
    EXPECT_EQ(cpu.TempMaxCPU, 95);
    EXPECT_EQ(cpu.Resultado, "atencao");
    EXPECT_NE(std::find(cpu.Motivos.begin(), cpu.Motivos.end(), "chegou a 95 °C (muito quente)"), cpu.Motivos.end());
    EXPECT_NE(e.Resultado, "aprovado");
  }
  definirSensorDoProcessador(nullptr);
}

TEST_F(Estresse, PaginaEscondidaContaOsSegundos) {
  class Escondida : public VideoSimulado {
   public:
    estadoGPU estado() override {
      estadoGPU e = VideoSimulado::estado();
      e.Escondida = true;
      e.FPS = 0;
      return e;
    }
  } escondida;
  escondida.ligar();
  escondida.esperarConexao(0ms);
  con->saidaEhConsole = true;
  iniciarConsole();
  AmostradorFalso a(r.marcas, notas);
  FaseEstresse f = rodarFase({"Placa de vídeo", 0, 0, true, 450ms}, a, &escondida, cicloDeReferencia(), r);
  EXPECT_GT(f.SegEscondida, 0);
  EXPECT_EQ(f.SegEscondida, notas->leituras);
  EXPECT_NE(con->saida().find("TRAGA A JANELA DO TESTE DE VÍDEO PARA A FRENTE"), std::string::npos);
  EXPECT_NE(con->saida().find("\r" + std::string(100, ' ') + "\r"), std::string::npos);
}

}  // namespace

namespace {

// The real counters, video server and video temperature of the simulated computer.
TEST(RecursosDoComputador, LigaOsDeVerdade) {
  if (!aceitaMaquinaSimulada()) GTEST_SKIP() << "só com o computador simulado";
  auto p = plataformaDoComputador("", false);
  ASSERT_TRUE(p) << p.error().mensagem;
  std::vector<std::string> abertos;
  RecursosEstresse r = recursosDoComputador(*p, "/pendrive", "/docs", true, [&](const std::string& e) {
    abertos.push_back(e);
    return Falha();
  });
  EXPECT_EQ(r.marcas, caminhosMarca("/pendrive", "/docs"));
  EXPECT_TRUE(r.semNavegador);
  ASSERT_TRUE(r.novoAmostrador);
  auto m = r.novoAmostrador();
  ASSERT_TRUE(m);
  (void)m->ler();
  ASSERT_TRUE(r.iniciarVideo);
  auto v = r.iniciarVideo();
  ASSERT_TRUE(v) << v.error().mensagem;
  EXPECT_TRUE(texto::comeca((*v)->endereco(), "http://127.0.0.1:"));
  EXPECT_FALSE((*v)->conectou());
  EXPECT_GE(r.temperaturaVideo(), 0);
  r.abrirNavegador("x");
  EXPECT_EQ(abertos, std::vector<std::string>{"x"});
}

}  // namespace
