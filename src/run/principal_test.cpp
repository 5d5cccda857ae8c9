#include "run/principal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "base/arquivos.h"
#include "run/acordado.h"
#include "run/quebra.h"
#include "run/saida.h"
#include "run/teste/sistema.h"

TEST(Reinicio, LinhaDeComandoCitada) {
  EXPECT_EQ(linhaDoReinicio({}, {}), "-elevado");
  EXPECT_EQ(linhaDoReinicio({"-pasta", "D:\\Meus Laudos\\", "-auto"}, {"-janela-url", "C:\\Temp\\vurnac-1.url"}),
            "-pasta \"D:\\Meus Laudos\\\\\" -auto -janela-url C:\\Temp\\vurnac-1.url -elevado");
  SistemaDeTeste s;
  s.exe = "/pendrive/ZelkRaraduzida.exe";
  EXPECT_FALSE(reiniciarComoAdmin(s, {"-rapido"}, {}));
  s.aceitaElevar = true;
  EXPECT_TRUE(reiniciarComoAdmin(s, {"-rapido"}, {}));
  EXPECT_EQ(s.elevacoes, (std::vector<std::string>{"-rapido -elevado", "-rapido -elevado"}));
  s.exe.clear();
  EXPECT_FALSE(reiniciarComoAdmin(s, {}, {}));
}

TEST(Acordado, LigaUmaVezEDesligaNoMesmoFio) {
  SistemaDeTeste s;
  auto liberar = manterAcordado(s);
  {
    std::lock_guard t(s.mu);
    EXPECT_EQ(s.estados, (std::vector<uint32_t>{0x80000003u}));
  }
  std::thread outro(liberar);
  outro.join();
  liberar();
  std::lock_guard t(s.mu);
  EXPECT_EQ(s.estados, (std::vector<uint32_t>{0x80000003u, 0x80000000u}));
  SistemaDeTeste sem;
  sem.temEstado = false;
  manterAcordado(sem)();
  EXPECT_TRUE(sem.estados.empty());
}

TEST(Saida, CadaLimpezaUmaVezNaOrdem) {
  std::vector<std::string> ordem;
  registrarLiberarAcordado([&] { ordem.push_back("acordado"); });
  registrarLimpezaTemperatura([&] {
    ordem.push_back("temperatura");
    limpezasDeSaida();  // a clean-up that ends up calling the exit again must not wait for itself
  });
  limparTemperaturaAgora();
  limpezasDeSaida();
  limpezasDeSaida();
  EXPECT_EQ(ordem, (std::vector<std::string>{"temperatura", "acordado"}));
  registrarLimpezaTemperatura({});
  registrarLiberarAcordado({});
}

TEST(Quebra, TextoDoArquivo) {
  EXPECT_EQ(textoDaQuebra("índice fora do limite", "#0 main\n#1 start"), "índice fora do limite\n\n#0 main\n#1 start");
}

#include "dialogo/dialogo.h"
#include "run/pastas.h"

TEST(QuebraDeath, ExcecaoNaoTratadaGravaORelatorioESaiComUm) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto pasta = fs::temp_directory_path() / "quebra-teste";
  fs::remove_all(pasta);
  fs::create_directories(pasta);
  auto s = std::make_shared<SistemaDeTeste>();
  s->exe = textoDoCaminho(pasta / "ZelkRaraduzida.exe");
  Plataforma p;
  p.sistema = s;
  EXPECT_EXIT(
      {
        configurarPastas(p, "");
        definirAuto(true);
        bool limpou = false;
        registrarLimpezaTemperatura([&] { limpou = true; });
        armarTratadorDeQuebra(nullptr);
        // An exception nobody catches, on another task of the run.
        std::thread([] { throw std::runtime_error("índice fora do limite"); }).join();
      },
      ::testing::ExitedWithCode(1), "");
  auto texto = lerArquivo(pasta / "erro-diagnostico.txt");
  ASSERT_TRUE(texto);
  EXPECT_EQ(texto->rfind("índice fora do limite\n\n", 0), 0u) << *texto;
  fs::remove_all(pasta);
}

#include "dialogo/teste/console.h"

namespace {

// The crash handler's messages, passed to standard error where the death test sees them.
class ConsoleParaErro : public ConsoleFalso {
 public:
  bool escreverBytes(std::string_view b) override {
    std::fwrite(b.data(), 1, b.size(), stderr);
    std::fflush(stderr);
    return true;
  }
};

}  // namespace

// A program folder that refuses the report (here a file stands where its folder
// should be, which fails even for an administrator): the report goes to the
// Documents fallback and the message says where; with Documents refusing too,
// the message says it was not saved.
TEST(QuebraDeath, PendriveQueRecusaOArquivo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto pasta = fs::temp_directory_path() / caminho("quebra-reserva-ção");
  fs::remove_all(pasta);
  fs::create_directories(pasta / "Documentos");
  ASSERT_TRUE(gravarAtomico(pasta / "pendrive", "não é uma pasta"));
  const fs::path reserva = pasta / "Documentos" / "Zelk Raraduzida" / "erro-diagnostico.txt";
  struct Caso {
    const char* nome;
    fs::path documentos;
    std::string esperado;
  };
  const std::vector<Caso> casos = {
      {"Documentos aceita", pasta / "Documentos",
       "Os detalhes foram salvos em " + textoDoCaminho(reserva) + " (a pasta do programa não aceitou gravação)."},
      {"Documentos recusa também", pasta / "pendrive" / "Documentos", "Não consegui salvar os detalhes do erro ("},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto s = std::make_shared<SistemaDeTeste>();
    s->exe = textoDoCaminho(pasta / "pendrive" / "ZelkRaraduzida.exe");
    s->documentos = textoDoCaminho(c.documentos);
    Plataforma p;
    p.sistema = s;
    p.console = std::make_shared<ConsoleParaErro>();
    EXPECT_EXIT(
        {
          configurarPastas(p, "");
          usarConsole(p.console);
          iniciarConsole();
          definirAuto(true);
          armarTratadorDeQuebra(nullptr);
          std::thread([] { throw std::runtime_error("índice fora do limite"); }).join();
        },
        ::testing::ExitedWithCode(1),
        ::testing::AllOf(::testing::HasSubstr(c.esperado), ::testing::Not(::testing::HasSubstr("ao lado do programa"))));
    // (each death test runs this body again from the top, so the file is looked at now)
    auto salvo = lerArquivo(reserva);
    EXPECT_EQ(static_cast<bool>(salvo), c.documentos == pasta / "Documentos");
    if (salvo) EXPECT_EQ(salvo->rfind("índice fora do limite\n\n", 0), 0u) << *salvo;
  }
  fs::remove_all(pasta);
}
