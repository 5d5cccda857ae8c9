/*
 * Checks which partition is picked for a disk, how a model name is shortened and what testarDiscos
 * prints and stores. The partition cases run from a table against a fake storage whose free space
 * is set per root. The Discos fixture joins that storage to a fake console and a record of three
 * disks, so one call to rodar yields both the printed text and the Teste results to compare. The
 * storage also supplies the clock, which makes the printed speeds exact numbers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "dialogo/dialogo.h"
#include "dialogo/teste/console.h"
#include "checks/disco.h"
#include "checks/teste/disco.h"

namespace {

using namespace disco_teste;

// livreGB is the stored figure, which only ranks the candidates; the space that qualifies a volume
// comes from the fake storage's livresMB.
Volume volume(std::string letra, int64_t disco, double livreGB, bool windows = false, bool removivel = false) {
  Volume v;
  v.Letra = std::move(letra);
  v.Disco = disco;
  v.LivreGB = livreGB;
  v.EhWindows = windows;
  v.Removivel = removivel;
  return v;
}

std::shared_ptr<Disco> disco(int64_t indice, std::string modelo, bool externo = false) {
  auto d = std::make_shared<Disco>();
  d->Indice = indice;
  d->Modelo = std::move(modelo);
  d->Externo = externo;
  return d;
}

// The partition rules, each case one disk (Indice 0) and its volumes with the
// free space the system reports now.
struct CasoParticao {
  // Printed when the case fails, since the cases share one loop.
  const char* nome;
  std::vector<Volume> volumes;
  // Keyed by root, "C:\\" and not "C:", because espacoLivreMB appends the backslash before it
  // asks. A root left out stands for a query that fails.
  std::map<std::string, uint64_t> livresMB;
  int blocos;
  std::optional<std::string> esperada;
};

TEST(ParticaoParaTeste, FollowsTheChoiceRules) {
  // In the case of free space read now, 512 blocks need 1536 MB: C: has 1000 and drops out
  // although it is the Windows partition with more stored space, and D: with 2000 is chosen.
  const std::vector<CasoParticao> casos = {
      {"larger stored free space wins", {volume("D:", 0, 100), volume("E:", 0, 200)},
       {{"D:\\", 90000}, {"E:\\", 90000}}, 512, "E:"},
      {"a tie keeps the first", {volume("D:", 0, 150), volume("E:", 0, 150)}, {{"D:\\", 90000}, {"E:\\", 90000}},
       512, "D:"},
      {"the Windows partition wins with less space", {volume("D:", 0, 400), volume("C:", 0, 20, true),
       volume("E:", 0, 900)}, {{"C:\\", 20000}, {"D:\\", 90000}, {"E:\\", 90000}}, 512, "C:"},
      {"exactly blocks + 1024 MB qualifies", {volume("C:", 0, 1)}, {{"C:\\", 1536}}, 512, "C:"},
      {"one MB less does not", {volume("C:", 0, 1)}, {{"C:\\", 1535}}, 512, std::nullopt},
      {"quick run needs 1152 MB", {volume("C:", 0, 1)}, {{"C:\\", 1152}}, 128, "C:"},
      {"free space read now, not the stored one", {volume("C:", 0, 500, true), volume("D:", 0, 1)},
       {{"C:\\", 1000}, {"D:\\", 2000}}, 512, "D:"},
      {"a failed free-space query counts as 0", {volume("C:", 0, 500, true)}, {}, 512, std::nullopt},
      {"removable and other disks' volumes are not candidates",
       {volume("F:", 0, 900, false, true), volume("G:", 1, 900), volume("H:", -1, 900), volume("D:", 0, 10)},
       {{"D:\\", 90000}, {"F:\\", 90000}, {"G:\\", 90000}, {"H:\\", 90000}}, 512, "D:"},
  };
  for (const auto& c : casos) {
    Ficha f;
    f.Volumes = c.volumes;
    // A new storage for each case, so no free space carries over from the one before.
    ArmazenamentoFalso a;
    a.e->livresMB = c.livresMB;
    auto v = particaoParaTeste(f, *disco(0, "x"), a, c.blocos);
    // Reduced to an optional letter, so that finding no partition compares equal to nullopt.
    EXPECT_EQ(v ? std::optional<std::string>(v->Letra) : std::nullopt, c.esperada) << c.nome;
  }
}

TEST(Curto, KeepsTwentyEightCharactersAndCutsTwentyNine) {
  EXPECT_EQ(curto("Samsung SSD 970 EVO Plus 1TB"), "Samsung SSD 970 EVO Plus 1TB");  // 28
  EXPECT_EQ(curto("Samsung SSD 970 EVO Plus 1TBx"), "Samsung SSD 970 EVO Plus 1T…");
  // Counted as characters, not bytes.
  EXPECT_EQ(curto("Disco sólido ção ção ção 1TB"), "Disco sólido ção ção ção 1TB");
  // The é is the 29th character, so 27 are kept and the last two, B and é, give way to the
  // ellipsis.
  EXPECT_EQ(curto("Disco sólido ção ção ção 1TBé"), "Disco sólido ção ção ção 1T…");
}

struct Discos : ::testing::Test {
  std::shared_ptr<ConsoleFalso> con = std::make_shared<ConsoleFalso>();
  ArmazenamentoFalso a;
  Ficha f;

  void SetUp() override {
    definirAuto(false);
    definirJanela(nullptr);
    usarConsole(con);
    // One disk for each path: tested, refused for lack of space, and external.
    f.Discos = {disco(0, "Samsung SSD 970 EVO Plus 1TBx"), disco(1, "WDC WD10EZEX-08WN4A0"),
                disco(2, "SanDisk Cruzer Blade", true)};
    f.Volumes = {volume("C:", 0, 100, true), volume("D:", 1, 10), volume("E:", 2, 10)};
    // The quick run needs 128 + 1024 = 1152 MB, so the 1000 MB of D: are too few. E: has plenty,
    // which leaves being external as the only reason to skip its disk.
    a.e->livresMB = {{"C:\\", 90000}, {"D:\\", 1000}, {"E:\\", 90000}};
  }
  void TearDown() override {
    usarConsole(nullptr);
  }
  void rodar(bool console) {
    con->saidaEhConsole = console;
    iniciarConsole();
    testarDiscos(f, a, true, a.recursos());
  }
};

TEST_F(Discos, RedirectedOutputShowsOnlyTheFinalLines) {
  rodar(false);
  // The disk line appears twice because it is written before the test and again, after a carriage
  // return, to clear the tail; only the progress texts in between are held back.
  EXPECT_EQ(con->saida(),
            "  Disco 1 (Samsung SSD 970 EVO Plus 1T…), partição C:"
            "\r  Disco 1 (Samsung SSD 970 EVO Plus 1T…), partição C:                              \r\n"
            "    gravação 1000 MB/s · leitura 1000 MB/s · 1000 acessos/s\r\n"
            "  Disco 2 (WDC WD10EZEX-08WN4A0): sem partição com espaço livre para testar\r\n");
  ASSERT_TRUE(f.Discos[0]->Teste);
  EXPECT_EQ(f.Discos[0]->Teste->Volume, "C:");
  EXPECT_FALSE(f.Discos[1]->Teste);
  EXPECT_FALSE(f.Discos[2]->Teste);  // external: skipped without a line
  EXPECT_EQ(a.e->bytesGravados, 128u * bytesBlocoDisco);  // the quick column
}

TEST_F(Discos, ConsoleShowsEachProgressTextOnce) {
  // 1 MB in 2 ms is the 500 MB/s expected at the end; reads keep the default pace and stay at
  // 1000.
  a.e->porGravacao = std::chrono::milliseconds(2);
  rodar(true);
  std::string s = con->saida();
  const std::string linha = "\r  Disco 1 (Samsung SSD 970 EVO Plus 1T…), partição C: · ";
  for (const char* t : {"gravando 25%", "gravando 100%", "lendo 50%", "acesso aleatório"}) {
    std::string cauda = linha + t + "        ";
    auto em = s.find(cauda);
    EXPECT_NE(em, std::string::npos) << t;
    // Searching again from just past the first match proves that the text was not written a second
    // time.
    EXPECT_EQ(s.find(cauda, em + 1), std::string::npos) << t;
  }
  EXPECT_NE(s.find("    gravação 500 MB/s · leitura 1000 MB/s · 1000 acessos/s\r\n"), std::string::npos) << s;
}

TEST_F(Discos, AnErrorIsTheYellowLine) {
  a.e->lugaresRecusados["C:\\"] = "Acesso negado.";
  // Puts the temporary folder on another volume, so C: has no second place to fall back on.
  a.e->pastaTemp = "D:\\Temp";
  rodar(true);  // colours reach only a console
  EXPECT_EQ(con->saidaNaCor(corAmarelo), "    não deu para criar o arquivo de teste: Acesso negado.\r\n");
  // The failure on the first disk does not end the loop: the second still gets its line.
  EXPECT_EQ(con->saidaNaCor(corCinza), "  Disco 2 (WDC WD10EZEX-08WN4A0): sem partição com espaço livre para testar\r\n");
  // A failed test is stored too, with its speeds left at 0.
  ASSERT_TRUE(f.Discos[0]->Teste);
  EXPECT_EQ(f.Discos[0]->Teste->EscritaMBs, 0);
}

}  // namespace
