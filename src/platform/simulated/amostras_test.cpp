// The sample computers of testdata/: they load, and they answer what the
// readings ask, with consistent data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "base/arquivos.h"
#include "platform/simulated/computador.h"

namespace {

// The test runner gives the source folder; by hand, the folder this file was
// compiled from.
fs::path pastaDasAmostras() {
  if (const char* f = std::getenv("ZR_FONTE")) return caminho(f) / "testdata" / "computadores";
  std::error_code ec;
  auto c = caminho(__FILE__).parent_path() / ".." / ".." / ".." / "testdata" / "computadores";
  return fs::is_directory(c, ec) ? c : fs::path();
}

std::shared_ptr<ComputadorSimulado> abrir(const std::string& nome) {
  auto r = ComputadorSimulado::carregarArquivo(textoDoCaminho(pastaDasAmostras() / nome), {});
  EXPECT_TRUE(r.has_value()) << nome << ": " << (r ? "" : r.error().mensagem);
  return r ? *r : nullptr;
}

nlohmann::json json(const std::string& nome) {
  return nlohmann::json::parse(*lerArquivo(pastaDasAmostras() / nome));
}

// What the readings ask: namespace, class and condition, one field.
struct Pergunta {
  const char* ns;
  const char* classe;
  const char* condicao;
  const char* campo;
};
const Pergunta perguntas[] = {
    {"root\\cimv2", "Win32_ComputerSystem", "", "Manufacturer"},
    {"root\\cimv2", "Win32_ComputerSystemProduct", "", "Version"},
    {"root\\cimv2", "Win32_SystemEnclosure", "", "ChassisTypes"},
    {"root\\cimv2", "Win32_OperatingSystem", "", "Caption"},
    {"root\\cimv2", "Win32_Processor", "", "Name"},
    {"root\\cimv2", "Win32_PhysicalMemory", "", "Capacity"},
    {"root\\cimv2", "Win32_PhysicalMemoryArray", "", "MemoryDevices"},
    {"root\\cimv2", "Win32_BaseBoard", "", "Product"},
    {"root\\cimv2", "Win32_BIOS", "", "SMBIOSBIOSVersion"},
    {"root\\cimv2", "Win32_VideoController", "", "Name"},
    {"root\\cimv2", "Win32_Battery", "", "Name"},
    {"root\\cimv2", "Win32_NetworkAdapter", "WHERE PhysicalAdapter = TRUE", "Name"},
    {"root\\cimv2", "Win32_PnPEntity", "WHERE ConfigManagerErrorCode <> 0", "ConfigManagerErrorCode"},
    {"root\\cimv2", "Win32_PnPEntity", "WHERE Name LIKE '%LPC%' OR Name LIKE '%eSPI%' OR Name LIKE '%Chipset%'", "Name"},
    {"root\\cimv2", "Win32_DiskDrive", "", "PNPDeviceID"},
    {"root\\cimv2", "Win32_LogicalDisk", "WHERE DriveType = 2 OR DriveType = 3", "DeviceID"},
    {"root\\cimv2", "Win32_LogicalDiskToPartition", "", "Antecedent"},
    {"root\\cimv2", "Win32_StartupCommand", "", "Caption"},
    {"root\\cimv2", "Win32_Process", "WHERE Name = 'chrome.exe' OR Name = 'msedge.exe' OR Name = 'firefox.exe'", "Name"},
    {"root\\wmi", "MSStorageDriver_FailurePredictStatus", "", "InstanceName"},
    {"root\\wmi", "MSStorageDriver_FailurePredictData", "", "VendorSpecific"},
    {"root\\wmi", "BatteryStaticData", "", "DesignedCapacity"},
    {"root\\wmi", "BatteryFullChargedCapacity", "", "FullChargedCapacity"},
    {"root\\wmi", "BatteryCycleCount", "", "CycleCount"},
    {"root\\wmi", "MSAcpi_ThermalZoneTemperature", "", "CurrentTemperature"},
    {"root\\SecurityCenter2", "AntiVirusProduct", "", "ProductState"},
    {"root\\Microsoft\\Windows\\Storage", "MSFT_PhysicalDisk", "", "ObjectId"},
};

std::string chave(const Pergunta& p) {
  return *p.condicao ? std::string(p.classe) + " " + p.condicao : std::string(p.classe);
}

std::string select(const Pergunta& p) {
  return std::string("SELECT ") + p.campo + " FROM " + p.classe + " " + p.condicao;
}

// The reliability query of a disk, with its ObjectId escaped.
std::string confiabilidade(const std::string& objectId) {
  std::string e;
  for (char c : objectId) {
    if (c == '\\') e += "\\\\";
    else if (c == '"') e += "\\\"";
    else e.push_back(c);
  }
  return "ASSOCIATORS OF {MSFT_PhysicalDisk.ObjectId=\"" + e + "\"} WHERE ResultClass = MSFT_StorageReliabilityCounter";
}

std::string texto(const LinhaWMI& l, const char* nome) {
  auto* v = l.achar(nome);
  auto* s = v ? std::get_if<std::string>(v) : nullptr;
  return s ? *s : std::string();
}

std::string maiusculas(std::string s) {
  for (auto& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

TEST(Amostras, TodasCarregam) {
  ASSERT_FALSE(pastaDasAmostras().empty()) << "testdata/computadores não encontrado (defina ZR_FONTE)";
  int n = 0;
  for (const auto& e : fs::directory_iterator(pastaDasAmostras())) {
    if (e.path().extension() != ".json") continue;
    ++n;
    auto c = abrir(textoDoCaminho(e.path().filename()));
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->descricao().empty()) << e.path();
    // Every disk the controls know has a plausible NVMe page where it has one.
    for (const auto& d : c->discos())
      if (d.nvmeLog) {
        EXPECT_EQ(d.nvmeLog->size(), 512u) << e.path();
      }
  }
  EXPECT_GE(n, 4);
}

TEST(Amostras, InvalidasDizemQualArquivoEOQue) {
  struct Caso {
    const char* arquivo;
    const char* trecho;
  };
  const Caso casos[] = {
      {"truncado.json", "não é JSON válido"},
      {"topo-lista.json", "achei uma lista"},
      {"tipos-errados.json", "wmi → root\\cimv2 → Win32_BIOS → linha 1: esperava um objeto, achei um texto"},
  };
  for (const auto& caso : casos) {
    auto p = textoDoCaminho(pastaDasAmostras() / "invalidos" / caso.arquivo);
    auto r = ComputadorSimulado::carregarArquivo(p, {});
    ASSERT_FALSE(r.has_value()) << caso.arquivo;
    EXPECT_NE(r.error().mensagem.find(p), std::string::npos) << r.error().mensagem;
    EXPECT_NE(r.error().mensagem.find(caso.trecho), std::string::npos) << r.error().mensagem;
  }
}

TEST(Amostras, NotebookPadraoRespondeTudoQueAsLeiturasPerguntam) {
  auto c = abrir("notebook-nvme-win11.json");
  ASSERT_TRUE(c);
  auto arquivo = json("notebook-nvme-win11.json");
  for (const auto& p : perguntas) {
    // Present in the file itself, not answered by chance through the class.
    EXPECT_TRUE(arquivo["wmi"][p.ns].contains(chave(p))) << p.ns << " " << chave(p);
    auto r = c->consultar(p.ns, select(p));
    EXPECT_FALSE(r.erro) << select(p);
  }
  // A battery, a Wi-Fi adapter and a problem device are there.
  EXPECT_EQ(c->consultar("root\\cimv2", "SELECT Name FROM Win32_Battery ").linhas.size(), 1u);
  EXPECT_FALSE(c->consultar("root\\cimv2", "SELECT Name FROM Win32_PnPEntity WHERE ConfigManagerErrorCode <> 0").linhas.empty());
  // The reliability counters answer for the internal disk.
  auto discos = c->consultar("root\\Microsoft\\Windows\\Storage", "SELECT DeviceId, ObjectId FROM MSFT_PhysicalDisk ");
  ASSERT_FALSE(discos.linhas.empty());
  EXPECT_EQ(texto(discos.linhas[0], "DeviceId"), "0");
  auto r = c->consultar("root\\Microsoft\\Windows\\Storage", confiabilidade(texto(discos.linhas[0], "ObjectId")));
  EXPECT_EQ(r.linhas.size(), 1u);
  // TRIM and power plan.
  EXPECT_FALSE(c->rodar(std::chrono::seconds(15), "fsutil", {"behavior", "query", "DisableDeleteNotify"}).erro);
  EXPECT_FALSE(c->rodar(std::chrono::seconds(15), "powercfg", {"/getactivescheme"}).erro);
  // Startup entries switched off in the Task Manager are in the registry.
  EXPECT_TRUE(c->chaveRegistro("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run"));
  EXPECT_TRUE(c->chaveRegistro("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"));
}

TEST(Amostras, DadosCoerentesEntreFontes) {
  for (const char* nome : {"notebook-nvme-win11.json", "desktop-hd-win7.json", "gamer-superio.json"}) {
    auto c = abrir(nome);
    ASSERT_TRUE(c);
    auto discos = c->consultar("root\\cimv2", "SELECT Index, PNPDeviceID FROM Win32_DiskDrive ");
    ASSERT_FALSE(discos.linhas.empty()) << nome;
    // Each SMART instance belongs to a disk, by the rule the readings use.
    for (const char* classe : {"MSStorageDriver_FailurePredictStatus", "MSStorageDriver_FailurePredictData"}) {
      auto r = c->consultar("root\\wmi", std::string("SELECT InstanceName FROM ") + classe + " ");
      EXPECT_FALSE(r.erro) << nome;
      for (const auto& l : r.linhas) {
        bool achou = false;
        for (const auto& d : discos.linhas)
          achou = achou || maiusculas(texto(l, "InstanceName")).rfind(maiusculas(texto(d, "PNPDeviceID")), 0) == 0;
        EXPECT_TRUE(achou) << nome << ": " << texto(l, "InstanceName");
      }
    }
    // Every disk of the WMI list is known to the storage controls.
    for (const auto& d : discos.linhas) {
      auto* i = std::get_if<int64_t>(d.achar("Index"));
      ASSERT_TRUE(i) << nome;
      EXPECT_TRUE(c->disco(static_cast<int>(*i))) << nome << " disco " << *i;
    }
    // The reliability counters of every internal disk are reachable.
    auto fisicos = c->consultar("root\\Microsoft\\Windows\\Storage", "SELECT DeviceId, ObjectId, BusType FROM MSFT_PhysicalDisk ");
    for (const auto& l : fisicos.linhas) {
      auto* bus = std::get_if<int64_t>(l.achar("BusType"));
      if (bus && *bus == 7) continue;   // USB drives have none
      auto r = c->consultar("root\\Microsoft\\Windows\\Storage", confiabilidade(texto(l, "ObjectId")));
      EXPECT_EQ(r.linhas.size(), 1u) << nome << " " << texto(l, "DeviceId");
    }
    // The event readings get an answer.
    auto h = c->rodar(std::chrono::seconds(40), "wevtutil",
                      {"qe", "System", "/q:*[System[(Provider[@Name='EventLog']) and TimeCreated[timediff(@SystemTime) <= 5184000000]]]", "/f:xml", "/c:5000"});
    EXPECT_FALSE(h.erro) << nome;
    EXPECT_NE(h.saida.find("<Event "), std::string::npos) << nome;
  }
  // Windows 7 has no storage-management namespace.
  auto w7 = abrir("desktop-hd-win7.json");
  ASSERT_TRUE(w7);
  EXPECT_TRUE(w7->consultar("root\\Microsoft\\Windows\\Storage", "SELECT DeviceId FROM MSFT_PhysicalDisk ").erro);
}

TEST(Amostras, WmiFalhandoFalhaEDemora) {
  auto c = abrir("wmi-falhando.json");
  ASSERT_TRUE(c);
  auto r = c->consultar("root\\cimv2", "SELECT Version, Name FROM Win32_ComputerSystemProduct ");
  EXPECT_TRUE(r.erro);
  r = c->consultar("root\\cimv2", "SELECT Capacity FROM Win32_PhysicalMemory ");
  EXPECT_TRUE(r.erro);
  EXPECT_EQ(r.linhas.size(), 1u);
  EXPECT_TRUE(c->consultar("root\\SecurityCenter2", "SELECT DisplayName FROM AntiVirusProduct ").erro);
  c->liberarEsperas();   // from here the queries that hang return at once
  EXPECT_TRUE(c->consultar("root\\cimv2", "SELECT Name FROM Win32_Processor ").erro);
  EXPECT_FALSE(c->elevado());
  EXPECT_FALSE(c->iniciarElevado("/bin/true", "", "."));
  EXPECT_FALSE(c->pastaDocumentosConhecida());
}
