#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "base/texto.h"
#include "platform/windows/ajudante_windows_test.h"
#include "platform/windows/comum_windows.h"

using namespace std::chrono_literals;

namespace {

// Each frame names this binary or a system module with an offset.
TEST(FalhasWindows, PilhaDaLinhaAtual) {
  std::string p = win::novasFalhas()->pilha();
  auto linhas = texto::dividir(texto::apararDireita(p), "\n");
  ASSERT_GE(linhas.size(), 2u) << p;
  EXPECT_TRUE(texto::comeca(linhas[0], "platform_test.exe+0x")) << p;
  for (const auto& l : linhas) EXPECT_NE(l.find("+0x"), std::string::npos) << l;
}

// A real access violation and a real stack overflow in a helper copy reach
// the handler with their description and the failing thread's stack.
TEST(FalhasWindows, FalhaFatalChegaAoTratador) {
  struct Caso {
    const char* modo;
    const char* descricao;
  };
  const Caso casos[] = {
      {"quebrar", "exceção 0xC0000005 (acesso inválido à memória) em platform_test.exe+0x"},
      {"estourar", "exceção 0xC00000FD (estouro da pilha) em platform_test.exe+0x"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.modo);
    SaidaPrograma r = programasReais()->rodar(60s, ajudante::programa(), ajudante::argumentos(c.modo));
    EXPECT_EQ(r.codigo, 3) << r.saida;
    EXPECT_TRUE(texto::comeca(r.saida, c.descricao)) << r.saida;
    auto sep = r.saida.find("\n---\n");
    ASSERT_NE(sep, std::string::npos) << r.saida;
    EXPECT_TRUE(texto::comeca(r.saida.substr(sep + 5), "platform_test.exe+0x")) << r.saida;
  }
}

}  // namespace
