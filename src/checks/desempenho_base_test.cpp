// The completion after the stress test and the comparison, against the fake
// maker service with the real HTTP client of this build; and two visits of
// the same simulated computer over a real history folder.
#include <gtest/gtest.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "platform/plataforma.h"
#include "reading/coletar.h"
#include "report/avaliacao.h"
#include "report/laudo.h"
#include "dialogo/dialogo.h"
#include "dialogo/teste/console.h"
#include "service/teste/servico_falso.h"
#include "checks/desempenho.h"
#include "checks/teste/desempenho.h"

using namespace std::chrono_literals;

namespace {

// Mixes whole and fractional percentiles, so the reading has to accept both number forms.
constexpr const char* respostaBoa =
    R"({"total": 1200, "minimo": 50, "percentil": {"cpu1": 55.5, "cpun": 40, "mem": 61, "disco": 70, "geral": 58}})";

// Gives each test its own fake service and a measurement with its scores already filled in, so
// compararNaBase can be called without measuring.
class Comparar : public ::testing::Test {
 protected:
  void SetUp() override {
    auto f = ServicoFalso::iniciar();
    // A failed start leaves SetUp here, before the empty result would be dereferenced below.
    ASSERT_TRUE(f) << f.error().mensagem;
    falso = std::move(*f);
    servico = {clienteHTTP(), falso->base(), "Zk-51a2-segredo"};
    d.PC = std::string(64, 'c');
    d.CPU1 = 1400;
    d.CPUN = 8800;
    d.MemGBs = 14.2;
    // The raw figure (2900) and the score (7.7) differ widely, so the body shows which of them was
    // sent.
    d.DiscoLeitura = 2900;
    d.Notas.Disco = 7.7;
    d.Notas.Geral = 6.4;
  }

  std::unique_ptr<ServicoFalso> falso;
  ServicoZelk servico;
  Desempenho d;
};

TEST_F(Comparar, PedidoERespostaDoServico) {
  falso->responder("POST", "/api/v1/desempenho", {200, respostaBoa});
  auto b = compararNaBase(d, servico);
  ASSERT_TRUE(b) << b.error().mensagem;
  EXPECT_EQ(b->Total, 1200);
  EXPECT_EQ(b->Minimo, 50);
  EXPECT_EQ(b->Percentil.at("cpu1"), 55.5);
  EXPECT_EQ(b->Percentil.at("geral"), 58);

  auto ps = falso->pedidos("POST", "/api/v1/desempenho");
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0].cabecalho("Authorization"), "Zelk Zk-51a2-segredo");
  EXPECT_EQ(ps[0].cabecalho("Content-Type"), "application/json");
  EXPECT_EQ(ps[0].cabecalho("User-Agent"), "Zelk Raraduzida/1.6.0");
  // Comparing whole texts shows that the client passes the body on unchanged, key order included.
  EXPECT_EQ(ps[0].corpo, corpoDaComparacao(d));
  auto j = nlohmann::json::parse(ps[0].corpo);
  EXPECT_EQ(j["disco"], 7.7);  // the score, not the 2900 MB/s
  EXPECT_EQ(j["pc"], d.PC);
}

// Each answer must end in an error and not in a half-filled comparison. The last case is a good
// answer behind 20000 blanks, more than the 16384 bytes read, so its size alone makes it fail.
TEST_F(Comparar, FalhasNaoDaoBase) {
  struct Caso {
    RespostaFalsa resposta;
    std::string erro;  // empty: any message
  } casos[] = {
      {{500, "{}"}, "resposta Internal Server Error"},
      {{404, "{}"}, "resposta Not Found"},
      {{403, "{}"}, "loja sem CRM"},
      {{200, "não é JSON"}, ""},
      {{200, "[1, 2]"}, ""},
      {{200, std::string(20000, ' ') + respostaBoa}, ""},  // past the 16 KB read
  };
  for (const auto& c : casos) {
    // Sets the answer anew on the same route, so each turn sees its own case.
    falso->responder("POST", "/api/v1/desempenho", c.resposta);
    auto b = compararNaBase(d, servico);
    ASSERT_FALSE(b) << c.resposta.status << " " << c.resposta.corpo.substr(0, 20);
    if (!c.erro.empty()) {
      EXPECT_EQ(b.error().mensagem, c.erro);
    }
  }

  // Without an access code or an address nothing is sent.
  falso->esquecerPedidos();
  // Copies lose one part each while the fixture's servico stays complete, so each refusal has a
  // single cause.
  ServicoZelk semCodigo = servico;
  semCodigo.codigo = "";
  EXPECT_FALSE(compararNaBase(d, semCodigo));
  ServicoZelk semEndereco = servico;
  semEndereco.base = "";
  EXPECT_FALSE(compararNaBase(d, semEndereco));
  EXPECT_TRUE(falso->pedidos().empty());
}

// --- completion -----------------------------------------------------------------

class Fechar : public Comparar {
 protected:
  // A record as it stands after the stress test: disk and video figures wait in Discos and
  // Estresse, and the measurement has not picked them up. fecharDesempenho has to do that.
  Ficha ficha() {
    Ficha f;
    auto disco = std::make_shared<Disco>();
    disco->Modelo = "Kingston A400";
    disco->Windows = true;
    disco->Teste = std::make_shared<TesteDisco>();
    disco->Teste->LeituraMBs = 520;
    disco->Teste->EscritaMBs = 150;
    disco->Teste->AleatorioIOPS = 9000;
    f.Discos = {disco};
    f.Estresse = std::make_shared<ResultadoEstresse>();
    FaseEstresse v;
    v.GPUNome = "Intel UHD 620";
    v.MpixSustentado = 250;
    f.Estresse->Fases = {v};
    f.Desempenho = std::make_shared<Desempenho>(d);
    // Later than the January and February records of the test below, which therefore count as
    // earlier visits.
    f.Desempenho->Medido = *Tempo::deRFC3339("2026-03-20T10:00:00-03:00");
    f.Desempenho->DiscoLeitura = 0;  // the disk test came after the measurement
    f.Desempenho->CPU1 = 1000;
    f.Desempenho->CPUN = 8000;
    f.Desempenho->MemGBs = 10;
    // Drops the scores set in SetUp, so those checked later can only come from fecharDesempenho.
    f.Desempenho->Notas = {};
    return f;
  }

  // An earlier measurement with the one-thread figure alone. Its stale 9.9 scores must disappear
  // when it is rescored.
  static Desempenho antes(const std::string& pc, const char* quando, double cpu1) {
    Desempenho a;
    a.PC = pc;
    a.Medido = *Tempo::deRFC3339(quando);
    a.CPU1 = cpu1;
    a.Notas.CPU1 = 9.9;  // scored with other scales back then
    a.Notas.Geral = 9.9;
    return a;
  }
};

TEST_F(Fechar, CompletaOsNumerosOAnteriorEABase) {
  falso->responder("POST", "/api/v1/desempenho", {200, respostaBoa});
  PastaHistorico pendrive, documentos;
  Ficha f = ficha();
  const std::string pc = f.Desempenho->PC;
  pendrive.gravar("Ana - OS 1", "dados 2026-01-05 09h00.json",
                  textoDeDados(antes(pc, "2026-01-05T09:00:00-03:00", 900)));
  // The newer record lies in the second root, so stopping at the first root with a match would
  // give the wrong visit.
  documentos.gravar("Ana - OS 2", "dados 2026-02-05 09h00.json",
                    textoDeDados(antes(pc, "2026-02-05T09:00:00-03:00", 950)));

  fecharDesempenho(f, {pendrive.raiz(), documentos.raiz()}, false, servico);
  const Desempenho& r = *f.Desempenho;
  EXPECT_EQ(r.DiscoNome, "Kingston A400");
  EXPECT_EQ(r.DiscoLeitura, 520);
  EXPECT_EQ(r.GPUNome, "Intel UHD 620");
  EXPECT_EQ(r.GPUMpix, 250);
  // The parts 5.0 (read), 3.0 (write) and 7.3 (random) fit shares of 0.35, 0.15 and 0.5: 1.75 +
  // 0.45 + 3.65 = 5.85, shown as 5.9.
  EXPECT_EQ(r.Notas.Disco, 5.9);
  EXPECT_EQ(r.Notas.Video, 8.6);
  EXPECT_EQ(r.Notas.Geral, 5.7);
  // The newer of the two roots' records, rescored with today's scales.
  ASSERT_TRUE(r.Antes);
  EXPECT_EQ(r.Antes->Atendimento, "Ana - OS 2");
  EXPECT_EQ(r.Antes->CPU1, 950);
  // 10 × ln(950/380) / ln(3200/380) = 10 × 0.916 / 2.131, which gives 4.3 in place of the stored
  // 9.9.
  EXPECT_EQ(r.Antes->Notas.CPU1, notaLog(950, 380, 3200));
  // With one figure measured, its weight is the whole sum, so the general score equals it.
  EXPECT_EQ(r.Antes->Notas.Geral, r.Antes->Notas.CPU1);
  ASSERT_TRUE(r.Base);
  EXPECT_EQ(r.Base->Total, 1200);
  // The body carries the scores computed just before.
  auto ps = falso->pedidos("POST", "/api/v1/desempenho");
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(ps[0].corpo)["geral"], 5.7);
}

TEST_F(Fechar, SemInternetOuServicoFalhandoFicaSemBase) {
  // A good answer is ready, so the missing comparison below is due to semInternet and not to the
  // service.
  falso->responder("POST", "/api/v1/desempenho", {200, respostaBoa});
  Ficha f = ficha();
  fecharDesempenho(f, {}, true, servico);
  EXPECT_FALSE(f.Desempenho->Base);
  EXPECT_TRUE(falso->pedidos().empty());
  EXPECT_EQ(f.Desempenho->Notas.Geral, 5.7);

  falso->responder("POST", "/api/v1/desempenho", {503, "{}"});
  f = ficha();
  // An empty root and a missing folder are passed over like roots without a match; neither stops
  // the completion.
  fecharDesempenho(f, {"", "/não/existe"}, false, servico);
  EXPECT_FALSE(f.Desempenho->Base);
  EXPECT_FALSE(f.Desempenho->Antes);

  // Without a measurement the call returns at once and creates none.
  Ficha semMedida;
  fecharDesempenho(semMedida, {}, false, servico);
  EXPECT_FALSE(semMedida.Desempenho);
}

// --- two visits -------------------------------------------------------------------

// The same simulated computer diagnosed twice: the second run finds the
// first one's data file as the earlier measurement, and its report shows the
// change column.
TEST(DuasVisitas, ASegundaAchaAPrimeiraEOLaudoMostraAMudanca) {
  // The Windows build reads the computer it runs on; the simulated one is the host's.
  if (!aceitaMaquinaSimulada()) GTEST_SKIP() << "só com o computador simulado";
  auto console = std::make_shared<ConsoleFalso>();
  console->saidaEhConsole = true;
  usarConsole(console);
  iniciarConsole();
  auto p = plataformaDoComputador("", false);
  ASSERT_TRUE(p) << p.error().mensagem;
  PastaHistorico historico;
  // Long enough to count some work; the test compares the two visits and does not judge the
  // figures.
  const DuracoesDesempenho curtas{50ms, 50ms, 50ms};

  // One whole visit in the order that matters: the earlier measurement is looked up before this
  // visit's own files are saved, and saving leaves the data file the next visit will find.
  auto visita = [&](const std::string& atendimento) {
    Ficha f = coletar(*p);
    f.Desempenho = std::make_shared<Desempenho>(medirDesempenho(f, *p->sistema, curtas));
    // The empty service is never reached, because semInternet is true.
    fecharDesempenho(f, {historico.raiz()}, true, ServicoZelk{});
    Loja loja;
    loja.Nome = "Loja Teste";
    Atendimento at;
    at.Cliente = "Cliente";
    at.Inicio = Tempo::agora();
    // The search looks exactly one folder below the root, so each visit needs its own folder
    // there.
    fs::create_directories(caminho(juntarCaminho(historico.raiz(), atendimento)));
    auto laudo = salvarLaudo(juntarCaminho(historico.raiz(), atendimento), f, avaliar(f), loja, at,
                             historico.raiz());
    EXPECT_TRUE(laudo) << laudo.error().mensagem;
    // The report text is empty when saving failed, so the searches below fail without reading a
    // missing path.
    return std::make_pair(f, laudo ? *lerArquivo(caminho(*laudo)) : std::string());
  };

  auto [primeira, laudo1] = visita("Cliente - OS 1");
  ASSERT_TRUE(primeira.Desempenho);
  EXPECT_FALSE(primeira.Desempenho->Antes);
  EXPECT_EQ(laudo1.find("Antes → agora"), std::string::npos);

  auto [segunda, laudo2] = visita("Cliente - OS 2");
  ASSERT_TRUE(segunda.Desempenho);
  EXPECT_EQ(segunda.Desempenho->PC, primeira.Desempenho->PC);
  ASSERT_TRUE(segunda.Desempenho->Antes);
  const DesempenhoAntes& a = *segunda.Desempenho->Antes;
  EXPECT_EQ(a.Atendimento, "Cliente - OS 1");
  EXPECT_EQ(a.Quando, primeira.Desempenho->Medido);
  EXPECT_EQ(a.CPU1, primeira.Desempenho->CPU1);
  // Both visits use the same scales, so rescoring the stored figures must reproduce the first
  // score.
  EXPECT_EQ(a.Notas.Geral, primeira.Desempenho->Notas.Geral);
  EXPECT_NE(laudo2.find("<th>Antes → agora</th>"), std::string::npos);
  EXPECT_NE(laudo2.find("Antes (" + a.Quando.ddmmaaaa() + "): "), std::string::npos);
  // Takes the fake console out again, since it was installed for the whole process and not for
  // this test alone.
  usarConsole(nullptr);
}

}  // namespace
