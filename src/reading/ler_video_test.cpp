// Video adapters: the lone basic adapter, integrated ones, memory and resolution.
#include <gtest/gtest.h>

#include "reading/teste/ler.h"

namespace {

using namespace ler_teste;

json adaptador(const std::string& nome, json memoria = 0, int largura = 1920, int altura = 1080) {
  return {{"Name", nome},
          {"AdapterRAM", memoria},
          {"CurrentHorizontalResolution", largura},
          {"CurrentVerticalResolution", altura},
          {"PNPDeviceID", "PCI\\VEN_10DE"}};
}

std::vector<std::string> nomes(const Ficha& f) {
  std::vector<std::string> r;
  for (const auto& v : f.Videos) r.push_back(v.Nome);
  return r;
}

struct CasoLista {
  const char* nome;
  json linhas;
  std::vector<std::string> ficam;
};

TEST(LerVideo, AdaptadoresDeMentiraSoQuandoSaoOsUnicos) {
  const CasoLista casos[] = {
      {"básico sozinho fica", json::array({adaptador("Microsoft Basic Display Adapter")}),
       {"Microsoft Basic Display Adapter"}},
      {"básico ao lado de um de verdade sai",
       json::array({adaptador("Microsoft Basic Display Adapter"), adaptador("NVIDIA GeForce GTX 1650")}),
       {"NVIDIA GeForce GTX 1650"}},
      {"tela virtual e espelho saem",
       json::array({adaptador("NVIDIA GeForce RTX 3060"), adaptador("Parsec Virtual Display Adapter"),
                    adaptador("DameWare Development Mirror Driver 64-bit"), adaptador("Microsoft Remote Display Adapter")}),
       {"NVIDIA GeForce RTX 3060"}},
      {"dois de verdade ficam", json::array({adaptador("Intel(R) UHD Graphics 620"), adaptador("NVIDIA GeForce MX250")}),
       {"Intel UHD Graphics 620", "NVIDIA GeForce MX250"}},
      {"nenhum", json::array(), {}},
  };
  for (const auto& c : casos) {
    Ficha f = ler(Maquina().cim("Win32_VideoController", c.linhas), {lerVideo});
    EXPECT_EQ(nomes(f), c.ficam) << c.nome;
    EXPECT_TRUE(f.Avisos.empty()) << c.nome;
  }
}

TEST(LerVideo, Integrada) {
  const std::pair<const char*, bool> casos[] = {
      {"Intel(R) UHD Graphics 620", true},
      {"Intel(R) Iris(R) Xe Graphics", true},
      {"Intel(R) HD Graphics", true},
      {"Mobile Intel(R) 4 Series Express Chipset Family", false},
      {"Mobile Intel(R) GMA 4500MHD", true},
      {"AMD Radeon(TM) Graphics", true},
      {"AMD Radeon(TM) Vega 8 Graphics", true},
      {"AMD Radeon R5 Graphics", true},
      {"AMD Radeon(TM) R7 M260", false},
      {"AMD Radeon 780M", true},
      {"AMD Radeon RX 6600", false},
      {"NVIDIA GeForce RTX 3060", false},
      {"Microsoft Basic Display Adapter", true},
      {"VMware SVGA 3D", false},
      {"VirtualBox Graphics Adapter", true},
  };
  for (const auto& [nome, integrada] : casos) {
    Ficha f = ler(Maquina().cim("Win32_VideoController", json::array({adaptador(nome)})), {lerVideo});
    ASSERT_EQ(f.Videos.size(), 1u) << nome;
    EXPECT_EQ(f.Videos[0].Integrada, integrada) << nome;
  }
}

TEST(LerVideo, MemoriaEResolucao) {
  Ficha f = ler(Maquina().cim("Win32_VideoController",
                              json::array({adaptador("NVIDIA GeForce RTX 3060", 4293918720LL, 2560, 1440),
                                           adaptador("Intel(R) HD Graphics 4000", 2147483648LL, 0, 0),
                                           adaptador("Placa sem número", "muito"), adaptador("Memória negativa", -1),
                                           adaptador("Altura zero", 0, 1920, 0)})),
                {lerVideo});
  ASSERT_EQ(f.Videos.size(), 5u);
  EXPECT_EQ(f.Videos[0].MemMB, 4095);
  EXPECT_EQ(f.Videos[0].Resolucao, "2560 × 1440");
  EXPECT_EQ(f.Videos[1].MemMB, 2048);
  EXPECT_EQ(f.Videos[1].Resolucao, "");
  EXPECT_EQ(f.Videos[2].MemMB, 0);
  EXPECT_EQ(f.Videos[3].MemMB, 0);
  EXPECT_EQ(f.Videos[4].Resolucao, "");
}

TEST(LerVideo, FalhaAvisa) {
  Ficha f = ler(Maquina().cim("Win32_VideoController",
                              {{"linhas", json::array({adaptador("NVIDIA GeForce GTX 1650")})}, {"erro", "0x80041003"}}),
                {lerVideo});
  EXPECT_EQ(f.Avisos, std::vector<std::string>{"Não li a placa de vídeo: 0x80041003"});
  EXPECT_TRUE(f.Videos.empty());
}

}  // namespace
