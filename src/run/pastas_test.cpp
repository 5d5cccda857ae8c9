#include "run/pastas.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "base/arquivos.h"
#include "base/texto.h"
#include "record/ficha.h"
#include "run/teste/sistema.h"

namespace {

class Pastas : public ::testing::Test {
 protected:
  void SetUp() override {
    raiz = fs::temp_directory_path() / caminho("pastas-teste-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(raiz);
    fs::create_directories(raiz / "pendrive");
    sis = std::make_shared<SistemaDeTeste>();
    sis->exe = textoDoCaminho(raiz / "pendrive" / "ZelkRaraduzida.exe");
    sis->documentos = textoDoCaminho(raiz / "Documentos");
    plat.sistema = sis;
    configurarPastas(plat, "");
  }
  void TearDown() override {
    configurarPastas(Plataforma{}, "");
    fs::remove_all(raiz);
  }
  std::size_t arquivosDeTeste(const fs::path& p) {
    std::size_t n = 0;
    for (auto& e : fs::recursive_directory_iterator(p))
      if (textoDoCaminho(e.path().filename()).rfind(".teste-gravacao-", 0) == 0) ++n;
    return n;
  }
  fs::path raiz;
  std::shared_ptr<SistemaDeTeste> sis;
  Plataforma plat;
};

Atendimento atendimento(std::string cliente, std::string os) {
  Atendimento a;
  a.Cliente = std::move(cliente);
  a.OS = std::move(os);
  a.Inicio = *Tempo::local({2026, 3, 7, 9, 5, 0, 0});
  return a;
}

}  // namespace

TEST(NomeSeguro, Casos) {
  struct {
    std::string entrada, saida;
  } casos[] = {
      {"João / Padaria: Centro", "João Padaria Centro"},
      {"  ..Maria   da \u00a0 Silva..  ", "Maria da Silva"},
      {"Maria\tda", "Mariada"},  // control characters go before blanks are collapsed
      {"a<b>c:d\"e/f\\g|h?i*j", "abcdefghij"},
      {"linha\x01\x1f" "nova\r\n", "linhanova"},
      {"...", ""},
  };
  for (auto& c : casos) EXPECT_EQ(nomeSeguro(c.entrada), c.saida) << c.entrada;
  std::string longo;
  for (int i = 0; i < 100; ++i) longo += "ã";
  EXPECT_EQ(texto::caracteres(nomeSeguro(longo)), 80u);
}

TEST_F(Pastas, NomeDaPastaDoAtendimento) {
  EXPECT_EQ(nomeDoAtendimento(atendimento("João / Padaria: Centro", "1284")), "João Padaria Centro - OS 1284");
  EXPECT_EQ(nomeDoAtendimento(atendimento("", "")), "Sem nome - 2026-03-07 09h05");
  EXPECT_EQ(nomeDoAtendimento(atendimento("Ana", "  ")), "Ana - 2026-03-07 09h05");
}

TEST_F(Pastas, AoLadoDoProgramaEAMesmaNaSegundaVez) {
  EXPECT_EQ(pastaDoPrograma(), textoDoCaminho(raiz / "pendrive"));
  auto [pasta, aviso] = pastaDoAtendimento(atendimento("Ana", "7"));
  EXPECT_EQ(aviso, "");
  EXPECT_EQ(pasta, textoDoCaminho(raiz / "pendrive" / caminho(pastaHistoricoNome) / "Ana - OS 7"));
  EXPECT_TRUE(fs::is_directory(caminho(pasta)));
  EXPECT_EQ(pastaDoAtendimento(atendimento("Ana", "7")).first, pasta);
  EXPECT_EQ(arquivosDeTeste(raiz), 0u);
}

TEST_F(Pastas, OpcaoPasta) {
  configurarPastas(plat, textoDoCaminho(raiz / "outra"));
  EXPECT_EQ(pastasDoHistorico().first, textoDoCaminho(raiz / "outra" / caminho(pastaHistoricoNome)));
  EXPECT_EQ(pastasDoHistorico().second,
            textoDoCaminho(raiz / "Documentos" / "Zelk Raraduzida" / caminho(pastaHistoricoNome)));
}

TEST_F(Pastas, PendriveSemGravacaoVaiParaDocumentos) {
  // A history root that cannot be created stands for a protected or full stick.
  std::ofstream(raiz / "arquivo") << "x";
  configurarPastas(plat, textoDoCaminho(raiz / "arquivo"));
  auto [pasta, aviso] = pastaDoAtendimento(atendimento("Ana", "7"));
  EXPECT_EQ(aviso, avisoPendrive);
  EXPECT_EQ(pasta, textoDoCaminho(raiz / "Documentos" / "Zelk Raraduzida" / caminho(pastaHistoricoNome) / "Ana - OS 7"));
  EXPECT_TRUE(fs::is_directory(caminho(pasta)));
  EXPECT_EQ(arquivosDeTeste(raiz), 0u);
}

TEST_F(Pastas, DocumentosSemPastaConhecida) {
  sis->documentos.reset();
  sis->pessoal = textoDoCaminho(raiz / "casa");
  EXPECT_EQ(pastaDocumentos(), textoDoCaminho(raiz / "casa" / "Documents"));
  sis->pessoal.reset();
  EXPECT_EQ(pastaDocumentos(), "/tmp");
  sis->exe.clear();
  EXPECT_EQ(pastaDoPrograma(), ".");
}

TEST_F(Pastas, RegistroDeErroDoLaudo) {
  Ficha f;
  f.Computador.Fabricante = "Dell";
  f.Computador.Modelo = "Latitude 3420";
  f.CPU.Nome = "Intel Core i5-1135G7";
  auto pasta = raiz / "atendimento";
  fs::create_directories(pasta);
  EXPECT_TRUE(registrarErroDoLaudo(textoDoCaminho(pasta), f, "bateria veio trocada"));
  EXPECT_TRUE(registrarErroDoLaudo(textoDoCaminho(pasta), f, "segunda"));
  auto um = lerArquivo(pasta / "erro-no-laudo.txt");
  auto dois = lerArquivo(raiz / "pendrive" / "erros-do-laudo.txt");
  ASSERT_TRUE(um && dois);
  EXPECT_EQ(*um, *dois);
  auto linhas = texto::dividir(*um, "\r\n");
  ASSERT_EQ(linhas.size(), 3u);
  EXPECT_TRUE(texto::termina(linhas[0], " | Dell Latitude 3420 | Intel Core i5-1135G7 | bateria veio trocada")) << linhas[0];
  EXPECT_EQ(linhas[0].size(), std::string("07/03/2026 09:05").size() + std::string(" | Dell Latitude 3420 | Intel Core i5-1135G7 | bateria veio trocada").size());
  // A folder that cannot be written is skipped, and the caller is told;
  // the program folder's log still gets the note.
  EXPECT_FALSE(registrarErroDoLaudo(textoDoCaminho(raiz / "nao" / "existe"), f, "x"));
  auto depois = lerArquivo(raiz / "pendrive" / "erros-do-laudo.txt");
  ASSERT_TRUE(depois);
  EXPECT_TRUE(texto::termina(*depois, " | x\r\n"));
}

TEST(EsperarArquivo, ChegaDepoisOuNaoChega) {
  auto p = fs::temp_directory_path() / "vurnac-teste.url";
  fs::remove(p);
  std::thread escritor([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    std::ofstream(p) << "curto";  // 10 bytes or fewer do not count yet
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    std::ofstream(p) << "  http://127.0.0.1:5000/abc/\r\n";
  });
  EXPECT_EQ(esperarArquivo(textoDoCaminho(p), std::chrono::seconds(5)), "http://127.0.0.1:5000/abc/");
  escritor.join();
  fs::remove(p);
  EXPECT_EQ(esperarArquivo(textoDoCaminho(p), std::chrono::milliseconds(300)), "");
}
