// Antivirus state bits, Wi-Fi adapters, problem devices.
#include <gtest/gtest.h>

#include "reading/teste/ler.h"

namespace {

using namespace ler_teste;

struct CasoAntivirus {
  int64_t estado;
  bool ativo, atualizado;
};

TEST(LerAntivirus, BitsDoEstado) {
  const CasoAntivirus casos[] = {
      {397568, true, true},    // 0x061100: Defender on and current
      {393472, false, true},   // 0x060100: off
      {397328, true, false},   // 0x061010: on, signatures old
      {266240, true, true},    // 0x041000
      {262144, false, true},   // 0x040000
      {401408, false, true},   // 0x062000: snoozed
      {65808, false, false},   // 0x010110: the 1 in the wrong nibble
      {0, false, true},
  };
  for (const auto& c : casos) {
    Ficha f = ler(Maquina().wmi("root\\SecurityCenter2", "AntiVirusProduct",
                                json::array({{{"DisplayName", "Windows Defender"}, {"ProductState", c.estado}}})),
                  {lerAntivirus});
    ASSERT_EQ(f.Antivirus.size(), 1u) << c.estado;
    EXPECT_EQ(f.Antivirus[0].Nome, "Windows Defender");
    EXPECT_EQ(f.Antivirus[0].Ativo, c.ativo) << c.estado;
    EXPECT_EQ(f.Antivirus[0].Atualizado, c.atualizado) << c.estado;
  }
}

TEST(LerAntivirus, SemCentroDeSegurancaESilencio) {
  // Windows Server and Wine have no root\SecurityCenter2; the file names no such namespace.
  Ficha f = ler(Maquina(), {lerAntivirus});
  EXPECT_TRUE(f.Antivirus.empty());
  EXPECT_TRUE(f.Avisos.empty());
}

TEST(LerWiFi, SoAdaptadoresSemFio) {
  Ficha f = ler(Maquina().cim("Win32_NetworkAdapter WHERE PhysicalAdapter = TRUE",
                              json::array({{{"Name", "Intel(R) Wi-Fi 6 AX201 160MHz"}, {"PhysicalAdapter", true}},
                                           {{"Name", "Realtek PCIe GbE Family Controller"}, {"PhysicalAdapter", true}},
                                           {{"Name", "TP-LINK 150Mbps Wireless N Adapter"}, {"PhysicalAdapter", true}},
                                           {{"Name", "Qualcomm Atheros QCA9377 802.11ac"}, {"PhysicalAdapter", true}},
                                           {{"Name", "Adaptador WLAN USB"}, {"PhysicalAdapter", true}},
                                           {{"Name", "Killer WiFi 6E AX1675x"}, {"PhysicalAdapter", true}},
                                           {{"Name", "Bluetooth Device (Personal Area Network)"}, {"PhysicalAdapter", true}},
                                           {{"Name", nullptr}, {"PhysicalAdapter", true}}})),
                {lerWiFi});
  EXPECT_EQ(f.WiFi, (std::vector<std::string>{"Intel Wi-Fi 6 AX201 160MHz", "TP-LINK 150Mbps Wireless N Adapter",
                                              "Qualcomm Atheros QCA9377 802.11ac", "Adaptador WLAN USB",
                                              "Killer WiFi 6E AX1675x"}));

  Ficha falha = ler(Maquina().cim("Win32_NetworkAdapter", {{"erro", "0x80041017"}}), {lerWiFi});
  EXPECT_TRUE(falha.WiFi.empty());
  EXPECT_TRUE(falha.Avisos.empty());
}

TEST(ProblemaDispositivo, Textos) {
  const std::pair<int64_t, const char*> casos[] = {
      {1, "sem driver"},
      {18, "sem driver"},
      {28, "sem driver"},
      {10, "não consegue iniciar"},
      {12, "conflito de recursos"},
      {14, "precisa reiniciar o computador"},
      {31, "driver com problema"},
      {39, "driver com problema"},
      {41, "driver com problema"},
      {48, "driver com problema"},
      {52, "driver com problema"},
      {43, "o Windows parou o aparelho porque ele relatou defeito (código 43)"},
      {3, "com problema (código 3)"},
      {4294967295LL, "com problema (código 4294967295)"},
  };
  for (const auto& [codigo, textoEsperado] : casos) EXPECT_EQ(problemaDispositivo(codigo), textoEsperado) << codigo;
}

TEST(LerDispositivos, ListaSoOsComDefeito) {
  Ficha f = ler(Maquina().cim("Win32_PnPEntity WHERE ConfigManagerErrorCode <> 0",
                              json::array({{{"Name", "Câmera Integrada"}, {"ConfigManagerErrorCode", 22}, {"PNPClass", "Camera"}},
                                           {{"Name", "Leitor SD"}, {"ConfigManagerErrorCode", 45}, {"PNPClass", "SDHost"}},
                                           {{"Name", "Dispositivo USB Desconhecido"},
                                            {"ConfigManagerErrorCode", 43},
                                            {"PNPClass", "USB"},
                                            {"DeviceID", "USB\\VID_0000&PID_0002\\5&3A2B1C0D&0&4"}},
                                           {{"Name", nullptr}, {"ConfigManagerErrorCode", 28}},
                                           {{"Name", " \x01 "}, {"ConfigManagerErrorCode", 3}, {"PNPClass", "System"}},
                                           {{"Name", "Sem código"}}})),
                {lerDispositivos});
  ASSERT_EQ(f.Dispositivos.size(), 3u);
  EXPECT_EQ(f.Dispositivos[0].Nome, "Dispositivo USB Desconhecido");
  EXPECT_EQ(f.Dispositivos[0].Codigo, 43);
  EXPECT_EQ(f.Dispositivos[0].Problema, "o Windows parou o aparelho porque ele relatou defeito (código 43)");
  EXPECT_EQ(f.Dispositivos[0].Classe, "USB");
  EXPECT_EQ(f.Dispositivos[1].Nome, "Dispositivo desconhecido");
  EXPECT_EQ(f.Dispositivos[1].Problema, "sem driver");
  EXPECT_EQ(f.Dispositivos[1].Classe, "");
  EXPECT_EQ(f.Dispositivos[2].Nome, "Dispositivo desconhecido");
  EXPECT_EQ(f.Dispositivos[2].Problema, "com problema (código 3)");
  EXPECT_TRUE(f.Avisos.empty());
}

TEST(LerDispositivos, FalhaAvisa) {
  // Wine's WMI cannot evaluate the condition and fails this way.
  Ficha f = ler(Maquina().cim("Win32_PnPEntity WHERE ConfigManagerErrorCode <> 0", {{"erro", "0x80041001"}}),
                {lerDispositivos});
  EXPECT_EQ(f.Avisos, std::vector<std::string>{"Não li o Gerenciador de Dispositivos: 0x80041001"});
  EXPECT_TRUE(f.Dispositivos.empty());

  Ficha vazio = ler(Maquina().cim("Win32_PnPEntity WHERE ConfigManagerErrorCode <> 0", json::array()), {lerDispositivos});
  EXPECT_TRUE(vazio.Avisos.empty());
}

}  // namespace
