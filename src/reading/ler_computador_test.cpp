// Make and model, Windows, motherboard and BIOS.
#include <gtest/gtest.h>

#include "reading/teste/ler.h"

namespace {

using namespace ler_teste;

json sistema(const std::string& fabricante, const std::string& modelo, int tipo) {
  return json::array({{{"Manufacturer", fabricante},
                       {"Model", modelo},
                       {"Name", "BALCAO-01"},
                       {"PCSystemType", tipo},
                       {"TotalPhysicalMemory", "17179869184"}}});
}

struct CasoPortatil {
  const char* nome;
  int tipoSistema;
  json gabinetes;
  bool notebook;
};

TEST(LerComputador, PortatilPeloTipoOuPeloGabinete) {
  const CasoPortatil casos[] = {
      {"desktop com chassi de notebook", 1, json::array({{{"ChassisTypes", {10}}}}), true},
      {"tipo de sistema móvel", 2, json::array({{{"ChassisTypes", {3}}}}), true},
      {"desktop de verdade", 1, json::array({{{"ChassisTypes", {3}}}}), false},
      {"chassi portátil na segunda linha", 1, json::array({{{"ChassisTypes", {3}}}, {{"ChassisTypes", {2, 31}}}}), true},
      {"conversível", 1, json::array({{{"ChassisTypes", {32}}}}), true},
      {"tudo-em-um", 1, json::array({{{"ChassisTypes", {13}}}}), false},
      {"gabinete falhando", 1, json{{"erro", "0x80041010"}}, false},
      {"valor que não cabe em 16 bits", 1, json::array({{{"ChassisTypes", {17432578}}}}), false},
      {"sem lista", 1, json::array({{{"ChassisTypes", nullptr}}}), false},
  };
  for (const auto& c : casos) {
    Ficha f = ler(Maquina().cim("Win32_ComputerSystem", sistema("Dell Inc.", "Latitude 3420", c.tipoSistema))
                      .cim("Win32_SystemEnclosure", c.gabinetes),
                  {lerComputador});
    EXPECT_EQ(f.Computador.Notebook, c.notebook) << c.nome;
    EXPECT_TRUE(f.Avisos.empty()) << c.nome;
  }
}

struct CasoModelo {
  const char* nome;
  json sistema;
  json produto;
  std::string fabricante, modelo;
};

TEST(LerComputador, FabricanteEModelo) {
  const CasoModelo casos[] = {
      {"Lenovo usa a versão do produto", sistema("LENOVO", "82MD", 2),
       json::array({{{"Version", "IdeaPad 3 15ITL6"}, {"Name", "82MD"}}}), "Lenovo", "IdeaPad 3 15ITL6"},
      {"Lenovo com versão de mentira fica com o modelo", sistema("LENOVO", "20L8S02E00", 2),
       json::array({{{"Version", "To be filled by O.E.M."}}}), "Lenovo", "20L8S02E00"},
      {"Lenovo com versão vazia", sistema("LENOVO", "81WB", 2), json::array({{{"Version", "  "}}}), "Lenovo", "81WB"},
      {"Lenovo com o produto falhando", sistema("LENOVO", "81WB", 2), json{{"erro", "0x80041010"}}, "Lenovo", "81WB"},
      {"outro fabricante ignora a versão", sistema("Dell Inc.", "Inspiron 15 3520", 2),
       json::array({{{"Version", "A05"}}}), "Dell", "Inspiron 15 3520"},
      {"placa genérica de montadora", sistema("System manufacturer", "System Product Name", 1),
       json::array({{{"Version", "System Version"}}}), "", ""},
      {"marcas e brancos sobrando", sistema("Hewlett-Packard", "  HP(R)  Pavilion   g4 ", 2), json::array(), "HP",
       "HP Pavilion g4"},
      {"caracteres de controle vindos do firmware", sistema("ASUSTeK\x01 COMPUTER INC.", "X515\tEA\x7f\x02", 2),
       json::array(), "ASUS", "X515 EA"},
  };
  for (const auto& c : casos) {
    Ficha f = ler(Maquina().cim("Win32_ComputerSystem", c.sistema).cim("Win32_ComputerSystemProduct", c.produto),
                  {lerComputador});
    EXPECT_EQ(f.Computador.Fabricante, c.fabricante) << c.nome;
    EXPECT_EQ(f.Computador.Modelo, c.modelo) << c.nome;
    EXPECT_EQ(f.Computador.NomeMaquina, "BALCAO-01") << c.nome;
    EXPECT_DOUBLE_EQ(f.Memoria.TotalGB, 16) << c.nome;
    EXPECT_TRUE(f.Avisos.empty()) << c.nome;
  }
}

TEST(LerComputador, SemSistemaAvisaENaoInventa) {
  Ficha erro = ler(Maquina()
                       .cim("Win32_ComputerSystem", {{"linhas", sistema("Dell Inc.", "X", 2)}, {"erro", "0x80041010"}})
                       .cim("Win32_ComputerSystemProduct", json::array({{{"Version", "ThinkPad"}}}))
                       .cim("Win32_SystemEnclosure", json::array({{{"ChassisTypes", {9}}}})),
                   {lerComputador});
  EXPECT_EQ(erro.Avisos, std::vector<std::string>{"Não li o fabricante e o modelo: 0x80041010"});
  // A failed query fills nothing, not even from the rows it delivered.
  EXPECT_EQ(erro.Computador.Fabricante, "");
  EXPECT_EQ(erro.Computador.Modelo, "");
  EXPECT_EQ(erro.Memoria.TotalGB, 0);
  // The enclosure still answers on its own.
  EXPECT_TRUE(erro.Computador.Notebook);

  Ficha vazio = ler(Maquina().cim("Win32_ComputerSystem", json::array()), {lerComputador});
  EXPECT_EQ(vazio.Avisos, std::vector<std::string>{"Não li o fabricante e o modelo: <nil>"});
  EXPECT_FALSE(vazio.Computador.Notebook);
}

struct CasoWindows {
  const char* nome;
  std::string legenda, build;
  std::string esperado;
  int64_t numBuild;
};

TEST(LerWindows, NomeEBuild) {
  const CasoWindows casos[] = {
      {"Windows 11 que se diz 10", "Microsoft Windows 10 Pro", "22631", "Windows 11 Pro", 22631},
      {"primeiro build do 11", "Microsoft Windows 10 Home Single Language", "22000", "Windows 11 Home Single Language",
       22000},
      {"Windows 10 de verdade", "Microsoft Windows 10 Pro", "19045", "Windows 10 Pro", 19045},
      {"Windows 11 escrito certo", "Microsoft Windows 11 Home", "26100", "Windows 11 Home", 26100},
      {"Windows 7 com branco no fim", "Microsoft Windows 7 Professional ", "7601", "Windows 7 Professional", 7601},
      {"sem o prefixo", "Windows 10 Enterprise", "22621", "Windows 11 Enterprise", 22621},
      {"Microsoft sem o branco fica", "MicrosoftWindows 10", "19041", "MicrosoftWindows 10", 19041},
      {"build que não é número", "Microsoft Windows 10 Pro", "22631a", "Windows 10 Pro", 0},
      {"build absurdo", "Microsoft Windows 10 Pro", "99999999999999999999", "Windows 10 Pro", 0},
      {"build negativo", "Microsoft Windows 10 Pro", "-22631", "Windows 10 Pro", 0},
      {"build vazio", "Microsoft Windows 10 Pro", "", "Windows 10 Pro", 0},
  };
  for (const auto& c : casos) {
    Ficha f = ler(Maquina().cim("Win32_OperatingSystem", json::array({{{"Caption", c.legenda},
                                                                         {"Version", "10.0." + c.build},
                                                                         {"BuildNumber", c.build},
                                                                         {"OSArchitecture", "64 bits"},
                                                                         {"InstallDate", "20240315093012.000000-180"},
                                                                         {"LastBootUpTime", "2024031"}}})),
                  {lerWindows});
    EXPECT_EQ(f.Windows.Nome, c.esperado) << c.nome;
    EXPECT_EQ(f.Windows.NumBuild, c.numBuild) << c.nome;
    EXPECT_EQ(f.Windows.Build, c.build) << c.nome;
    EXPECT_EQ(f.Windows.Versao, "10.0." + c.build) << c.nome;
    EXPECT_EQ(f.Windows.Bits, "64 bits") << c.nome;
    auto d = f.Windows.Instalado.campos();
    EXPECT_EQ((std::vector<int>{d.ano, d.mes, d.dia, d.hora, d.minuto, d.segundo}),
              (std::vector<int>{2024, 3, 15, 9, 30, 12}))
        << c.nome;
    EXPECT_TRUE(f.Windows.LigadoDesde.ehZero()) << c.nome;
    EXPECT_TRUE(f.Avisos.empty()) << c.nome;
  }
}

TEST(LerWindows, FalhaAvisaEDeixaTudoVazio) {
  Ficha erro = ler(Maquina().cim("Win32_OperatingSystem",
                                 {{"linhas", json::array({{{"Caption", "Microsoft Windows 10 Pro"}}})},
                                  {"erro", "0x80041003"}}),
                   {lerWindows});
  EXPECT_EQ(erro.Avisos, std::vector<std::string>{"Não li a versão do Windows: 0x80041003"});
  EXPECT_EQ(erro.Windows.Nome, "");

  Ficha vazio = ler(Maquina().cim("Win32_OperatingSystem", json::array()), {lerWindows});
  EXPECT_EQ(vazio.Avisos, std::vector<std::string>{"Não li a versão do Windows: <nil>"});

  // A computer with no WMI at all.
  Ficha semWMI = ler(Plataforma{}, {lerWindows});
  ASSERT_EQ(semWMI.Avisos.size(), 1u);
  EXPECT_TRUE(semWMI.Avisos[0].starts_with("Não li a versão do Windows: falha lendo WMI")) << semWMI.Avisos[0];
}

TEST(LerPlaca, PlacaEBIOS) {
  Ficha f = ler(Maquina()
                    .cim("Win32_BaseBoard",
                         json::array({{{"Manufacturer", "ASUSTeK COMPUTER INC."}, {"Product", " TUF GAMING  B550M-PLUS (WI-FI) "}}}))
                    .cim("Win32_BIOS", json::array({{{"SMBIOSBIOSVersion", " 2803 "},
                                                     {"Manufacturer", "American Megatrends Inc."},
                                                     {"ReleaseDate", "20220415000000.000000+000"},
                                                     {"SerialNumber", "System Serial Number"}}})),
                {lerPlaca});
  EXPECT_EQ(f.Placa.Fabricante, "ASUSTeK COMPUTER INC.");
  EXPECT_EQ(f.Placa.Modelo, "TUF GAMING B550M-PLUS (WI-FI)");
  EXPECT_EQ(f.Placa.BIOS, "2803");
  EXPECT_EQ(f.Placa.BIOSFabricante, "American Megatrends Inc.");
  EXPECT_EQ(f.Placa.Serie, "");
  auto d = f.Placa.BIOSData.campos();
  EXPECT_EQ((std::vector<int>{d.ano, d.mes, d.dia}), (std::vector<int>{2022, 4, 15}));

  Ficha serie = ler(Maquina().cim("Win32_BIOS", json::array({{{"SerialNumber", " PF3XK9ZT "}, {"ReleaseDate", "x"}}})),
                    {lerPlaca});
  EXPECT_EQ(serie.Placa.Serie, "PF3XK9ZT");
  EXPECT_TRUE(serie.Placa.BIOSData.ehZero());

  // Both queries are silent when they fail.
  Ficha falha = ler(Maquina().cim("Win32_BaseBoard", {{"erro", "0x80041010"}}).cim("Win32_BIOS", {{"erro", "0x1"}}),
                    {lerPlaca});
  EXPECT_TRUE(falha.Avisos.empty());
  EXPECT_EQ(falha.Placa.Modelo, "");
  EXPECT_EQ(falha.Placa.BIOS, "");
}

}  // namespace
