// lerDiscos: bus and type from the drive first, WMI and the model name as
// fallbacks; volumes with their disk and the Windows one.
#include <gtest/gtest.h>

#include "reading/discos.h"
#include "reading/teste/discos.h"
#include "run/teste/sistema.h"

using nlohmann::json;

namespace {

json linhaDisco(int indice, const char* modelo, const char* interface, const char* midia, const char* tamanho) {
  return {{"Index", indice},
          {"Model", modelo},
          {"SerialNumber", "  SN" + std::to_string(indice) + "  "},
          {"PNPDeviceID", "SCSI\\DISK&VEN_X\\" + std::to_string(indice)},
          {"InterfaceType", interface},
          {"MediaType", midia},
          {"Status", "OK"},
          {"Size", tamanho}};
}

json particao(int disco, const char* letra) {
  return {{"Antecedent",
           "\\\\PC\\root\\cimv2:Win32_DiskPartition.DeviceID=\"Disk #" + std::to_string(disco) + ", Partition #1\""},
          {"Dependent", std::string("\\\\PC\\root\\cimv2:Win32_LogicalDisk.DeviceID=\"") + letra + "\""}};
}

json volume(const char* letra, json tamanho, int tipo) {
  return {{"DeviceID", letra}, {"VolumeName", "V"},         {"FileSystem", "NTFS"},
          {"Size", tamanho},   {"FreeSpace", "1000000000"}, {"DriveType", tipo}};
}

// Disks listed out of order, each showing one rule of the bus and the type.
json bancada() {
  const char* fixo = "Fixed hard disk media";
  return {{"ambiente", {{"SystemRoot", "c:\\windows"}}},
          {"discos",
           {{{"numero", 0}, {"barramento", 11}, {"penalidadeBusca", true}},
            {{"numero", 1}, {"barramento", 7}},
            {{"numero", 3}, {"barramento", 11}, {"penalidadeBusca", false}},
            {{"numero", 4}, {"barramento", 11}},
            {{"numero", 5}, {"barramento", 12}},
            {{"numero", 6}, {"barramento", 0}},
            {{"numero", 7}, {"barramento", 3}, {"penalidadeBusca", true}}}},
          {"wmi",
           {{"root\\cimv2",
             {{"Win32_DiskDrive",
               {linhaDisco(3, "CT500MX500SSD1", "IDE", fixo, "500105249280"),
                linhaDisco(0, "ACME Hybrid SSD Cache 1TB", "IDE", fixo, "1000204886016"),
                linhaDisco(1, "Samsung Portable SSD T7 SCSI Disk Device", "SCSI", fixo, "1000204886016"),
                linhaDisco(2, "Generic Mass Storage USB Device", "USB", "Removable Media", "16008609792"),
                linhaDisco(4, "ST1000LM035-1RK172", "IDE", fixo, "1000202273280"),
                linhaDisco(5, "SD Card Reader", "SCSI", "Removable Media", "31914983424"),
                linhaDisco(6, "Virtual Disk", "SCSI", fixo, "68719476736"),
                linhaDisco(7, "(R) WDC  WD10EZEX-08WN4A0 (TM) ", "IDE", fixo, "1000204886016")}},
              {"Win32_LogicalDisk WHERE DriveType = 2 OR DriveType = 3",
               {volume("C:", "499000000000", 3), volume("D:", "1000000000000", 3), volume("E:", nullptr, 2),
                volume("F:", "16000000000", 2), volume("G:", "68000000000", 3)}},
              {"Win32_LogicalDiskToPartition",
               {particao(3, "C:"), particao(0, "D:"), particao(0, "F:"), particao(2, "F:"), particao(1, "E:")}}}},
            {"root\\Microsoft\\Windows\\Storage",
             {{"MSFT_PhysicalDisk",
               {{{"DeviceId", "3"}, {"MediaType", 3}, {"BusType", 11}},
                {{"DeviceId", "4"}, {"MediaType", 4}, {"BusType", 11}},
                {{"DeviceId", "07"}, {"MediaType", 3}, {"BusType", 17}},
                {{"DeviceId", "x"}, {"MediaType", 4}},
                {{"DeviceId", "9"}, {"MediaType", 4}}}}}}}}};
}

struct Esperado {
  int64_t indice;
  const char* barramento;
  bool ssd, sabido, externo;
};

TEST(LerDiscos, BarramentoETipoDoDiscoDepoisWMIDepoisNome) {
  auto m = discos_teste::maquina(bancada());
  Ficha f;
  lerDiscos(f, m.plataforma);
  EXPECT_TRUE(f.Avisos.empty());

  const Esperado esperados[] = {
      {0, "SATA", false, true, false},  // "SSD" in the name, but the drive says it seeks
      {1, "USB", true, true, true},     // USB enclosure reported by the drive; SSD by name
      {2, "USB", false, false, true},   // InterfaceType USB and no descriptor: still USB
      {3, "SATA", true, true, false},   // an SSD by the drive; MediaType 3 does not undo it
      {4, "SATA", true, true, false},   // type unknown to the drive; MediaType 4 makes it an SSD
      {5, "SD", false, false, true},    // card reader: SD makes it external
      {6, "", false, false, false},     // bus code 0 names nothing
      {7, "NVMe", false, true, false},  // BusType 17 of Windows renames the bus only
  };
  ASSERT_EQ(f.Discos.size(), std::size(esperados));
  for (std::size_t i = 0; i < f.Discos.size(); ++i) {
    const Disco& d = *f.Discos[i];
    const Esperado& e = esperados[i];
    SCOPED_TRACE(d.Modelo);
    EXPECT_EQ(d.Indice, e.indice);
    EXPECT_EQ(d.Barramento, e.barramento);
    EXPECT_EQ(d.SSD, e.ssd);
    EXPECT_EQ(d.TipoSabido, e.sabido);
    EXPECT_EQ(d.Externo, e.externo);
    // No health source has answered yet.
    EXPECT_EQ(d.Saude.Realocados, -1);
    EXPECT_EQ(d.Saude.TBGravados, -1.0);
    EXPECT_TRUE(d.Saude.Fontes.empty());
  }
  const Disco& d7 = *f.Discos[7];
  EXPECT_EQ(d7.Modelo, "WDC WD10EZEX-08WN4A0");
  EXPECT_EQ(d7.Serie, "SN7");
  EXPECT_EQ(d7.PNP, "SCSI\\DISK&VEN_X\\7");
  EXPECT_DOUBLE_EQ(d7.TamanhoGB, 1000.204886016);
  EXPECT_EQ(d7.Saude.StatusWindows, "OK");

  // E: is a reader without a card (Size null): no volume. G: is on no known partition.
  ASSERT_EQ(f.Volumes.size(), 4u);
  EXPECT_EQ(f.Volumes[0].Letra, "C:");
  EXPECT_TRUE(f.Volumes[0].EhWindows);
  EXPECT_EQ(f.Volumes[0].Disco, 3);
  EXPECT_DOUBLE_EQ(f.Volumes[0].TotalGB, 499);
  EXPECT_DOUBLE_EQ(f.Volumes[0].LivreGB, 1);
  EXPECT_FALSE(f.Volumes[0].Removivel);
  EXPECT_EQ(f.Volumes[1].Disco, 0);
  EXPECT_FALSE(f.Volumes[1].EhWindows);
  EXPECT_EQ(f.Volumes[2].Letra, "F:");
  EXPECT_EQ(f.Volumes[2].Disco, 2);  // the later row for a letter wins
  EXPECT_TRUE(f.Volumes[2].Removivel);
  EXPECT_EQ(f.Volumes[3].Letra, "G:");
  EXPECT_EQ(f.Volumes[3].Disco, -1);
  for (const auto& d : f.Discos) EXPECT_EQ(d->Windows, d->Indice == 3) << d->Indice;
  ASSERT_NE(f.DiscoWindows(), nullptr);
  EXPECT_EQ(f.DiscoWindows()->Indice, 3);
}

TEST(LerDiscos, LetraDoWindowsForaDaAssociacao) {
  json c = bancada();
  c["wmi"]["root\\cimv2"]["Win32_LogicalDiskToPartition"] = {particao(0, "D:"), particao(3, "C")};
  c["discos"][0]["barramento"] = 7;  // disk 0 now external: the fallback skips it
  auto m = discos_teste::maquina(c);
  Ficha f;
  lerDiscos(f, m.plataforma);
  ASSERT_FALSE(f.Volumes.empty());
  EXPECT_TRUE(f.Volumes[0].EhWindows);
  EXPECT_EQ(f.Volumes[0].Disco, -1);
  for (const auto& d : f.Discos) EXPECT_FALSE(d->Windows) << d->Indice;
  ASSERT_NE(f.DiscoWindows(), nullptr);
  EXPECT_EQ(f.DiscoWindows()->Indice, 3);  // the first internal disk in number order
}

TEST(LerDiscos, FalhasDoWMIAvisamESeguemComAsLinhasEntregues) {
  json c = bancada();
  c["wmi"]["root\\cimv2"]["Win32_DiskDrive"] = {{"erro", "0x80041010"}};
  c["wmi"]["root\\cimv2"]["Win32_LogicalDisk WHERE DriveType = 2 OR DriveType = 3"] = {
      {"linhas", {volume("C:", "499000000000", 3)}}, {"erro", "0x80041032"}};
  c["wmi"]["root\\cimv2"]["Win32_LogicalDiskToPartition"] = {{"erro", "0x80041003"}};
  c["wmi"].erase("root\\Microsoft\\Windows\\Storage");
  auto m = discos_teste::maquina(c);
  Ficha f;
  lerDiscos(f, m.plataforma);
  EXPECT_EQ(f.Avisos, (std::vector<std::string>{"Não li os discos: 0x80041010", "Não li as partições: 0x80041032"}));
  EXPECT_TRUE(f.Discos.empty());
  ASSERT_EQ(f.Volumes.size(), 1u);
  EXPECT_TRUE(f.Volumes[0].EhWindows);
  EXPECT_EQ(f.Volumes[0].Disco, -1);
}

TEST(LerDiscos, SemAcessoAosDiscosUsaSoOWMI) {
  auto m = discos_teste::maquina(bancada());
  m.plataforma.armazenamento = nullptr;
  Ficha f;
  lerDiscos(f, m.plataforma);
  ASSERT_EQ(f.Discos.size(), 8u);
  EXPECT_EQ(f.Discos[0]->Barramento, "");
  EXPECT_TRUE(f.Discos[0]->SSD);           // only the name is left
  EXPECT_EQ(f.Discos[1]->Barramento, "");  // InterfaceType SCSI: the enclosure is not seen
  EXPECT_EQ(f.Discos[2]->Barramento, "USB");
}

TEST(Discos, RespostasCurtasOuEstranhasDoDescritor) {
  std::vector<uint8_t> r(32, 0);
  auto com = [&](uint32_t codigo) {
    armazenamento::gravarLE32(r, 28, codigo);
    return barramentoDaResposta(r).value_or("-");
  };
  EXPECT_EQ(com(7), "USB");
  EXPECT_EQ(com(11), "SATA");
  EXPECT_EQ(com(14), "Virtual");
  EXPECT_EQ(com(15), "Virtual");
  EXPECT_EQ(com(16), "Storage Spaces");
  EXPECT_EQ(com(17), "NVMe");
  EXPECT_EQ(com(19), "UFS");
  EXPECT_EQ(com(0), "-");
  EXPECT_EQ(com(20), "-");
  EXPECT_EQ(com(0xFFFFFFFF), "-");
  EXPECT_EQ(com(7), "USB");
  EXPECT_FALSE(barramentoDaResposta(std::span(r).first(31)));
  EXPECT_FALSE(barramentoDaResposta({}));

  std::vector<uint8_t> p(9, 0);
  EXPECT_EQ(semCabecoteDaResposta(p), true);
  p[8] = 1;
  EXPECT_EQ(semCabecoteDaResposta(p), false);
  EXPECT_FALSE(semCabecoteDaResposta(std::span(p).first(8)));
}

TEST(Discos, AssociacaoDeParticoesPelosDoisPadroes) {
  EXPECT_EQ(discoDaParticao("\\\\PC\\root\\cimv2:Win32_DiskPartition.DeviceID=\"Disk #12, Partition #0\""), 12);
  EXPECT_EQ(discoDaParticao("Disk #, Disk #x, Disk #3"), 3);
  EXPECT_FALSE(discoDaParticao("disk #3"));
  EXPECT_FALSE(discoDaParticao("Disk #99999999999999999999999"));
  EXPECT_FALSE(discoDaParticao(""));

  EXPECT_EQ(letraDaParticao("\\\\PC\\root\\cimv2:Win32_LogicalDisk.DeviceID=\"C:\""), "C:");
  EXPECT_EQ(letraDaParticao("DeviceID=\"CD:\" DeviceID=\"c:\" DeviceID=\"Z:\""), "Z:");
  EXPECT_FALSE(letraDaParticao("DeviceID=\"C:"));
  EXPECT_FALSE(letraDaParticao("DeviceID=\"C\""));
  EXPECT_FALSE(letraDaParticao("DeviceID=C:"));
}

class SistemaComWindows : public SistemaDeTeste {
 public:
  std::string pasta;
  std::optional<std::string> raiz;
  std::string pastaDoWindows() override { return pasta; }
  std::optional<std::string> variavel(const std::string& nome) override {
    return nome == "SystemRoot" ? raiz : std::nullopt;
  }
};

TEST(Discos, PastaELetraDoWindows) {
  auto s = std::make_shared<SistemaComWindows>();
  Plataforma p;
  p.sistema = s;
  struct Caso {
    std::string pasta;
    std::optional<std::string> raiz;
    std::string windows, letra;
  };
  const Caso casos[] = {
      {"D:\\WINDOWS", "C:\\Windows", "D:\\WINDOWS", "D:"},
      {"e:", std::nullopt, "e:", "E:"},
      {"X", "f:\\win", "f:\\win", "F:"},
      {"", "G\\", "G\\", "G"},
      {"", "C", "C:\\Windows", "C:"},
      {"", std::nullopt, "C:\\Windows", "C:"},
  };
  for (const auto& c : casos) {
    s->pasta = c.pasta;
    s->raiz = c.raiz;
    EXPECT_EQ(windowsDir(p), c.windows) << c.pasta;
    EXPECT_EQ(letraDoWindows(windowsDir(p)), c.letra) << c.pasta;
  }
  EXPECT_EQ(windowsDir(Plataforma{}), "C:\\Windows");
}

}  // namespace
