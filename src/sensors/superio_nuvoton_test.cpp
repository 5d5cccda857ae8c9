#include "sensors/superio.h"

#include <gtest/gtest.h>

#include "sensors/superio_teste.h"

namespace {

using namespace superio_teste;

TEST(IdentificarNuvoton, Tabela) {
  struct Caso {
    uint8_t r20, r21;
    std::string modelo;
    int tipo;
    bool novo;
  } casos[] = {
      {0xC5, 0x62, "NCT6779D", 1, false}, {0xC5, 0x6F, "NCT6779D", 1, false}, {0xC5, 0x70, "", 0, false},
      {0xC7, 0x32, "NCT6683D", 2, false}, {0xC9, 0x13, "NCT6792D", 1, true},  {0xD4, 0x2A, "NCT6796D-R", 1, true},
      {0xD4, 0x2B, "NCT6798D", 1, true},  {0xD4, 0x41, "NCT6686D", 2, false}, {0xD5, 0x92, "NCT6687D", 2, false},
      {0xD8, 0x02, "NCT6799D", 1, true},  {0xD4, 0x24, "", 0, false},         {0xFF, 0xFF, "", 0, false},
  };
  for (const auto& c : casos) {
    auto m = identificarNuvoton(c.r20, c.r21);
    EXPECT_EQ(m.modelo, c.modelo) << std::hex << int(c.r20) << " " << int(c.r21);
    EXPECT_EQ(m.tipo, c.tipo) << c.modelo;
    EXPECT_EQ(m.novo, c.novo) << c.modelo;
  }
}

TEST(SensoresITE, Tabela) {
  struct Caso {
    uint16_t id;
    std::string modelo;
    int temps, fans;
    bool banco;
  } casos[] = {{0x8613, "IT8613E", 4, 5, false}, {0x8655, "IT8655E", 6, 3, true},   {0x8686, "IT8686E", 7, 6, false},
               {0x8695, "IT87952E", 3, 3, false}, {0x8733, "IT8792E", 3, 3, false}, {0x8790, "IT8790E", 3, 5, false},
               {0x8700, "", 0, 0, false},         {0xFFFF, "", 0, 0, false}};
  for (const auto& c : casos) {
    auto m = sensoresITE(c.id);
    EXPECT_EQ(m.modelo, c.modelo) << std::hex << c.id;
    EXPECT_EQ(m.temperaturas, c.temps) << c.modelo;
    EXPECT_EQ(ventoinhasITE(c.id), c.fans) << c.modelo;
    EXPECT_EQ(m.banco, c.banco) << c.modelo;
  }
}

TEST(SuperIO, BaseEConversoesDeContagem) {
  EXPECT_TRUE(baseValida(0x290));
  EXPECT_TRUE(baseValida(0x107));
  EXPECT_TRUE(baseValida(0xFFF));
  EXPECT_FALSE(baseValida(0xFF));
  EXPECT_FALSE(baseValida(0x1000));
  EXPECT_FALSE(baseValida(0));

  EXPECT_EQ(rpm13bits(8191), 0);
  EXPECT_EQ(rpm13bits(20), std::nullopt);
  EXPECT_EQ(rpm13bits(21), 64286);
  EXPECT_EQ(rpm13bits(1350), 1000);
  EXPECT_EQ(rpm13bits(1351), 999);   // 999.26 + 0.5, truncated
  EXPECT_EQ(rpmITE16(0xFFFF), 0);
  EXPECT_EQ(rpmITE16(63), std::nullopt);
  EXPECT_EQ(rpmITE16(64), 10547);
  EXPECT_EQ(rpmITE16(768), 879);
}

// Bytes the code wrote to a configuration port itself.
std::vector<uint64_t> escritosNaPorta(const simulado::HardwareSimulado& h, uint64_t porta) {
  std::vector<uint64_t> r;
  for (const auto& c : h.chamadas())
    if (c.funcao == "ioctl_pio_outb" && c.entradas.size() == 2 && c.entradas[0] == porta) r.push_back(c.entradas[1]);
  return r;
}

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

std::shared_ptr<portaLPC> porta(const std::shared_ptr<simulado::HardwareSimulado>& h, uint16_t reg) {
  auto p = abrirPortaLPC(carregador(h), reg);
  EXPECT_TRUE(p);
  return p ? std::shared_ptr<portaLPC>(std::move(*p)) : nullptr;
}

TEST(DetectarNuvoton, DestravaOMonitorEConfereOFabricante) {
  auto h = hardware(json::array({nct6798()}));
  auto c = detectarNuvoton(porta(h, 0x2E));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Nome, "Nuvoton NCT6798D");
  EXPECT_EQ(c->tipo, nuvotonBancos);
  EXPECT_TRUE(c->novo);
  EXPECT_EQ(c->base, 0x290);   // 295 with the low three bits cleared
  // find_bars came before the first hardware-monitor access.
  bool bars = false;
  for (const auto& ch : h->chamadas()) {
    if (ch.funcao == "ioctl_find_bars") bars = true;
    if (ch.funcao.starts_with("ioctl_pio") && ch.entradas[0] >= 0x290 && ch.entradas[0] < 0x298) {
      EXPECT_TRUE(bars);
      break;
    }
  }
  // Nothing on the other port, and an ITE chip is not taken for a Nuvoton.
  EXPECT_FALSE(detectarNuvoton(porta(h, 0x4E)));
  EXPECT_FALSE(detectarNuvoton(porta(hardware(json::array({it8686()})), 0x2E)));
}

TEST(DetectarNuvoton, RecusaBaseForaDaFaixaEFabricanteErrado) {
  auto baixa = nct6798();
  baixa["base"] = "0F8";
  EXPECT_FALSE(detectarNuvoton(porta(hardware(json::array({baixa})), 0x2E)));
  auto outro = nct6798();
  outro["registros"]["804F"] = "12";
  EXPECT_FALSE(detectarNuvoton(porta(hardware(json::array({outro})), 0x2E)));
  // The paged chips have no vendor check.
  auto paginado = nct6687(0);
  paginado["registros"]["804F"] = "12";
  EXPECT_TRUE(detectarNuvoton(porta(hardware(json::array({paginado})), 0x2E)));
}

TEST(DetectarITE, NaPorta4ELeSemEntrarEValidaOFabricante) {
  auto h = hardware(json::array({it8792()}));
  auto c = detectarITE(porta(h, 0x4E));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Nome, "ITE IT8792E");
  EXPECT_EQ(c->tipo, chipITE);
  EXPECT_EQ(c->base, 0xA60);
  EXPECT_EQ(c->nTemps, 3);
  EXPECT_EQ(c->nFans, 3);
  EXPECT_TRUE(escritosNaPorta(*h, 0x4E).empty());

  auto desalinhada = it8686();
  desalinhada["base"] = "A44";
  EXPECT_FALSE(detectarITE(porta(hardware(json::array({desalinhada})), 0x2E)));
  auto outro = it8686();
  outro["registros"]["58"] = "12";
  EXPECT_FALSE(detectarITE(porta(hardware(json::array({outro})), 0x2E)));
  outro["registros"]["58"] = "7F";
  EXPECT_TRUE(detectarITE(porta(hardware(json::array({outro})), 0x2E)));
}

TEST(DetectarITE, IndiceSemEcoSoValeNoIT8688E) {
  auto semEco = it8686();
  semEco["semEco"] = true;
  EXPECT_FALSE(detectarITE(porta(hardware(json::array({semEco})), 0x2E)));
  semEco["id"] = "8688";
  auto h = hardware(json::array({semEco}));
  auto c = detectarITE(porta(h, 0x2E));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Nome, "ITE IT8688E");
  EXPECT_EQ(temperaturasDoChip(*c).size(), 4u);   // six inputs, two of them absent
}

std::vector<std::pair<std::string, double>> nomesEValores(const std::vector<LeituraPlaca>& l) {
  std::vector<std::pair<std::string, double>> r;
  for (const auto& x : l) r.emplace_back(x.Nome, x.C);
  return r;
}

struct Giro {
  std::string nome;
  int64_t rpm;
  bool cpu, bomba;
  bool operator==(const Giro&) const = default;
};
std::vector<Giro> giros(const std::vector<Ventoinha>& v) {
  std::vector<Giro> r;
  for (const auto& x : v) r.push_back({x.Nome, x.RPM, x.CPU, x.Bomba});
  return r;
}

TEST(ChipNuvotonBancos, FonteRepetidaUmaVezEVagaAMenos56NaoTomaAFonte) {
  auto h = hardware(json::array({nct6798()}));
  auto c = detectarNuvoton(porta(h, 0x2E));
  ASSERT_TRUE(c);
  EXPECT_EQ(nomesEValores(temperaturasDoChip(*c)),
            (std::vector<std::pair<std::string, double>>{{"Placa-mãe (SYSTIN)", 33.5},
                                                         {"Soquete do processador (CPUTIN)", 45},
                                                         {"Auxiliar 0", 38},
                                                         {"Chipset (PCH)", 48}}));
  EXPECT_EQ(giros(ventoinhasDoChip(*c)), (std::vector<Giro>{{"SYS_FAN (gabinete)", 1000, false, false},
                                                            {"CPU_FAN (processador)", 1200, true, false}}));
}

TEST(ChipNuvotonBancos, ChipsAntigosNaoLemOsRegistrosExtras) {
  auto antigo = nct6798();
  antigo["id"] = "C562";   // NCT6779D
  antigo["bloqueado"] = false;
  antigo["registros"]["4B4"] = 255;   // SYS_FAN 2 reads as stopped
  antigo["registros"]["4B5"] = 31;
  auto c = detectarNuvoton(porta(hardware(json::array({antigo})), 0x2E));
  ASSERT_TRUE(c);
  EXPECT_FALSE(c->novo);
  EXPECT_EQ(nomesEValores(temperaturasDoChip(*c)),
            (std::vector<std::pair<std::string, double>>{{"Placa-mãe (SYSTIN)", 33.5},
                                                         {"Soquete do processador (CPUTIN)", 45}}));
  EXPECT_EQ(ventoinhasDoChip(*c).size(), 3u);
  EXPECT_EQ(ventoinhasDoChip(*c)[2].RPM, 0);
}

TEST(ChipNuvotonPaginas, NomesFixosFaixaAbertaEZeroRPMMantido) {
  auto c = detectarNuvoton(porta(hardware(json::array({nct6687(0)})), 0x2E));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->tipo, nuvotonPaginas);
  EXPECT_EQ(nomesEValores(temperaturasDoChip(*c)),
            (std::vector<std::pair<std::string, double>>{{"Processador", 52.5}, {"Sistema", 30}, {"VRM (MOS)", 70}}));
  EXPECT_EQ(giros(ventoinhasDoChip(*c)), (std::vector<Giro>{{"CPU_FAN (processador)", 150, true, false},
                                                            {"PUMP_FAN (bomba do water cooler)", 0, false, true},
                                                            {"SYS_FAN (canal 1)", 900, false, false}}));
}

TEST(ChipITE, NomesDaGigabyteE127Ausente) {
  auto h = hardware(json::array({it8686()}));
  auto c = detectarITE(porta(h, 0x2E));
  ASSERT_TRUE(c);
  EXPECT_EQ(nomesEValores(temperaturasDoChip(*c)),
            (std::vector<std::pair<std::string, double>>{
                {"Sensor 1", 30}, {"Sensor 3", 45}, {"Sensor 5", 60}, {"Sensor 6", 50}, {"Sensor 7", 40}}));
  c->gigabyte = true;
  EXPECT_EQ(nomesEValores(temperaturasDoChip(*c)),
            (std::vector<std::pair<std::string, double>>{{"Sistema", 30},
                                                         {"Soquete do processador", 45},
                                                         {"VRM (MOS)", 60},
                                                         {"VSOC (MOS)", 50},
                                                         {"Sensor 7", 40}}));
  EXPECT_EQ(giros(ventoinhasDoChip(*c)),
            (std::vector<Giro>{{"Ventoinha 1 (normalmente a do processador)", 1000, true, false},
                               {"Ventoinha 3", 0, false, false},
                               {"Ventoinha 4", 1500, false, false},
                               {"Ventoinha 6", 879, false, false}}));
  // Fans 4 and 6 only with their enable bits.
  auto semBits = it8686();
  semBits["registros"]["0C"] = "03";
  auto d = detectarITE(porta(hardware(json::array({semBits})), 0x2E));
  ASSERT_TRUE(d);
  EXPECT_EQ(ventoinhasDoChip(*d).size(), 2u);
}

TEST(ChipITE, BancoDiferenteDeZeroEhDesligadoAntesDeLer) {
  auto chip = it8686();
  chip["id"] = "8665";   // IT8665E: bank bits in 06
  chip["registros"]["06"] = "E1";
  auto h = hardware(json::array({chip}));
  auto c = detectarITE(porta(h, 0x2E));
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->bancoITE);
  EXPECT_EQ(temperaturasDoChip(*c).size(), 4u);
  EXPECT_EQ(h->registro(0x2E, 0x06), 0x81);
  // On the IT8665E fan 6 is read from 93/94 even without its enable bit.
  EXPECT_EQ(ventoinhasDoChip(*c).back().Nome, "Ventoinha 4");
  chip["registros"]["93"] = "00";
  chip["registros"]["94"] = "03";
  chip["registros"]["0C"] = "03";
  auto d = detectarITE(porta(hardware(json::array({chip})), 0x2E));
  ASSERT_TRUE(d);
  temperaturasDoChip(*d);   // the temperature reading puts bank 0 back
  EXPECT_EQ(ventoinhasDoChip(*d).back().Nome, "Ventoinha 6");
  EXPECT_EQ(ventoinhasDoChip(*d).back().RPM, 879);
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
