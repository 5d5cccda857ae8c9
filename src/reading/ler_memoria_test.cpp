// Memory modules, speed and type rules, sockets and arrays.
#include <gtest/gtest.h>

#include "reading/teste/ler.h"

namespace {

using namespace ler_teste;

constexpr const char* GB8 = "8589934592";

json pente(const char* capacidade, int velocidade, int configurada, int smbios, int tipo, int formato,
           const char* local = "DIMM1") {
  return {{"Capacity", capacidade}, {"Speed", velocidade},      {"ConfiguredClockSpeed", configurada},
          {"SMBIOSMemoryType", smbios}, {"MemoryType", tipo},   {"FormFactor", formato},
          {"Manufacturer", "Kingston"}, {"PartNumber", "KF3200C16D4/8GX     "}, {"DeviceLocator", local}};
}

TEST(LerMemoria, VelocidadeMaisBaixaETotalSomado) {
  Ficha f = ler(Maquina()
                    .cim("Win32_ComputerSystem", json::array({{{"TotalPhysicalMemory", "17102606336"}}}))
                    .cim("Win32_PhysicalMemory",
                         json::array({pente(GB8, 3200, 3200, 26, 0, 8, "DIMM_A2"), pente(GB8, 2666, 0, 26, 0, 8, "DIMM_B2")})),
                {lerComputador, lerMemoria});
  EXPECT_DOUBLE_EQ(f.Memoria.TotalGB, 16);
  EXPECT_EQ(f.Memoria.Velocidade, 2666);
  EXPECT_EQ(f.Memoria.Tipo, "DDR4");
  EXPECT_EQ(f.Memoria.Formato, "DIMM");
  ASSERT_EQ(f.Memoria.Pentes.size(), 2u);
  const Pente& p = f.Memoria.Pentes[0];
  EXPECT_DOUBLE_EQ(p.GB, 8);
  EXPECT_EQ(p.Velocidade, 3200);
  EXPECT_EQ(p.Fabricante, "Kingston");
  EXPECT_EQ(p.Modelo, "KF3200C16D4/8GX");
  EXPECT_EQ(p.Local, "DIMM_A2");
  EXPECT_FALSE(p.Soldada);
  EXPECT_EQ(f.Memoria.Pentes[1].Local, "DIMM_B2");
  EXPECT_TRUE(f.Avisos.empty());
}

struct CasoPente {
  const char* nome;
  json linha;
  int64_t velocidade;
  std::string tipo;
  bool soldada;
};

TEST(LerMemoria, VelocidadeTipoESolda) {
  const CasoPente casos[] = {
      {"placa que desacelera o pente", pente(GB8, 3200, 2933, 26, 0, 8), 2933, "DDR4", false},
      {"só a velocidade configurada", pente(GB8, 0, 1600, 0, 0, 8), 1600, "DDR3", false},
      {"configurada acima da nominal", pente(GB8, 2400, 3200, 26, 0, 8), 2400, "DDR4", false},
      {"tipo pelo código antigo", pente(GB8, 1333, 0, 0, 24, 8), 1333, "DDR3", false},
      {"código SMBIOS vence o antigo", pente(GB8, 1333, 0, 34, 24, 8), 1333, "DDR5", false},
      {"DDR5 pela velocidade", pente(GB8, 4800, 0, 0, 0, 8), 4800, "DDR5", false},
      {"DDR4 pela velocidade", pente(GB8, 2400, 0, 0, 0, 8), 2400, "DDR4", false},
      {"fronteira DDR3/DDR4", pente(GB8, 1866, 0, 0, 0, 8), 1866, "DDR3", false},
      {"DDR4 no limite de cima", pente(GB8, 3600, 0, 0, 0, 8), 3600, "DDR4", false},
      {"velocidade sem geração certa", pente(GB8, 4000, 0, 0, 0, 8), 4000, "", false},
      {"velocidade baixa demais", pente(GB8, 667, 0, 0, 0, 8), 667, "", false},
      {"código desconhecido", pente(GB8, 0, 0, 25, 2, 8), 0, "", false},
      {"LPDDR é soldada", pente(GB8, 6400, 0, 35, 0, 0), 6400, "LPDDR5", true},
      {"formato BGA é soldado", pente(GB8, 3200, 0, 26, 0, 21), 3200, "DDR4", true},
      {"soquete onboard", pente(GB8, 3200, 0, 26, 0, 12, "ChannelA-DIMM0 Onboard"), 3200, "DDR4", true},
      {"velocidade negativa", pente(GB8, -1, 0, 26, 0, 8), 0, "DDR4", false},
      {"nominal sentinela, configurada boa", pente(GB8, 65535, 3200, 0, 0, 8), 3200, "DDR4", false},
      {"as duas sentinelas", pente(GB8, 4294967295LL, 4294967295LL, 0, 0, 8), 0, "", false},
  };
  for (const auto& c : casos) {
    Ficha f = ler(Maquina().cim("Win32_PhysicalMemory", json::array({c.linha})), {lerMemoria});
    ASSERT_EQ(f.Memoria.Pentes.size(), 1u) << c.nome;
    EXPECT_EQ(f.Memoria.Pentes[0].Velocidade, c.velocidade) << c.nome;
    EXPECT_EQ(f.Memoria.Velocidade, c.velocidade) << c.nome;
    EXPECT_EQ(f.Memoria.Pentes[0].Tipo, c.tipo) << c.nome;
    EXPECT_EQ(f.Memoria.Tipo, c.tipo) << c.nome;
    EXPECT_EQ(f.Memoria.Pentes[0].Soldada, c.soldada) << c.nome;
  }
}

TEST(LerMemoria, TabelaDeTipos) {
  const std::pair<int, const char*> tabela[] = {{20, "DDR"},    {21, "DDR2"},   {22, "DDR2"},   {24, "DDR3"},
                                                {26, "DDR4"},   {27, "LPDDR"},  {28, "LPDDR2"}, {29, "LPDDR3"},
                                                {30, "LPDDR4"}, {34, "DDR5"},   {35, "LPDDR5"}, {0, ""},
                                                {23, ""},       {25, ""},       {31, ""},       {-1, ""}};
  for (const auto& [codigo, nome] : tabela) EXPECT_EQ(tipoDeMemoria(codigo), nome) << codigo;
}

TEST(LerMemoria, FabricanteFormatoEOrdemDeQuemDecide) {
  json a = pente(GB8, 2666, 0, 26, 0, 12);
  a["Manufacturer"] = "Unknown";
  json b = pente("4294967296", 1600, 0, 0, 0, 8);
  b["Manufacturer"] = " Samsung(R)  ";
  json c = pente("4294967296", 0, 0, 0, 0, 0);  // no type, no speed: decides nothing
  c["Manufacturer"] = "Undefined";
  Ficha f = ler(Maquina().cim("Win32_PhysicalMemory", json::array({a, b, c})), {lerMemoria});
  ASSERT_EQ(f.Memoria.Pentes.size(), 3u);
  EXPECT_EQ(f.Memoria.Pentes[0].Fabricante, "");
  EXPECT_EQ(f.Memoria.Pentes[1].Fabricante, "Samsung");
  EXPECT_EQ(f.Memoria.Pentes[2].Fabricante, "Undefined");
  // The last module with a known type or format decides.
  EXPECT_EQ(f.Memoria.Pentes[0].Tipo, "DDR4");
  EXPECT_EQ(f.Memoria.Tipo, "DDR3");
  EXPECT_EQ(f.Memoria.Formato, "DIMM");
  EXPECT_EQ(f.Memoria.Velocidade, 1600);
  EXPECT_DOUBLE_EQ(f.Memoria.TotalGB, 16);
}

TEST(LerMemoria, FormatoPeloTipoDoComputador) {
  for (bool notebook : {true, false}) {
    Ficha f = ler(Maquina()
                      .cim("Win32_ComputerSystem", json::array({{{"PCSystemType", notebook ? 2 : 1}}}))
                      .cim("Win32_PhysicalMemory", json::array({pente(GB8, 3200, 0, 26, 0, 0)})),
                  {lerComputador, lerMemoria});
    EXPECT_EQ(f.Memoria.Formato, notebook ? "SODIMM" : "DIMM");
  }
}

struct CasoBancos {
  const char* nome;
  json bancos;
  int modulos;
  int64_t slots;
  double maxGB;
};

TEST(LerMemoria, SoquetesEBancos) {
  const CasoBancos casos[] = {
      {"memória de vídeo não conta",
       json::array({{{"MaxCapacity", 16777216}, {"MemoryDevices", 2}, {"Use", 3}},
                    {{"MaxCapacity", 1048576}, {"MemoryDevices", 1}, {"Use", 4}}}),
       2, 2, 16},
      {"soquetes a menos que pentes", json::array({{{"MaxCapacity", 16777216}, {"MemoryDevices", 2}, {"Use", 3}}}), 4, 4,
       16},
      {"soquetes desconhecidos ficam 0", json::array({{{"MaxCapacity", 0}, {"MemoryDevices", 0}, {"Use", 3}}}), 2, 0, 0},
      {"dois bancos do sistema somam, Use 0 conta",
       json::array({{{"MaxCapacity", 0}, {"MaxCapacityEx", "67108864"}, {"MemoryDevices", 4}, {"Use", 3}},
                    {{"MaxCapacity", 33554432}, {"MaxCapacityEx", "0"}, {"MemoryDevices", 2}, {"Use", 0}}}),
       2, 6, 96},
      {"o valor estendido vence", json::array({{{"MaxCapacity", 2147483648}, {"MaxCapacityEx", "134217728"},
                                                {"MemoryDevices", 4}, {"Use", 3}}}),
       2, 4, 128},
      {"bancos falhando", json{{"erro", "0x80041003"}}, 2, 0, 0},
      {"sem bancos", json::array(), 2, 0, 0},
  };
  for (const auto& c : casos) {
    json pentes = json::array();
    for (int i = 0; i < c.modulos; ++i) pentes.push_back(pente(GB8, 3200, 0, 26, 0, 8));
    Ficha f = ler(Maquina().cim("Win32_PhysicalMemory", pentes).cim("Win32_PhysicalMemoryArray", c.bancos),
                  {lerMemoria});
    EXPECT_EQ(f.Memoria.Slots, c.slots) << c.nome;
    EXPECT_DOUBLE_EQ(f.Memoria.MaxGB, c.maxGB) << c.nome;
    EXPECT_TRUE(f.Avisos.empty()) << c.nome;
  }
}

TEST(LerMemoria, ValoresRuinsEFalhas) {
  // A capacity of 0, or one that is no number, keeps the total of the computer.
  Ficha zero = ler(Maquina()
                       .cim("Win32_ComputerSystem", json::array({{{"TotalPhysicalMemory", "4294967296"}}}))
                       .cim("Win32_PhysicalMemory",
                            json::array({pente("0", 1600, 0, 24, 0, 8), pente("muito", 1600, 0, 24, 0, 8)})),
                   {lerComputador, lerMemoria});
  ASSERT_EQ(zero.Memoria.Pentes.size(), 2u);
  EXPECT_EQ(zero.Memoria.Pentes[0].GB, 0);
  EXPECT_EQ(zero.Memoria.Pentes[1].GB, 0);
  EXPECT_DOUBLE_EQ(zero.Memoria.TotalGB, 4);

  // An error keeps the modules delivered before it.
  Ficha parcial = ler(Maquina().cim("Win32_PhysicalMemory",
                                    {{"linhas", json::array({pente("4294967296", 2666, 2666, 26, 0, 8)})},
                                     {"erro", "0x800706BE"}}),
                      {lerMemoria});
  EXPECT_EQ(parcial.Avisos, std::vector<std::string>{"Não li os pentes de memória: 0x800706BE"});
  ASSERT_EQ(parcial.Memoria.Pentes.size(), 1u);
  EXPECT_DOUBLE_EQ(parcial.Memoria.TotalGB, 4);

  // No modules is no warning: some virtual machines list none.
  Ficha nenhum = ler(Maquina().cim("Win32_PhysicalMemory", json::array()), {lerMemoria});
  EXPECT_TRUE(nenhum.Avisos.empty());
  EXPECT_TRUE(nenhum.Memoria.Pentes.empty());
  EXPECT_EQ(nenhum.Memoria.Velocidade, 0);
  EXPECT_EQ(nenhum.Memoria.Tipo, "");
}

}  // namespace
