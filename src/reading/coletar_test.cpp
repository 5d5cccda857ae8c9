#include "reading/coletar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "dialogo/dialogo.h"
#include "dialogo/teste/console.h"
#include "run/teste/sistema.h"

namespace {

class Coletar : public ::testing::Test {
 protected:
  void SetUp() override {
    console_ = std::make_shared<ConsoleFalso>();
    console_->saidaEhConsole = true;
    usarConsole(console_);
    iniciarConsole();
    sistema_ = std::make_shared<SistemaDeTeste>();
    plataforma_.sistema = sistema_;
  }
  void TearDown() override { usarConsole(nullptr); }

  static std::string linhaDoPasso(const std::string& rotulo, std::size_t caracteres) {
    return "  " + rotulo + std::string(34 - caracteres, ' ') + " ok  \r\n";
  }

  std::shared_ptr<ConsoleFalso> console_;
  std::shared_ptr<SistemaDeTeste> sistema_;
  Plataforma plataforma_;
};

TEST_F(Coletar, QuebraDeUmPassoViraUmAvisoEOsOutrosRodam) {
  sistema_->admin = true;
  std::vector<std::string> rodados;
  std::vector<PassoLeitura> passos{
      {"Fabricante e modelo",
       [&](Ficha& f, const Plataforma& p) {
         EXPECT_EQ(&p, &plataforma_);
         EXPECT_TRUE(f.Admin);
         EXPECT_EQ(f.TRIM, -1);
         f.Computador.Modelo = "Latitude 3420";
         rodados.push_back("fabricante");
       }},
      {"Memória",
       [&](Ficha& f, const Plataforma&) {
         f.Memoria.TotalGB = 16;
         rodados.push_back("memoria");
         (void)std::vector<int>{}.at(3);
         f.Memoria.Slots = 4;  // never reached
       }},
      {"Vídeo", [&](Ficha&, const Plataforma&) { throw 42; }},
      {"Drivers e dispositivos", [&](Ficha&, const Plataforma&) { rodados.push_back("dispositivos"); }},
  };
  auto antes = std::chrono::system_clock::now();
  Ficha f = coletar(plataforma_, passos);

  EXPECT_EQ(rodados, (std::vector<std::string>{"fabricante", "memoria", "dispositivos"}));
  ASSERT_EQ(f.Avisos.size(), 2u);
  EXPECT_TRUE(f.Avisos[0].starts_with("Memória: falha inesperada (")) << f.Avisos[0];
  EXPECT_TRUE(f.Avisos[0].ends_with(")")) << f.Avisos[0];
  EXPECT_NE(f.Avisos[0].find("vector"), std::string::npos) << f.Avisos[0];
  EXPECT_EQ(f.Avisos[1], "Vídeo: falha inesperada (exceção desconhecida)");
  // What the crashed step filled before the crash stays.
  EXPECT_EQ(f.Memoria.TotalGB, 16);
  EXPECT_EQ(f.Memoria.Slots, 0);
  EXPECT_EQ(f.Computador.Modelo, "Latitude 3420");
  EXPECT_TRUE(f.Admin);
  EXPECT_EQ(f.TRIM, -1);
  ASSERT_FALSE(f.Coletado.ehZero());
  EXPECT_LE(std::chrono::floor<std::chrono::seconds>(antes), f.Coletado.utc());

  // Every step has its line, the crashed ones too; widths count characters.
  EXPECT_EQ(console_->saida(), linhaDoPasso("Fabricante e modelo", 19) + linhaDoPasso("Memória", 7) +
                                   linhaDoPasso("Vídeo", 5) + linhaDoPasso("Drivers e dispositivos", 22));
  EXPECT_EQ(console_->saidaNaCor(corVerde), "ok  \r\nok  \r\nok  \r\nok  \r\n");
}

TEST_F(Coletar, PassoLentoMostraOsSegundos) {
  Ficha f = coletar(plataforma_, {{"Bateria", [](Ficha&, const Plataforma&) {
                                     std::this_thread::sleep_for(std::chrono::milliseconds(1100));
                                   }}});
  std::string verde = console_->saidaNaCor(corVerde);
  EXPECT_TRUE(verde.starts_with("ok  (") && verde.ends_with(" s)\r\n")) << verde;
  EXPECT_TRUE(f.Avisos.empty());
  EXPECT_FALSE(f.Admin);
}

}  // namespace
