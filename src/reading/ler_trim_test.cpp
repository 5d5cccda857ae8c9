// TRIM: fsutil's outputs on each Windows, and how the tool is run.
#include <gtest/gtest.h>

#include "reading/teste/ler.h"

namespace {

using namespace ler_teste;

struct CasoTRIM {
  const char* nome;
  std::string saida;
  bool comErro;
  int64_t trim;
};

TEST(InterpretarTRIM, Saidas) {
  const CasoTRIM casos[] = {
      {"NTFS ligado, ReFS desligado", "NTFS DisableDeleteNotify = 0  (Permitido)\r\nReFS DisableDeleteNotify = 1  (Desabilitado)\r\n", false, 1},
      {"NTFS desligado, ReFS ligado", "NTFS DisableDeleteNotify = 1  (Desabilitado)\r\nReFS DisableDeleteNotify = 0  (Permitido)\r\n", false, 0},
      {"ReFS antes do NTFS", "ReFS DisableDeleteNotify = 1\r\nNTFS DisableDeleteNotify = 0\r\n", false, 1},
      {"Windows 7 ligado", "DisableDeleteNotify = 0\r\n", false, 1},
      {"Windows 7 desligado", "DisableDeleteNotify = 1\r\n", false, 0},
      {"brancos à esquerda", "   DisableDeleteNotify=0", false, 1},
      {"só ReFS", "ReFS DisableDeleteNotify = 0\r\n", false, -1},
      {"linha sem nome quando se fala de NTFS", "Sistema NTFS:\r\nDisableDeleteNotify = 0\r\n", false, -1},
      {"linha sem nome e ReFS", "ReFS DisableDeleteNotify = 1\r\nDisableDeleteNotify = 0\r\n", false, 1},
      {"NTFS não instalado", "NTFS DisableDeleteNotify não está definido\r\nDisableDeleteNotify = 1\r\n", false, -1},
      {"valor que não é 0", "NTFS DisableDeleteNotify = 2\r\n", false, 0},
      {"ajuda de outro fsutil", "- Supported Commands -\r\n\r\nhardlink      hardlink management\r\n", true, -1},
      {"erro sem saída", "", true, -1},
      {"nada", "", false, -1},
      {"estourou o tempo depois de escrever", "NTFS DisableDeleteNotify = 0\r\n", true, 1},
  };
  for (const auto& c : casos) {
    std::optional<Erro> erro;
    if (c.comErro) erro = Erro("fsutil terminou com o código 1");
    EXPECT_EQ(interpretarTRIM(c.saida, erro), c.trim) << c.nome;
  }
}

TEST(LerTRIM, RodaOFsutilComLimite) {
  auto c = Maquina()
               .programa({{"programa", "fsutil"},
                          {"contem", {"behavior", "query", "DisableDeleteNotify"}},
                          {"saida", "NTFS DisableDeleteNotify = 1  (Desabilitado)\r\nReFS DisableDeleteNotify = 0\r\n"}})
               .computador();
  Ficha f = ler(plataformaDe(c), {lerTRIM});
  EXPECT_EQ(f.TRIM, 0);
  auto pedidos = c->programasPedidos();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].programa, "fsutil");
  EXPECT_EQ(pedidos[0].argumentos, (std::vector<std::string>{"behavior", "query", "DisableDeleteNotify"}));
  EXPECT_EQ(pedidos[0].limite, std::chrono::seconds(15));
}

TEST(LerTRIM, FsutilQueNaoRespondeOuNaoExiste) {
  Ficha travou = ler(Maquina().programa({{"programa", "fsutil"}, {"contem", "behavior"}, {"saida", ""}, {"demora", true}}),
                     {lerTRIM});
  EXPECT_EQ(travou.TRIM, -1);
  Ficha semPrograma = ler(Maquina(), {lerTRIM});
  EXPECT_EQ(semPrograma.TRIM, -1);
  Ficha semNada = ler(Plataforma{}, {lerTRIM});
  EXPECT_EQ(semNada.TRIM, -1);
  EXPECT_TRUE(travou.Avisos.empty() && semPrograma.Avisos.empty());
}

}  // namespace
