#include "sensors/pawnio_temperatura.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "dialogo/teste/console.h"
#include "sensors/teste/pawnio.h"

namespace {

const std::string desinstalar = chaveDesinstalarPawnIO;

struct CPUFalsa : SensorDoProcessador {
  std::optional<double> c = 45.4;
  std::optional<double> lerTemperatura() override { return c; }
};

struct PlacaFalsa : SensoresDaPlaca {
  std::vector<std::string> nomesDosChips() override { return {"Nuvoton NCT6798D", "ITE IT8792E"}; }
  std::vector<LeituraPlaca> ler() override { return std::vector<LeituraPlaca>(5); }
  std::vector<Ventoinha> lerVentoinhas() override { return {}; }
};

class Preparacao : public MaquinaPawnIO {
 protected:
  Temperatura t;
  std::shared_ptr<CPUFalsa> cpu = std::make_shared<CPUFalsa>();
  std::shared_ptr<PlacaFalsa> placa = std::make_shared<PlacaFalsa>();
  int cpuFechada = 0, placaFechada = 0, pausas = 0;
  std::string fabricantePedido = "(nenhum)";
  AberturaSensores abertura;

  void SetUp() override {
    MaquinaPawnIO::SetUp();
    f.dados.intel = "modulo intel";
    f.dados.lpc = "modulo lpc";
    t.pausa = [this](std::chrono::milliseconds d) {
      EXPECT_EQ(d, std::chrono::milliseconds(250));
      ++pausas;
    };
    // Each sensor loads its module through the loader it is given, as the real ones do.
    abertura.processador = [this](const CarregadorModulo& c) -> Resultado<ProcessadorAberto> {
      auto m = c(TipoModulo::intel);
      if (!m) return std::unexpected(m.error());
      return ProcessadorAberto{cpu, [this] { ++cpuFechada; }};
    };
    abertura.placa = [this](const CarregadorModulo& c, const std::string& fab) -> Resultado<PlacaAberta> {
      fabricantePedido = fab;
      auto m = c(TipoModulo::lpc);
      if (!m) return std::unexpected(m.error());
      return PlacaAberta{placa, [this] { ++placaFechada; }};
    };
  }
  void TearDown() override {
    definirSensorDoProcessador(nullptr);
    definirSensoresDaPlaca(nullptr);
    MaquinaPawnIO::TearDown();
  }
  void instalado() {
    reg->por(desinstalar, "DisplayVersion", RegistroDeTeste::textoReg("2.0.1"));
    drv->servico = true;
  }
  std::string preparar() { return t.preparar(f, nullptr, abertura); }
  int instalacoes() {
    int n = 0;
    for (const auto& r : drv->rodadas) n += r.argumentos.front() == "-install";
    return n;
  }
};

const std::string statusCompleto = "processador 45 °C · placa-mãe pelo Nuvoton NCT6798D + ITE IT8792E (5 sensores)";

}  // namespace

TEST_F(Preparacao, SemAdministradorNadaFeitoNemRemovido) {
  sis->admin = false;
  marcaInstalamos(f, true);   // even a mark from an earlier run waits for an elevated run
  reg->operacoes.clear();
  EXPECT_EQ(preparar(), "sem administrador: temperatura do processador fora");
  EXPECT_FALSE(t.removeNoFim());
  t.limpar();
  EXPECT_TRUE(drv->rodadas.empty());
  EXPECT_EQ(drv->aberturas, 0);
  EXPECT_TRUE(reg->operacoes.empty());
}

TEST_F(Preparacao, JaInstaladoSemMarcaUsadoEDeixado) {
  instalado();
  EXPECT_EQ(preparar(), statusCompleto);
  EXPECT_EQ(instalacoes(), 0);
  EXPECT_FALSE(t.removeNoFim());
  EXPECT_EQ(sensorDoProcessador(), cpu);
  EXPECT_EQ(sensoresDaPlaca(), placa);
  ASSERT_EQ(drv->disp->carregados.size(), 2u);
  EXPECT_EQ(drv->disp->carregados[0].second, "modulo intel");

  t.limpar();
  EXPECT_EQ(cpuFechada, 1);
  EXPECT_EQ(placaFechada, 1);
  EXPECT_EQ(sensorDoProcessador(), nullptr);
  EXPECT_EQ(sensoresDaPlaca(), nullptr);
  EXPECT_TRUE(drv->rodadas.empty());
  EXPECT_EQ(drv->removerServicoChamadas, 0);
  EXPECT_TRUE(drv->servico);
  EXPECT_EQ(pawnioVersao(f), "2.0.1");
}

TEST_F(Preparacao, MarcaDeUmaRodadaInterrompidaRemoveNoFim) {
  instalado();
  marcaInstalamos(f, true);
  EXPECT_EQ(preparar(), statusCompleto);
  EXPECT_EQ(instalacoes(), 0);
  EXPECT_TRUE(t.removeNoFim());
  t.limpar();
  ASSERT_EQ(drv->rodadas.size(), 1u);
  EXPECT_EQ(drv->rodadas[0].argumentos, (std::vector<std::string>{"-uninstall", "-silent"}));
  EXPECT_FALSE(drv->servico);
  EXPECT_FALSE(fomosNosQueInstalamos(f));
  EXPECT_FALSE(reg->existe(chaveDoPrograma, VisaoRegistro::v64));
}

TEST_F(Preparacao, AusenteInstaladoComAMarcaAntesERemovidoNoFim) {
  drv->aberturasQueFalham = 3;   // the device appears a moment after the installer
  EXPECT_EQ(preparar(), statusCompleto);
  ASSERT_EQ(drv->rodadas.size(), 1u);
  EXPECT_EQ(drv->rodadas[0].argumentos, (std::vector<std::string>{"-install", "-silent"}));
  EXPECT_TRUE(drv->rodadas[0].marcaPresente);
  EXPECT_EQ(pausas, 3);
  EXPECT_TRUE(t.removeNoFim());
  EXPECT_TRUE(fomosNosQueInstalamos(f));
  t.limpar();
  EXPECT_EQ(drv->rodadas.back().argumentos, (std::vector<std::string>{"-uninstall", "-silent"}));
  EXPECT_FALSE(fomosNosQueInstalamos(f));
  EXPECT_EQ(pawnioVersao(f), "");
}

TEST_F(Preparacao, SegundaTentativaDepoisDeLimpar) {
  drv->codigosInstalar = {1};
  EXPECT_EQ(preparar(), statusCompleto);
  EXPECT_EQ(instalacoes(), 2);
  EXPECT_TRUE(drv->rodadas[1].marcaPresente);   // the mark is written again before the second try
  EXPECT_TRUE(t.removeNoFim());
}

TEST_F(Preparacao, InstaladorFalhaDuasVezesOuNaoRegistra) {
  for (bool registra : {true, false}) {
    Temperatura outra;
    drv->rodadas.clear();
    drv->codigosInstalar = registra ? std::deque<int>{1, 1} : std::deque<int>{};
    drv->instalarRegistra = registra;
    EXPECT_EQ(outra.preparar(f, nullptr, abertura), "não deu para instalar o PawnIO: temperatura do processador fora");
    EXPECT_EQ(instalacoes(), 2);
    EXPECT_FALSE(fomosNosQueInstalamos(f));   // the traces are removed, the mark with them
    EXPECT_EQ(drv->disp->carregados.size(), 0u);
    EXPECT_EQ(sensorDoProcessador(), nullptr);
  }
}

TEST_F(Preparacao, DispositivoQueNuncaApareceEsperaVinteVezes) {
  drv->aberturasQueFalham = 1000;
  EXPECT_EQ(preparar(),
            "processador fora (não consegui abrir o PawnIO: O sistema não pode encontrar o arquivo especificado.) · "
            "placa-mãe sem sensores");
  EXPECT_EQ(pausas, 19);
  EXPECT_EQ(drv->aberturas, 20 + 2);   // the wait, then one attempt per sensor
  EXPECT_TRUE(t.removeNoFim());        // installed all the same: removed at the end
}

TEST_F(Preparacao, SemArquivosNaVersaoNaoInstalaNemLe) {
  f.dados = {};
  EXPECT_EQ(preparar(), "esta versão não traz o PawnIO: temperatura do processador fora");
  EXPECT_TRUE(drv->rodadas.empty());
  EXPECT_EQ(drv->aberturas, 0);
  EXPECT_EQ(sensorDoProcessador(), nullptr);
  EXPECT_TRUE(reg->operacoes.empty());

  // Modules but no installer, on a computer without the driver: nothing to install with.
  Temperatura outra;
  f.dados.intel = "modulo intel";
  EXPECT_EQ(outra.preparar(f, nullptr, abertura), "esta versão não traz o PawnIO: temperatura do processador fora");
  EXPECT_TRUE(drv->rodadas.empty());
}

TEST_F(Preparacao, PartesDoStatusQuandoUmSensorFalta) {
  instalado();
  drv->recusaModulos = Erro("O Windows não pode verificar a assinatura digital deste arquivo.", 577);
  EXPECT_EQ(preparar(),
            "processador fora (o PawnIO recusou o módulo: O Windows não pode verificar a assinatura digital deste "
            "arquivo.) · placa-mãe sem sensores");
  EXPECT_EQ(sensorDoProcessador(), nullptr);
  EXPECT_EQ(sensoresDaPlaca(), nullptr);

  // The processor opens but gives no reading: it is closed, and the board still counts.
  Temperatura outra;
  drv->recusaModulos.reset();
  cpu->c.reset();
  EXPECT_EQ(outra.preparar(f, nullptr, abertura),
            "processador fora (o processador não respondeu à leitura de temperatura) · placa-mãe pelo Nuvoton "
            "NCT6798D + ITE IT8792E (5 sensores)");
  EXPECT_EQ(cpuFechada, 1);
  EXPECT_EQ(sensorDoProcessador(), nullptr);
  EXPECT_EQ(sensoresDaPlaca(), placa);
}

TEST_F(Preparacao, LimpezaUmaSoVezComVariosChamando) {
  instalado();
  marcaInstalamos(f, true);
  ASSERT_EQ(preparar(), statusCompleto);

  // The removal blocks until released, so the other callers arrive while it runs.
  std::promise<void> soltar;
  std::shared_future<void> solto = soltar.get_future().share();
  std::atomic<int> corpos{0};
  drv->antesDePrender = [&](const std::string&) {
    ++corpos;
    solto.wait();
  };
  std::atomic<int> voltaram{0};
  std::atomic<bool> voltouAntes{false};
  std::vector<std::thread> fios;
  for (int i = 0; i < 8; ++i)
    fios.emplace_back([&] {
      t.limpar();
      if (corpos == 0 || !t.limpo()) voltouAntes = true;
      ++voltaram;
    });
  while (corpos == 0) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(voltaram, 0);   // nobody returns while the clean-up runs
  soltar.set_value();
  for (auto& x : fios) x.join();
  EXPECT_EQ(voltaram, 8);
  EXPECT_FALSE(voltouAntes);
  EXPECT_EQ(corpos, 1);
  EXPECT_EQ(cpuFechada, 1);
  EXPECT_EQ(drv->rodadas.size(), 1u);

  t.limpar();   // later callers return at once, doing nothing
  EXPECT_EQ(drv->rodadas.size(), 1u);
  EXPECT_EQ(cpuFechada, 1);
}

// A console being closed: the quick part stops the driver's service and
// closes the sensors without the uninstaller; should the system end the
// process before the rest, the mark is still there for the next run, and
// the clean-up, when it gets to run, removes the rest and the mark.
TEST_F(Preparacao, FecharOConsoleParaODriverPrimeiroEDeixaAMarca) {
  instalado();
  marcaInstalamos(f, true);
  ASSERT_EQ(preparar(), statusCompleto);
  t.pararDriver();
  EXPECT_FALSE(drv->servico);
  EXPECT_EQ(cpuFechada, 1);
  EXPECT_EQ(placaFechada, 1);
  EXPECT_EQ(sensorDoProcessador(), nullptr);
  EXPECT_TRUE(drv->rodadas.empty());
  EXPECT_TRUE(fomosNosQueInstalamos(f));

  Temperatura seguinte;
  seguinte.pausa = t.pausa;
  (void)seguinte.preparar(f, nullptr, abertura);
  EXPECT_TRUE(seguinte.removeNoFim());
  definirSensorDoProcessador(nullptr);
  definirSensoresDaPlaca(nullptr);

  t.limpar();
  EXPECT_EQ(cpuFechada, 1);
  ASSERT_EQ(drv->rodadas.size(), 1u);
  EXPECT_EQ(drv->rodadas[0].argumentos, (std::vector<std::string>{"-uninstall", "-silent"}));
  EXPECT_FALSE(fomosNosQueInstalamos(f));
  t.pararDriver();   // after the clean-up: nothing more
  EXPECT_EQ(drv->rodadas.size(), 1u);
}

TEST(RemoverAoFechar, EventosDeFecharLimpamELiberamSemTratar) {
  ConsoleFalso con;
  int liberados = 0;
  removerAoFechar(con, [&] { ++liberados; });
  ASSERT_TRUE(con.controle);
  EXPECT_FALSE(con.controle(3));
  EXPECT_FALSE(con.controle(4));
  EXPECT_EQ(liberados, 0);
  EXPECT_FALSE(temperaturaDoProcesso().limpo());
  for (int e : {0, 1, 2, 5, 6}) EXPECT_FALSE(con.controle(e)) << e;
  EXPECT_EQ(liberados, 5);
  EXPECT_TRUE(temperaturaDoProcesso().limpo());
}
