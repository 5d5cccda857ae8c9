// The processor reading: name, sockets, clock.
#include <gtest/gtest.h>

#include "reading/teste/ler.h"

namespace {

using namespace ler_teste;

struct CasoClock {
  const char* nome;
  json linha;
  std::string esperado;
  int64_t mhz;
};

TEST(LerCPU, NomeEClock) {
  const CasoClock casos[] = {
      {"clock do nome vence o do firmware",
       {{"Name", "Intel(R) Core(TM) i5-7200U CPU @ 2.50GHz"}, {"MaxClockSpeed", 2501}},
       "Intel Core i5-7200U @ 2.50GHz", 2500},
      {"clock baixo demais no nome", {{"Name", "Intel(R) Atom(TM) CPU Z520 @ 0.4GHz"}, {"MaxClockSpeed", 1333}},
       "Intel Atom Z520 @ 0.4GHz", 1333},
      {"clock alto demais no nome", {{"Name", "Processador @ 7.0GHz"}, {"MaxClockSpeed", 3000}},
       "Processador @ 7.0GHz", 3000},
      {"sem clock no nome", {{"Name", "AMD Ryzen 5 5600X 6-Core Processor             "}, {"MaxClockSpeed", 3701}},
       "AMD Ryzen 5 5600X 6-Core Processor", 3701},
      {"brancos em volta do número", {{"Name", "Intel Xeon @3.6 GHz"}, {"MaxClockSpeed", 3601}},
       "Intel Xeon @3.6 GHz", 3600},
      {"o primeiro clock do nome", {{"Name", "X @ 3.10GHz turbo @ 4.2GHz"}, {"MaxClockSpeed", 0}},
       "X @ 3.10GHz turbo @ 4.2GHz", 3100},
      {"número torto", {{"Name", "X @ 1.2.3GHz"}, {"MaxClockSpeed", 1800}}, "X @ 1.2.3GHz", 1800},
      {"só o ponto", {{"Name", "X @ .GHz"}, {"MaxClockSpeed", 1800}}, "X @ .GHz", 1800},
      {"número enorme", {{"Name", "X @ 99999999999999999999999999999GHz"}, {"MaxClockSpeed", 1800}},
       "X @ 99999999999999999999999999999GHz", 1800},
      {"clock negativo do firmware", {{"Name", "Processador"}, {"MaxClockSpeed", -2400}}, "Processador", 0},
      {"sentinela de 32 bits do firmware", {{"Name", "Processador"}, {"MaxClockSpeed", 4294967295LL}}, "Processador", 0},
      {"sentinela de 16 bits do firmware", {{"Name", "Processador"}, {"MaxClockSpeed", 65535}}, "Processador", 0},
      {"clock que não cabe em 32 bits", {{"Name", "Processador"}, {"MaxClockSpeed", 99999999999}}, "Processador", 0},
      {"nome ausente", {{"MaxClockSpeed", 2000}}, "", 2000},
      {"caracteres de controle", {{"Name", "Intel\x1b[31m Core\x07 CPU @ 2.00GHz"}, {"MaxClockSpeed", 1995}},
       "Intel [31m Core @ 2.00GHz", 2000},
  };
  for (const auto& c : casos) {
    json linha = c.linha;
    linha["NumberOfCores"] = 4;
    linha["NumberOfLogicalProcessors"] = 8;
    Ficha f = ler(Maquina().cim("Win32_Processor", json::array({linha})), {lerCPU});
    EXPECT_EQ(f.CPU.Nome, c.esperado) << c.nome;
    EXPECT_EQ(f.CPU.MHz, c.mhz) << c.nome;
    EXPECT_EQ(f.CPU.Nucleos, 4) << c.nome;
    EXPECT_EQ(f.CPU.Threads, 8) << c.nome;
    EXPECT_TRUE(f.Avisos.empty()) << c.nome;
  }
}

TEST(LerCPU, SoquetesSomamENomeVemDoPrimeiro) {
  Ficha f = ler(Maquina().cim("Win32_Processor",
                              json::array({{{"Name", "Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz"},
                                            {"NumberOfCores", 14},
                                            {"NumberOfLogicalProcessors", 28},
                                            {"MaxClockSpeed", 2401}},
                                           {{"Name", "outro"},
                                            {"NumberOfCores", 14},
                                            {"NumberOfLogicalProcessors", 28},
                                            {"MaxClockSpeed", 9999}}})),
                {lerCPU});
  EXPECT_EQ(f.CPU.Nome, "Intel Xeon E5-2680 v4 @ 2.40GHz");
  EXPECT_EQ(f.CPU.Nucleos, 28);
  EXPECT_EQ(f.CPU.Threads, 56);
  EXPECT_EQ(f.CPU.MHz, 2400);
}

TEST(LerCPU, FalhaAvisa) {
  Ficha erro = ler(Maquina().cim("Win32_Processor", {{"linhas", json::array({{{"Name", "X"}, {"NumberOfCores", 2}}})},
                                                     {"erro", "0x80041010"}}),
                   {lerCPU});
  EXPECT_EQ(erro.Avisos, std::vector<std::string>{"Não li o processador: 0x80041010"});
  EXPECT_EQ(erro.CPU.Nome, "");
  EXPECT_EQ(erro.CPU.Nucleos, 0);

  Ficha vazio = ler(Maquina().cim("Win32_Processor", json::array()), {lerCPU});
  EXPECT_EQ(vazio.Avisos, std::vector<std::string>{"Não li o processador: <nil>"});
}

}  // namespace
