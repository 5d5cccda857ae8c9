// The component readings on the sample computers of testdata/, the queries
// they send, and their place in the collection.
#include <gtest/gtest.h>

#include <algorithm>

#include "reading/coletar.h"
#include "record/ficha_json.h"
#include "reading/teste/ler.h"

namespace {

using namespace ler_teste;

std::vector<std::string> nomesDeVideo(const Ficha& f) {
  std::vector<std::string> r;
  for (const auto& v : f.Videos) r.push_back(v.Nome);
  return r;
}

TEST(LerAmostras, NotebookLenovo) {
  Ficha f = lerTudo(plataformaDe(amostra("notebook-nvme-win11.json")));
  EXPECT_TRUE(f.Avisos.empty()) << f.Avisos.front();
  EXPECT_EQ(f.Computador.Fabricante, "Lenovo");
  EXPECT_EQ(f.Computador.Modelo, "IdeaPad 3 15ITL6");
  EXPECT_EQ(f.Computador.NomeMaquina, "NOTE-ANA");
  EXPECT_TRUE(f.Computador.Notebook);
  EXPECT_EQ(f.Windows.Nome, "Windows 11 Home Single Language");
  EXPECT_EQ(f.Windows.NumBuild, 22631);
  EXPECT_FALSE(f.Windows.LigadoDesde.ehZero());
  EXPECT_EQ(f.CPU.Nome, "11th Gen Intel Core i5-1135G7 @ 2.40GHz");
  EXPECT_EQ(f.CPU.MHz, 2400);
  EXPECT_EQ(f.CPU.Threads, 8);
  ASSERT_EQ(f.Memoria.Pentes.size(), 2u);
  EXPECT_TRUE(f.Memoria.Pentes[0].Soldada);
  EXPECT_FALSE(f.Memoria.Pentes[1].Soldada);
  EXPECT_DOUBLE_EQ(f.Memoria.TotalGB, 12);
  EXPECT_EQ(f.Memoria.Formato, "SODIMM");
  EXPECT_EQ(f.Memoria.Slots, 2);
  EXPECT_DOUBLE_EQ(f.Memoria.MaxGB, 32);
  EXPECT_EQ(f.Placa.BIOS, "GGCN51WW");
  EXPECT_EQ(f.Placa.Serie, "PF3XK9ZT");
  ASSERT_EQ(f.Videos.size(), 1u);
  EXPECT_TRUE(f.Videos[0].Integrada);
  EXPECT_EQ(f.Videos[0].MemMB, 1024);
  EXPECT_EQ(f.Videos[0].Resolucao, "1920 × 1080");
  EXPECT_EQ(f.TRIM, 1);
  ASSERT_TRUE(f.Bateria);
  EXPECT_DOUBLE_EQ(f.Bateria->Desgaste, 15);
  EXPECT_EQ(f.Bateria->Ciclos, 214);
  ASSERT_EQ(f.TempACPI.size(), 1u);
  EXPECT_NEAR(f.TempACPI[0], 55.05, 1e-9);
  ASSERT_EQ(f.Antivirus.size(), 2u);
  EXPECT_TRUE(f.Antivirus[0].Ativo && f.Antivirus[0].Atualizado);
  EXPECT_FALSE(f.Antivirus[1].Ativo);
  EXPECT_EQ(f.WiFi, std::vector<std::string>{"Intel Wi-Fi 6 AX201 160MHz"});
  ASSERT_EQ(f.Dispositivos.size(), 2u);
  EXPECT_EQ(f.Dispositivos[0].Nome, "Dispositivo biométrico");
  EXPECT_EQ(f.Dispositivos[0].Problema, "sem driver");

  // What the data file will carry reads back the same.
  auto volta = fichaDeJSON(fichaParaJSON(f));
  ASSERT_TRUE(volta.has_value());
  EXPECT_EQ(volta->Computador.Modelo, f.Computador.Modelo);
  EXPECT_EQ(volta->Videos[0].Resolucao, "1920 × 1080");
  EXPECT_EQ(volta->Memoria.Pentes.size(), 2u);
  EXPECT_EQ(volta->TRIM, 1);
}

TEST(LerAmostras, DesktopWindows7) {
  Ficha f = lerTudo(plataformaDe(amostra("desktop-hd-win7.json")));
  EXPECT_TRUE(f.Avisos.empty()) << f.Avisos.front();
  EXPECT_EQ(f.Computador.Fabricante, "Positivo");
  EXPECT_EQ(f.Computador.Modelo, "POSITIVO MASTER D3200");
  EXPECT_FALSE(f.Computador.Notebook);
  EXPECT_EQ(f.Windows.Nome, "Windows 7 Professional");
  EXPECT_EQ(f.CPU.Nome, "Intel Core i3-2120 @ 3.30GHz");
  EXPECT_EQ(f.CPU.MHz, 3300);
  // No type codes on this firmware: the speed tells the generation.
  EXPECT_EQ(f.Memoria.Tipo, "DDR3");
  EXPECT_EQ(f.Memoria.Velocidade, 1333);
  EXPECT_DOUBLE_EQ(f.Memoria.TotalGB, 4);
  EXPECT_EQ(f.Memoria.Slots, 4);
  EXPECT_DOUBLE_EQ(f.Memoria.MaxGB, 16);
  EXPECT_EQ(f.Memoria.Pentes[1].Modelo, "");
  EXPECT_EQ(f.Placa.Serie, "");
  EXPECT_EQ(f.TRIM, 1);
  EXPECT_FALSE(f.Bateria);
  EXPECT_TRUE(f.TempACPI.empty());
  ASSERT_EQ(f.Antivirus.size(), 1u);
  EXPECT_TRUE(f.Antivirus[0].Ativo);
  EXPECT_FALSE(f.Antivirus[0].Atualizado);
  EXPECT_EQ(f.WiFi, std::vector<std::string>{"TP-LINK 150Mbps Wireless N Adapter"});
  ASSERT_EQ(f.Dispositivos.size(), 2u);
  EXPECT_EQ(f.Dispositivos[0].Nome, "Dispositivo desconhecido");
  EXPECT_EQ(f.Dispositivos[1].Problema, "driver com problema");
}

TEST(LerAmostras, GamerMontado) {
  Ficha f = lerTudo(plataformaDe(amostra("gamer-superio.json")));
  EXPECT_TRUE(f.Avisos.empty()) << f.Avisos.front();
  EXPECT_EQ(f.Computador.Fabricante, "");
  EXPECT_EQ(f.Computador.Modelo, "");
  EXPECT_EQ(f.Windows.Nome, "Windows 10 Pro");
  EXPECT_EQ(f.CPU.Nome, "AMD Ryzen 5 5600X 6-Core Processor");
  EXPECT_EQ(f.CPU.MHz, 3701);
  EXPECT_EQ(f.Placa.Fabricante, "ASUSTeK COMPUTER INC.");
  EXPECT_EQ(nomesDeVideo(f), std::vector<std::string>{"NVIDIA GeForce RTX 3060"});
  EXPECT_EQ(f.Videos[0].MemMB, 4095);
  EXPECT_FALSE(f.Videos[0].Integrada);
  EXPECT_EQ(f.TRIM, 0);
  EXPECT_FALSE(f.Bateria);
  ASSERT_EQ(f.Dispositivos.size(), 1u);
  EXPECT_EQ(f.Dispositivos[0].Codigo, 43);
}

// The broken WMI sample, without the readings whose queries never answer
// (their time limits are proven by the query layer and the whole run).
TEST(LerAmostras, WMIFalhando) {
  Ficha f = ler(plataformaDe(amostra("wmi-falhando.json")),
                {lerComputador, lerWindows, lerMemoria, lerVideo, lerTRIM, lerAntivirus, lerWiFi});
  EXPECT_EQ(f.Avisos, (std::vector<std::string>{"Não li os pentes de memória: 0x800706BE",
                                                 "Não li a placa de vídeo: 0x80041003"}));
  EXPECT_EQ(f.Computador.Modelo, "OptiPlex 3070");
  EXPECT_EQ(f.Windows.Nome, "Windows 10 Pro");
  ASSERT_EQ(f.Memoria.Pentes.size(), 1u);
  EXPECT_DOUBLE_EQ(f.Memoria.TotalGB, 4);
  EXPECT_EQ(f.Memoria.Slots, 0);
  EXPECT_TRUE(f.Videos.empty());
  EXPECT_EQ(f.TRIM, -1);
  EXPECT_TRUE(f.Antivirus.empty());
  EXPECT_TRUE(f.WiFi.empty());
}

// Every value of the firmware absurd: the record stays sane and nothing
// crashes.
TEST(LerAmostras, ValoresEstranhos) {
  Ficha f = lerTudo(plataformaDe(amostra("casos/valores-estranhos.json")));
  EXPECT_TRUE(f.Avisos.empty()) << f.Avisos.front();
  EXPECT_EQ(f.Computador.Fabricante, "Acme [2J");
  EXPECT_EQ(f.Computador.Modelo, "");
  EXPECT_EQ(f.Computador.NomeMaquina, "ESTRANHO");
  EXPECT_FALSE(f.Computador.Notebook);
  EXPECT_EQ(f.Windows.Nome, "Windows 10 Pro");
  EXPECT_EQ(f.Windows.NumBuild, 0);
  EXPECT_EQ(f.Windows.Versao, "");
  EXPECT_TRUE(f.Windows.Instalado.ehZero());
  EXPECT_EQ(f.CPU.MHz, 0);
  EXPECT_EQ(f.CPU.Nucleos, 0);
  EXPECT_EQ(f.CPU.Threads, 0);
  ASSERT_EQ(f.Memoria.Pentes.size(), 2u);
  EXPECT_EQ(f.Memoria.TotalGB, 0);
  EXPECT_EQ(f.Memoria.Velocidade, 0);
  EXPECT_EQ(f.Memoria.Tipo, "");
  EXPECT_EQ(f.Memoria.Pentes[0].Fabricante, "");
  EXPECT_EQ(f.Memoria.Pentes[0].Local, "");
  EXPECT_EQ(f.Placa.Modelo, "");
  EXPECT_EQ(f.Placa.BIOS, "");
  EXPECT_EQ(f.Placa.Serie, "");
  EXPECT_TRUE(f.Placa.BIOSData.ehZero());
  ASSERT_EQ(f.Videos.size(), 1u);
  EXPECT_EQ(f.Videos[0].Nome, "");
  EXPECT_EQ(f.Videos[0].MemMB, 0);
  EXPECT_EQ(f.Videos[0].Resolucao, "");
  ASSERT_TRUE(f.Bateria);
  EXPECT_EQ(f.Bateria->Nome, "");
  EXPECT_EQ(f.Bateria->Carga, 0);
  EXPECT_EQ(f.Bateria->Ciclos, 0);
  EXPECT_EQ(f.Bateria->Desgaste, 0);
  ASSERT_EQ(f.TempACPI.size(), 1u);
  EXPECT_NEAR(f.TempACPI[0], 50.05, 1e-9);
  ASSERT_EQ(f.Antivirus.size(), 2u);
  EXPECT_EQ(f.Antivirus[0].Nome, "AV");
  EXPECT_EQ(f.WiFi, std::vector<std::string>{"Wi-Fi estranho"});
  ASSERT_EQ(f.Dispositivos.size(), 1u);
  EXPECT_EQ(f.Dispositivos[0].Nome, "Dispositivo desconhecido");
  EXPECT_EQ(f.Dispositivos[0].Problema, "com problema (código 4294967295)");
  EXPECT_EQ(f.TRIM, -1);
  // No control character is left in any text of the record: the JSON writer
  // would escape C0 ones, and write DEL and C1 ones as they are.
  std::string json = fichaParaJSON(f);
  for (const char* controle : {"\\u000", "\\u001", "\x7f", "\xc2\x80", "\xc2\x85", "\xc2\x9f"})
    EXPECT_EQ(json.find(controle), std::string::npos) << json;
}

// The queries of the readings, as Windows receives them: namespaces,
// property lists in their order, conditions.
TEST(LerAmostras, ConsultasEnviadas) {
  auto c = amostra("notebook-nvme-win11.json");
  lerTudo(plataformaDe(c));
  std::vector<std::string> feitas;
  for (const auto& q : c->consultasWMI()) feitas.push_back(q.ns + " | " + q.wql);
  EXPECT_EQ(feitas,
            (std::vector<std::string>{
                "root\\cimv2 | SELECT Manufacturer, Model, Name, PCSystemType, TotalPhysicalMemory FROM Win32_ComputerSystem ",
                "root\\cimv2 | SELECT Version, Name FROM Win32_ComputerSystemProduct ",
                "root\\cimv2 | SELECT ChassisTypes FROM Win32_SystemEnclosure ",
                "root\\cimv2 | SELECT Caption, Version, BuildNumber, OSArchitecture, InstallDate, LastBootUpTime FROM "
                "Win32_OperatingSystem ",
                "root\\cimv2 | SELECT Name, NumberOfCores, NumberOfLogicalProcessors, MaxClockSpeed FROM Win32_Processor ",
                "root\\cimv2 | SELECT Capacity, Speed, ConfiguredClockSpeed, SMBIOSMemoryType, MemoryType, FormFactor, "
                "Manufacturer, PartNumber, DeviceLocator FROM Win32_PhysicalMemory ",
                "root\\cimv2 | SELECT MaxCapacity, MaxCapacityEx, MemoryDevices, Use FROM Win32_PhysicalMemoryArray ",
                "root\\cimv2 | SELECT Manufacturer, Product FROM Win32_BaseBoard ",
                "root\\cimv2 | SELECT SMBIOSBIOSVersion, Manufacturer, ReleaseDate, SerialNumber FROM Win32_BIOS ",
                "root\\cimv2 | SELECT Name, AdapterRAM, CurrentHorizontalResolution, CurrentVerticalResolution, "
                "PNPDeviceID FROM Win32_VideoController ",
                "root\\cimv2 | SELECT Name, EstimatedChargeRemaining FROM Win32_Battery ",
                "root\\wmi | SELECT DesignedCapacity FROM BatteryStaticData ",
                "root\\wmi | SELECT FullChargedCapacity FROM BatteryFullChargedCapacity ",
                "root\\wmi | SELECT CycleCount FROM BatteryCycleCount ",
                "root\\wmi | SELECT CurrentTemperature FROM MSAcpi_ThermalZoneTemperature ",
                "root\\SecurityCenter2 | SELECT DisplayName, ProductState FROM AntiVirusProduct ",
                "root\\cimv2 | SELECT Name, PhysicalAdapter FROM Win32_NetworkAdapter WHERE PhysicalAdapter = TRUE",
                "root\\cimv2 | SELECT Name, ConfigManagerErrorCode, PNPClass, DeviceID FROM Win32_PnPEntity WHERE "
                "ConfigManagerErrorCode <> 0",
            }));
}

// The readings stand in the collection's table under their labels, in
// their order, whatever other steps sit between them.
TEST(LerAmostras, LugarNaColeta) {
  std::vector<std::pair<std::string, Leitura>> minhas;
  for (const auto& passo : passosDeLeitura()) {
    auto alvo = std::ranges::find(componentes(), passo.rotulo, &std::pair<std::string, Leitura>::first);
    if (alvo == componentes().end()) continue;
    const Leitura* op = passo.operacao.target<Leitura>();
    ASSERT_TRUE(op) << passo.rotulo;
    minhas.emplace_back(passo.rotulo, *op);
  }
  EXPECT_EQ(minhas, componentes());
}

}  // namespace
