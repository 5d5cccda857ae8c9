// The Windows reliability counters, and the whole health step in its order:
// SMART, then NVMe, then the counters filling only what is missing.
#include <gtest/gtest.h>

#include <limits>

#include "reading/confiabilidade.h"
#include "reading/discos.h"
#include "reading/teste/discos.h"
#include "reading/smart.h"

using nlohmann::json;

namespace {

constexpr const char* idDisco0 =
    "{1}\\\\PC\\root/Microsoft/Windows/Storage/Providers_v2\\SPACES_PhysicalDisk.ObjectId=\"{a1}:PD:{b2}\"";

TEST(SmartConfiabilidade, ConsultaComObjectIdEscapado) {
  EXPECT_EQ(consultaConfiabilidade(idDisco0),
            "ASSOCIATORS OF {MSFT_PhysicalDisk.ObjectId=\""
            "{1}\\\\\\\\PC\\\\root/Microsoft/Windows/Storage/"
            "Providers_v2\\\\SPACES_PhysicalDisk.ObjectId=\\\"{a1}:PD:{b2}\\\""
            "\"} WHERE ResultClass = MSFT_StorageReliabilityCounter");
  // A quote in the id cannot close the literal and add to the query.
  EXPECT_EQ(consultaConfiabilidade("x\"} WHERE 1=1 --\\"),
            "ASSOCIATORS OF {MSFT_PhysicalDisk.ObjectId=\"x\\\"} WHERE 1=1 --\\\\\"} WHERE ResultClass = "
            "MSFT_StorageReliabilityCounter");
}

TEST(SmartConfiabilidade, SoPreencheOQueFalta) {
  struct Caso {
    const char* nome;
    bool ssd;
    int64_t desgasteAntes, temperaturaAntes, horasAntes, incorrigiveisAntes;
    ContadoresConfiabilidade c;
    int64_t desgaste, temperatura, horas, incorrigiveis;
  };
  const uint64_t max = std::numeric_limits<uint64_t>::max();
  const Caso casos[] = {
      {"HD com Wear", false, -1, -1, -1, -1, {40, 3, 1000, 0, 0}, -1, 40, 1000, -1},
      {"SSD sem desgaste", true, -1, -1, -1, -1, {40, 3, 1000, 2, 3}, 3, 40, 1000, 5},
      {"SSD com desgaste do SMART", true, 5, 33, 20, 9, {40, 3, 1000, 2, 3}, 5, 33, 20, 9},
      {"zeros e temperatura fora", true, -1, -1, -1, -1, {100, 0, 0, 0, 0}, -1, -1, -1, -1},
      {"contadores no máximo",
       true,
       -1,
       -1,
       -1,
       7,
       {0, 0, 0, max, max},
       -1,
       -1,
       -1,
       std::numeric_limits<int64_t>::max()},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    SaudeDisco s;
    s.Desgaste = c.desgasteAntes;
    s.Temperatura = c.temperaturaAntes;
    s.HorasLigado = c.horasAntes;
    s.Incorrigiveis = c.incorrigiveisAntes;
    aplicarConfiabilidade(s, c.ssd, c.c);
    EXPECT_EQ(s.Fontes, std::vector<std::string>{"Windows"});
    EXPECT_EQ(s.Desgaste, c.desgaste);
    EXPECT_EQ(s.Temperatura, c.temperatura);
    EXPECT_EQ(s.HorasLigado, c.horas);
    EXPECT_EQ(s.Incorrigiveis, c.incorrigiveis);
  }
}

// An NVMe drive, a SATA SSD and a SATA HD, each with every source it has.
json computador() {
  auto nvme = discos_teste::bytesDe("nvme-samsung-970evoplus-1tb.hex");
  auto ssd = discos_teste::bytesDe("sata-ssd-samsung-860evo-500gb.hex");
  auto hd = discos_teste::bytesDe("sata-hd-wd-blue-1tb.hex");
  auto disco = [](int i, const char* modelo, const char* pnp, const char* tamanho) {
    return json{{"Index", i},
                {"Model", modelo},
                {"PNPDeviceID", pnp},
                {"InterfaceType", "SCSI"},
                {"MediaType", "Fixed hard disk media"},
                {"Status", "OK"},
                {"Size", tamanho}};
  };
  auto objeto = [](int i) {
    return "{1}\\\\PC\\root/Microsoft/Windows/Storage/Providers_v2\\SPACES_PhysicalDisk.ObjectId=\"{a1}:PD:{" +
           std::to_string(i) + "}\"";
  };
  json storage = {{"MSFT_PhysicalDisk",
                   {{{"DeviceId", "0"}, {"ObjectId", objeto(0)}},
                    {{"DeviceId", "1"}, {"ObjectId", objeto(1)}},
                    {{"DeviceId", "2"}, {"ObjectId", objeto(2)}},
                    {{"DeviceId", "PD9"}, {"ObjectId", objeto(9)}}}}};
  storage[consultaConfiabilidade(objeto(0))] = {{{"Temperature", 44},
                                                 {"Wear", 9},
                                                 {"PowerOnHours", 1},
                                                 {"ReadErrorsUncorrected", "0"},
                                                 {"WriteErrorsUncorrected", "0"}}};
  storage[consultaConfiabilidade(objeto(1))] = {{{"Temperature", 30}, {"Wear", 6}, {"PowerOnHours", 2}}};
  storage[consultaConfiabilidade(objeto(2))] = {
      {{"Temperature", 36}, {"Wear", 3}, {"ReadErrorsUncorrected", "4"}, {"WriteErrorsUncorrected", "1"}}};
  storage[consultaConfiabilidade(objeto(9))] = {{{"Temperature", 50}}};
  return {
      {"discos",
       {{{"numero", 0}, {"barramento", 17}, {"penalidadeBusca", false}, {"nvmeLog", discos_teste::hex(nvme)}},
        {{"numero", 1}, {"barramento", 11}, {"penalidadeBusca", false}},
        {{"numero", 2}, {"barramento", 11}, {"penalidadeBusca", true}}}},
      {"wmi",
       {{"root\\cimv2",
         {{"Win32_DiskDrive",
           {disco(0, "Samsung SSD 970 EVO Plus 1TB", "SCSI\\DISK&VEN_NVME&PROD_SAMSUNG_SSD_970\\5&1&0&000000",
                  "1000202273280"),
            disco(1, "Samsung SSD 860 EVO 500GB", "SCSI\\DISK&VEN_SAMSUNG&PROD_SSD\\4&2&0&010000", "500105249280"),
            disco(2, "WDC WD10EZEX-08WN4A0", "SCSI\\DISK&VEN_WDC&PROD_WD10EZEX\\4&2&0&020000", "1000202273280")}}}},
        {"root\\wmi",
         {{"MSStorageDriver_FailurePredictStatus",
           {{{"InstanceName", "SCSI\\Disk&Ven_NVMe&Prod_Samsung_SSD_970\\5&1&0&000000_0"}, {"PredictFailure", false}},
            {{"InstanceName", "SCSI\\Disk&Ven_Samsung&Prod_SSD\\4&2&0&010000_0"}, {"PredictFailure", false}},
            {{"InstanceName", "SCSI\\Disk&Ven_WDC&Prod_WD10EZEX\\4&2&0&020000_0"}, {"PredictFailure", true}},
            {{"InstanceName", "USBSTOR\\Disk&Ven_Outro\\1_0"}, {"PredictFailure", true}}}},
          {"MSStorageDriver_FailurePredictData",
           {{{"InstanceName", "SCSI\\Disk&Ven_Samsung&Prod_SSD\\4&2&0&010000_0"}, {"VendorSpecific", ssd}},
            {{"InstanceName", "SCSI\\Disk&Ven_WDC&Prod_WD10EZEX\\4&2&0&020000_0"}, {"VendorSpecific", hd}},
            {{"InstanceName", "SCSI\\Disk&Ven_WDC&Prod_WD10EZEX\\4&2&0&020000_0"}, {"VendorSpecific", {999, 1}}}}}}},
        {"root\\Microsoft\\Windows\\Storage", storage}}}};
}

TEST(SmartConfiabilidade, PassoInteiroNaOrdemDasFontes) {
  auto m = discos_teste::maquina(computador());
  Ficha f;
  lerDiscos(f, m.plataforma);
  lerSMART(f, m.plataforma);
  ASSERT_EQ(f.Discos.size(), 3u);
  EXPECT_TRUE(f.Avisos.empty());

  const SaudeDisco& nvme = f.Discos[0]->Saude;
  EXPECT_EQ(nvme.Fontes, (std::vector<std::string>{"SMART", "NVMe", "Windows"}));
  EXPECT_EQ(nvme.Temperatura, 39);  // the log's, not the counters' 44
  EXPECT_EQ(nvme.Desgaste, 2);
  EXPECT_EQ(nvme.HorasLigado, 6543);

  const SaudeDisco& ssd = f.Discos[1]->Saude;
  EXPECT_EQ(ssd.Fontes, (std::vector<std::string>{"SMART", "SMART", "Windows"}));
  EXPECT_EQ(ssd.Desgaste, 4);  // the counters' Wear 6 only fills a gap
  EXPECT_EQ(ssd.Temperatura, 33);
  EXPECT_EQ(ssd.ReservaDisp, -1);
  EXPECT_NEAR(ssd.TBGravados, 17.5234, 1e-4);

  const SaudeDisco& hd = f.Discos[2]->Saude;
  EXPECT_TRUE(hd.PrevFalha);
  // The third row's table does not fit bytes: an empty table adds nothing.
  EXPECT_EQ(hd.Fontes, (std::vector<std::string>{"SMART", "SMART", "Windows"}));
  EXPECT_EQ(hd.Realocados, 16);
  EXPECT_EQ(hd.Incorrigiveis, 5);  // 4 read + 1 write uncorrected beat the 0 of attribute 198
  EXPECT_EQ(hd.Desgaste, -1);      // Wear 3 on a hard disk
  EXPECT_EQ(hd.Temperatura, 37);

  // Only the disks of the record were asked for their counters, and the
  // NVMe log only of the NVMe drive.
  int associadores = 0;
  for (const auto& c : m.computador->consultasWMI())
    if (c.wql.starts_with("ASSOCIATORS")) ++associadores;
  EXPECT_EQ(associadores, 3);
}

TEST(SmartConfiabilidade, SemFontesTudoFicaEmMenosUm) {
  json c = computador();
  c["wmi"]["root\\wmi"] = {{"MSStorageDriver_FailurePredictStatus", {{"erro", "0x80041003"}}},
                           {"MSStorageDriver_FailurePredictData", {{"linhas", json::array()}, {"erro", "0x80041003"}}}};
  c["wmi"].erase("root\\Microsoft\\Windows\\Storage");
  c["discos"][0].erase("nvmeLog");
  auto m = discos_teste::maquina(c);
  Ficha f;
  lerDiscos(f, m.plataforma);
  lerSMART(f, m.plataforma);
  EXPECT_TRUE(f.Avisos.empty());
  for (const auto& d : f.Discos) {
    SCOPED_TRACE(d->Modelo);
    const SaudeDisco& s = d->Saude;
    EXPECT_TRUE(s.Fontes.empty());
    EXPECT_FALSE(s.PrevFalha);
    for (int64_t v : {s.Realocados, s.Pendentes, s.Incorrigiveis, s.HorasLigado, s.Temperatura, s.Desgaste,
                      s.ReservaDisp, s.ErrosMidia, s.AvisoCritico})
      EXPECT_EQ(v, -1);
    EXPECT_EQ(s.TBGravados, -1.0);
  }
}

}  // namespace
