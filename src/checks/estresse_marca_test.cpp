// The marker file in its two places, and what the next run makes of it.
#include "checks/estresse_marca.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>

#include <nlohmann/json.hpp>

#include "base/arquivos.h"
#include "base/json.h"
#include "base/teste/pasta_temporaria.h"

using namespace std::chrono_literals;

namespace {

class Marca : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(raiz / "pendrive");
    fs::create_directories(raiz / "Documentos");
    caminhos = caminhosMarca(textoDoCaminho(raiz / "pendrive"), textoDoCaminho(raiz / "Documentos"));
  }
  bool existe(int i) const { return fs::exists(caminho(caminhos[static_cast<std::size_t>(i)])); }
  nlohmann::ordered_json ler(int i) const {
    auto t = lerArquivo(caminho(caminhos[static_cast<std::size_t>(i)]));
    EXPECT_TRUE(t);
    auto j = jsonLer(t ? *t : std::string());
    EXPECT_TRUE(j);
    return j ? *j : nlohmann::ordered_json();
  }
  void gravarEm(int i, const std::string& conteudo) {
    fs::path p = caminho(caminhos[static_cast<std::size_t>(i)]);
    fs::create_directories(p.parent_path());
    ASSERT_TRUE(gravarAtomico(p, conteudo));
  }

  PastaTemporaria raiz{"zr-marca-"};
  std::vector<std::string> caminhos;
  // 07/03/2026 09:05 on this computer's clock.
  Tempo inicio = *Tempo::local({2026, 3, 7, 9, 5, 30, 0});
};

TEST_F(Marca, DoisLugaresNaOrdem) {
  ASSERT_EQ(caminhos.size(), 2u);
  EXPECT_EQ(caminho(caminhos[0]), raiz / "pendrive" / "estresse-em-andamento.json");
  EXPECT_EQ(caminho(caminhos[1]), raiz / "Documentos" / "Zelk Raraduzida" / "estresse-em-andamento.json");
}

TEST_F(Marca, GravaNoPrimeiroQueDerEApagaOsDois) {
  ASSERT_TRUE(gravarMarca(caminhos, "BALCAO-01", "Processador", inicio));
  EXPECT_TRUE(existe(0));
  EXPECT_FALSE(existe(1));
  auto j = ler(0);
  EXPECT_EQ(j["Maquina"], "BALCAO-01");
  EXPECT_EQ(j["Fase"], "Processador");
  EXPECT_EQ(j["Inicio"], inicio.rfc3339());
  // The next phase replaces it.
  ASSERT_TRUE(gravarMarca(caminhos, "BALCAO-01", "Memória", inicio));
  EXPECT_EQ(ler(0)["Fase"], "Memória");

  // A stick that cannot be written: Documents.
  fs::remove_all(raiz / "pendrive");
  { std::ofstream(raiz / "pendrive") << "um arquivo no lugar da pasta"; }
  ASSERT_TRUE(gravarMarca(caminhos, "BALCAO-01", "Tudo junto", inicio));
  EXPECT_EQ(ler(1)["Fase"], "Tudo junto");

  gravarEm(1, "{}");
  apagarMarca(caminhos);
  EXPECT_FALSE(existe(1));
  apagarMarca(caminhos);  // nothing there: no error
}

TEST_F(Marca, NenhumLugarGravavel) {
  { std::ofstream(raiz / "arquivo") << "x"; }
  std::vector<std::string> ruins = {textoDoCaminho(raiz / "arquivo" / "m.json"), textoDoCaminho(raiz / "arquivo" / "z" / "m.json")};
  EXPECT_FALSE(gravarMarca(ruins, "PC", "Processador", inicio));
}

TEST_F(Marca, DesteComputadorAvisaUmaVezEApaga) {
  ASSERT_TRUE(gravarMarca(caminhos, "balcao-01", "Memória", inicio));
  const Tempo agora = inicio.mais(2h);
  EXPECT_EQ(estresseInterrompido(caminhos, "BALCAO-01", agora),
            "O computador travou ou desligou durante o teste de estresse (memória, em 07/03/2026 09:05).");
  EXPECT_FALSE(existe(0));
  EXPECT_EQ(estresseInterrompido(caminhos, "BALCAO-01", agora), "");
}

TEST_F(Marca, DeOutroComputadorSoSaiDepoisDeSeteDias) {
  gravarEm(0, R"({"Maquina":"OUTRO-PC","Fase":"Tudo junto","Inicio":")" + inicio.rfc3339() + R"("})");
  gravarEm(1, R"({"Maquina":"BALCAO-01","Fase":"Placa de vídeo","Inicio":")" + inicio.rfc3339() + R"("})");
  // Six days later the other computer's marker stays; this one's, in the second place, is reported.
  EXPECT_EQ(estresseInterrompido(caminhos, "BALCAO-01", inicio.mais(24h * 6)),
            "O computador travou ou desligou durante o teste de estresse (placa de vídeo, em 07/03/2026 09:05).");
  EXPECT_TRUE(existe(0));
  EXPECT_FALSE(existe(1));
  // Eight days later it goes, silently.
  EXPECT_EQ(estresseInterrompido(caminhos, "BALCAO-01", inicio.mais(24h * 8)), "");
  EXPECT_FALSE(existe(0));
}

// A marker too big to read would never be read nor deleted: it goes, as a
// damaged one does; a folder in the marker's place is left alone.
TEST_F(Marca, MarcaQueNaoDaParaLerSai) {
  for (std::size_t tamanho : {std::size_t{1} << 20 | 1, std::size_t{2} << 20}) {
    // Valid JSON, then blanks: only its size keeps it from being read.
    std::string grande = R"({"Maquina": "BALCAO-01", "Fase": "Memória", "Inicio": "2026-03-07T12:05:30Z"})";
    grande.resize(tamanho, ' ');
    gravarEm(0, grande);
    gravarEm(1, grande);
    EXPECT_EQ(estresseInterrompido(caminhos, "OUTRO-PC", inicio), "") << tamanho;
    EXPECT_FALSE(existe(0)) << tamanho;
    EXPECT_FALSE(existe(1)) << tamanho;
  }
  fs::create_directories(caminho(caminhos[0]));
  EXPECT_EQ(estresseInterrompido(caminhos, "BALCAO-01", inicio), "");
  EXPECT_TRUE(fs::is_directory(caminho(caminhos[0])));
}

TEST_F(Marca, ArquivoEstragadoSaiSemAviso) {
  gravarEm(0, "{\"Maquina\": \"BALCAO");
  gravarEm(1, "[1, 2]");
  EXPECT_EQ(estresseInterrompido(caminhos, "BALCAO-01", inicio), "");
  EXPECT_FALSE(existe(0));
  EXPECT_FALSE(existe(1));
}

}  // namespace
