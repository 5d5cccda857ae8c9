#include "sensors/superio.h"

#include <gtest/gtest.h>

#include "sensors/teste/superio.h"

namespace {

using namespace superio_teste;

TEST(PortaLPC, SequenciasDoModoDeConfiguracao) {
  auto h = hardware(json::array());
  for (uint16_t reg : {uint16_t{0x2E}, uint16_t{0x4E}}) {
    auto p = abrirPortaLPC(carregador(h), reg);
    ASSERT_TRUE(p);
    (*p)->entrarNuvoton();
    (*p)->sairNuvoton();
    (*p)->entrarITE();
    (*p)->sairITE();
  }
  EXPECT_EQ(escritosNaPorta(*h, 0x2E), (std::vector<uint64_t>{0x87, 0x87, 0xAA, 0x87, 0x01, 0x55, 0x55, 0x02}));
  EXPECT_EQ(escritosNaPorta(*h, 0x2F), (std::vector<uint64_t>{0x02}));
  // The chip on 4E is left in configuration mode.
  EXPECT_EQ(escritosNaPorta(*h, 0x4E), (std::vector<uint64_t>{0x87, 0x87, 0xAA, 0x87, 0x01, 0x55, 0xAA}));
  EXPECT_TRUE(escritosNaPorta(*h, 0x4F).empty());

  std::vector<std::vector<uint64_t>> slots;
  for (const auto& c : h->chamadas())
    if (c.funcao == "ioctl_select_slot") slots.push_back(c.entradas);
  EXPECT_EQ(slots, (std::vector<std::vector<uint64_t>>{{0}, {1}}));
}

TEST(PortaLPC, LeiturasQueFalhamDaoFFEAPortaFechadaNaoChamaMais) {
  auto h = hardware(json::array(), json::parse(R"({"funcoesComFalha": ["ioctl_superio_inb", "ioctl_superio_inw"],
                                                  "portasComFalha": ["290"]})"));
  auto p = abrirPortaLPC(carregador(h), 0x2E);
  ASSERT_TRUE(p);
  EXPECT_EQ((*p)->cfgByte(0x20), 0xFF);
  EXPECT_EQ((*p)->cfgWord(0x20), 0xFFFF);
  EXPECT_EQ((*p)->ler(0x290), 0xFF);
  EXPECT_EQ((*p)->lerSeDer(0x290), std::nullopt);
  EXPECT_EQ((*p)->lerSeDer(0x300), 0xFF);   // nothing decodes it, but the read itself worked
  (*p)->fechar();
  auto antes = h->chamadas().size();
  EXPECT_EQ((*p)->cfgByte(0x20), 0xFF);
  EXPECT_EQ(h->chamadas().size(), antes);
}

TEST(PortaLPC, SlotRecusadoFechaOModulo) {
  int fechados = 0;
  CarregadorModulo recusa = [&](TipoModulo) -> Resultado<std::unique_ptr<Modulo>> {
    struct M : Modulo {
      int* f;
      Resultado<std::vector<uint64_t>> executar(std::string_view, std::span<const uint64_t>, std::size_t) override {
        return falha("Parâmetro incorreto.", 87);
      }
      void fechar() override { ++*f; }
    };
    auto m = std::make_unique<M>();
    m->f = &fechados;
    return std::unique_ptr<Modulo>(std::move(m));
  };
  auto p = abrirPortaLPC(recusa, 0x4E);
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().mensagem, "Parâmetro incorreto.");
  EXPECT_EQ(fechados, 1);
}

// Each port gets the family of its own chip; a chip without one reads nothing.
TEST(DetectarChip, CadaPortaComSuaFamiliaESemFamiliaNaoLeNada) {
  auto h = hardware(json::array({nct6687(0), it8792()}));
  auto nuvoton = detectarChip(porta(h, 0x2E));
  auto ite = detectarChip(porta(h, 0x4E));
  ASSERT_TRUE(nuvoton);
  ASSERT_TRUE(ite);
  EXPECT_EQ(nuvoton->tipo, nuvotonPaginas);
  EXPECT_EQ(ite->tipo, chipITE);
  EXPECT_EQ(nomesEValores(temperaturasDoChip(*ite)),
            (std::vector<std::pair<std::string, double>>{{"Sensor 1", 41}, {"Sensor 2", 36}}));
  EXPECT_FALSE(detectarChip(porta(hardware(json::array()), 0x2E)));

  ChipPlaca semFamilia = *nuvoton;
  semFamilia.familia = nullptr;
  EXPECT_EQ(lerRegistrador(semFamilia, 0x100), std::nullopt);
  EXPECT_TRUE(temperaturasDoChip(semFamilia).empty());
  EXPECT_TRUE(ventoinhasDoChip(semFamilia).empty());
  EXPECT_TRUE(temperaturasDoChip(ChipPlaca{}).empty());
  EXPECT_TRUE(ventoinhasDoChip(ChipPlaca{}).empty());
  // Nor does one whose port is gone (closing the sensors takes it).
  ChipPlaca semPorta = *ite;
  semPorta.porta = nullptr;
  EXPECT_EQ(lerRegistrador(semPorta, 0x30), std::nullopt);
}

// Reads of the chip's data port start failing after detection.
TEST(LeiturasQueFalham, NaoViramTemperaturaNemVentoinhaParada) {
  for (auto chip : {nct6798(), nct6687(2500), it8686()}) {
    auto h = hardware(json::array({chip}));
    auto p = porta(h, 0x2E);
    auto c = chip["familia"] == "ite" ? detectarITE(p) : detectarNuvoton(p);
    ASSERT_TRUE(c) << chip["id"];
    auto base = static_cast<uint16_t>(c->base + 6);
    // The same chip seen through a module whose reads of base+6 fail.
    json comFalha = json::object();
    comFalha["superio"] = json::array({chip});
    comFalha["portasComFalha"] = json::array({base});
    auto h2 = simulado::hardwareSimulado(comFalha);
    ASSERT_TRUE(h2);
    ChipPlaca quebrado = *c;
    quebrado.porta = porta(*h2, 0x2E);
    EXPECT_TRUE(temperaturasDoChip(quebrado).empty()) << c->Nome;
    EXPECT_TRUE(ventoinhasDoChip(quebrado).empty()) << c->Nome;
  }
}

}  // namespace
