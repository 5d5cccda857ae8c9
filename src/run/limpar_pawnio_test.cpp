#include "run/limpar_pawnio.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <regex>

#include "base/arquivos.h"
#include "platform/pawnio.h"
#include "platform/simulated/computador.h"
#include "platform/simulated/pawnio_simulado.h"
#include "platform/simulated/registro_simulado.h"
#include "dialogo/dialogo.h"
#include "dialogo/teste/console.h"

namespace {

// The removal-only mode on a simulated computer, its output on a fake
// console and its log in a fresh program folder.
class LimparPawnIO : public ::testing::Test {
 protected:
  std::shared_ptr<ConsoleFalso> con = std::make_shared<ConsoleFalso>();
  fs::path pasta;

  void SetUp() override {
    definirAuto(false);
    definirJanela(nullptr);
    usarConsole(con);
    iniciarConsole();
    con->entradaTexto("\r\n");
    std::random_device rd;
    pasta = fs::temp_directory_path() / ("zr-limpar-pawnio-" + std::to_string(rd()));
    fs::create_directories(pasta);
  }
  void TearDown() override {
    usarConsole(nullptr);
    std::error_code ec;
    fs::remove_all(pasta, ec);
  }
  Plataforma computador(const std::string& pawnio) {
    std::string json = R"({"admin": true, "ambiente": {"SystemRoot": "C:\\Windows", "ProgramFiles": "C:\\Program Files"},
                           "pawnio": )" + pawnio + "}";
    auto c = *ComputadorSimulado::carregar(json, {});
    Plataforma p;
    p.sistema = c;
    p.registro = registroSimulado(c);
    p.pawnio = *pawnioSimulado(c, p.registro, json, "teste.json");
    return p;
  }
  std::string registro() { return lerArquivo(pasta / "limpeza-pawnio.txt").value_or("(sem arquivo)"); }
};

}  // namespace

TEST(TextoLimpezaPawnIO, ListaOuNada) {
  EXPECT_EQ(textoDaLimpezaPawnIO({}), "Nada do PawnIO encontrado.");
  EXPECT_EQ(textoDaLimpezaPawnIO({"desinstalador oficial", "serviço PawnIO", "driver oem42.inf"}),
            "Removido: desinstalador oficial, serviço PawnIO, driver oem42.inf");
  auto t = Tempo::local(CamposData{2026, 3, 7, 9, 5, 30});
  ASSERT_TRUE(t);
  EXPECT_EQ(linhaDaLimpezaPawnIO(*t, "Nada do PawnIO encontrado."), "07/03/2026 09:05 Nada do PawnIO encontrado.\r\n");
}

TEST_F(LimparPawnIO, SemPawnIONadaEncontradoEAnotado) {
  std::ofstream(pasta / "limpeza-pawnio.txt") << "linha antiga de outra vez\r\n";
  limparPawnIO(computador("{}"), textoDoCaminho(pasta));
  EXPECT_TRUE(texto::comeca(con->saida(), "Nada do PawnIO encontrado.\r\n")) << con->saida();
  EXPECT_TRUE(texto::contem(con->saida(), "Aperte Enter para fechar."));
  EXPECT_TRUE(std::regex_match(registro(), std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d Nada do PawnIO encontrado\.\r\n)")))
      << registro();
}

TEST_F(LimparPawnIO, OQueFoiRemovidoNaTelaENoArquivo) {
  limparPawnIO(computador(R"({"instalado": true})"), textoDoCaminho(pasta));
  EXPECT_TRUE(texto::comeca(con->saida(), "Removido: serviço PawnIO, driver oem42.inf\r\n")) << con->saida();
  EXPECT_TRUE(texto::termina(registro(), " Removido: serviço PawnIO, driver oem42.inf\r\n")) << registro();
}

TEST_F(LimparPawnIO, PastaQueNaoGravaAvisaESegue) {
  limparPawnIO(computador("{}"), textoDoCaminho(pasta / "nao-existe"));
  EXPECT_TRUE(texto::contem(con->saida(), "Não consegui gravar limpeza-pawnio.txt")) << con->saida();
  EXPECT_TRUE(texto::contem(con->saida(), "Aperte Enter para fechar."));
}
