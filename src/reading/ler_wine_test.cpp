// The readings on the computer the test runs on: the real WMI on Windows and
// under Wine, the built-in simulated sample on the host build. Where a class
// is missing or refuses, the reading must warn or stay silent exactly as the
// same query sent directly says it should.
#include <gtest/gtest.h>

#include "reading/teste/ler.h"

namespace {

using namespace ler_teste;

struct Direta {
  bool falhou = false;
  bool vazia = false;
  std::string erro;
};

Direta perguntar(const Plataforma& p, const std::string& ns, const std::string& wql) {
  RespostaWMI r = p.wmi->consultar(ns, wql);
  return {r.erro.has_value(), r.linhas.empty(), r.erro ? r.erro->mensagem : ""};
}

TEST(LerNoComputador, LeituraReal) {
  auto p = plataformaDoComputador("", false);
  ASSERT_TRUE(p.has_value()) << p.error().mensagem;
  Ficha f = lerTudo(*p);

  EXPECT_FALSE(f.CPU.Nome.empty());
  EXPECT_GT(f.CPU.Threads, 0);
  EXPECT_FALSE(f.Windows.Nome.empty());
  EXPECT_FALSE(f.Windows.Nome.starts_with("Microsoft ")) << f.Windows.Nome;
  EXPECT_GT(f.Windows.NumBuild, 0);
  EXPECT_FALSE(f.Memoria.Pentes.empty());
  EXPECT_GT(f.Memoria.TotalGB, 0);
  EXPECT_FALSE(f.Videos.empty());

  // The warned queries, in the order the readings run.
  struct Avisada {
    const char* ns;
    const char* wql;
    const char* aviso;
    bool vaziaAvisa;
  };
  const Avisada avisadas[] = {
      {"root\\cimv2", "SELECT Manufacturer, Model, Name, PCSystemType, TotalPhysicalMemory FROM Win32_ComputerSystem ",
       "Não li o fabricante e o modelo: ", true},
      {"root\\cimv2",
       "SELECT Caption, Version, BuildNumber, OSArchitecture, InstallDate, LastBootUpTime FROM Win32_OperatingSystem ",
       "Não li a versão do Windows: ", true},
      {"root\\cimv2", "SELECT Name, NumberOfCores, NumberOfLogicalProcessors, MaxClockSpeed FROM Win32_Processor ",
       "Não li o processador: ", true},
      {"root\\cimv2",
       "SELECT Capacity, Speed, ConfiguredClockSpeed, SMBIOSMemoryType, MemoryType, FormFactor, Manufacturer, "
       "PartNumber, DeviceLocator FROM Win32_PhysicalMemory ",
       "Não li os pentes de memória: ", false},
      {"root\\cimv2",
       "SELECT Name, AdapterRAM, CurrentHorizontalResolution, CurrentVerticalResolution, PNPDeviceID FROM "
       "Win32_VideoController ",
       "Não li a placa de vídeo: ", false},
      {"root\\cimv2",
       "SELECT Name, ConfigManagerErrorCode, PNPClass, DeviceID FROM Win32_PnPEntity WHERE ConfigManagerErrorCode <> 0",
       "Não li o Gerenciador de Dispositivos: ", false},
  };
  std::vector<std::string> esperados;
  for (const auto& a : avisadas) {
    Direta d = perguntar(*p, a.ns, a.wql);
    if (d.falhou)
      esperados.push_back(a.aviso + d.erro);
    else if (d.vazia && a.vaziaAvisa)
      esperados.push_back(std::string(a.aviso) + "<nil>");
  }
  EXPECT_EQ(f.Avisos, esperados);

  // The silent ones leave their fields as the record starts.
  auto semResposta = [&](const char* ns, const char* wql) {
    Direta d = perguntar(*p, ns, wql);
    return d.falhou || d.vazia;
  };
  if (semResposta("root\\cimv2", "SELECT MaxCapacity, MaxCapacityEx, MemoryDevices, Use FROM Win32_PhysicalMemoryArray ")) {
    EXPECT_EQ(f.Memoria.Slots, 0);
    EXPECT_EQ(f.Memoria.MaxGB, 0);
  }
  if (semResposta("root\\cimv2", "SELECT Manufacturer, Product FROM Win32_BaseBoard ")) {
    EXPECT_EQ(f.Placa.Modelo, "");
  }
  if (semResposta("root\\cimv2", "SELECT SMBIOSBIOSVersion, Manufacturer, ReleaseDate, SerialNumber FROM Win32_BIOS ")) {
    EXPECT_EQ(f.Placa.BIOS, "");
  }
  if (semResposta("root\\cimv2", "SELECT Name, EstimatedChargeRemaining FROM Win32_Battery ")) {
    EXPECT_FALSE(f.Bateria);
  }
  if (semResposta("root\\wmi", "SELECT CurrentTemperature FROM MSAcpi_ThermalZoneTemperature ")) {
    EXPECT_TRUE(f.TempACPI.empty());
  }
  if (semResposta("root\\SecurityCenter2", "SELECT DisplayName, ProductState FROM AntiVirusProduct ")) {
    EXPECT_TRUE(f.Antivirus.empty());
  }
  if (semResposta("root\\cimv2", "SELECT Name, PhysicalAdapter FROM Win32_NetworkAdapter WHERE PhysicalAdapter = TRUE")) {
    EXPECT_TRUE(f.WiFi.empty());
  }

  if (f.Computador.Fabricante == "The Wine Project") {
    // What Wine lacks: the device condition (one warning), the Security
    // Center, batteries, thermal zones, memory arrays (silences), and an
    // fsutil without "behavior" (TRIM not known).
    ASSERT_EQ(f.Avisos.size(), 1u);
    EXPECT_TRUE(f.Avisos[0].starts_with("Não li o Gerenciador de Dispositivos: a consulta WMI falhou: 0x80041001"))
        << f.Avisos[0];
    EXPECT_TRUE(f.Antivirus.empty());
    EXPECT_FALSE(f.Bateria);
    EXPECT_TRUE(f.TempACPI.empty());
    EXPECT_EQ(f.Memoria.Slots, 0);
    EXPECT_TRUE(f.Dispositivos.empty());
    EXPECT_EQ(f.TRIM, -1);
  } else if (aceitaMaquinaSimulada()) {
    // The built-in sample answers everything.
    EXPECT_TRUE(f.Avisos.empty());
    EXPECT_EQ(f.Computador.Modelo, "IdeaPad 3 15ITL6");
  }
}

}  // namespace
