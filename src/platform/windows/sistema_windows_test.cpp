#include <gtest/gtest.h>

#include <string>

#include "base/texto.h"
#include "platform/windows/comum_windows.h"

namespace {

bool ehPasta(const std::string& p) {
  DWORD a = GetFileAttributesW(win::largo(p).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(SistemaWindows, CaminhoDoProgramaEPastas) {
  auto s = win::novoSistema();
  std::string exe = s->caminhoDoPrograma();
  ASSERT_FALSE(exe.empty());
  EXPECT_FALSE(texto::comeca(exe, "\\\\?\\")) << exe;
  EXPECT_TRUE(texto::termina(texto::minusculas(exe), "\\platform_test.exe")) << exe;
  DWORD a = GetFileAttributesW(win::largo(exe).c_str());
  EXPECT_NE(a, INVALID_FILE_ATTRIBUTES) << exe;

  auto docs = s->pastaDocumentosConhecida();
  ASSERT_TRUE(docs);
  EXPECT_GT(docs->size(), 3u);
  EXPECT_EQ((*docs)[1], ':') << *docs;

  auto casa = s->pastaPessoal();
  ASSERT_TRUE(casa);
  EXPECT_TRUE(ehPasta(*casa)) << *casa;

  std::string tmp = s->pastaTemporaria();
  EXPECT_FALSE(texto::termina(tmp, "\\")) << tmp;
  EXPECT_TRUE(ehPasta(tmp)) << tmp;

  EXPECT_FALSE(s->nomeMaquina().empty());
}

TEST(SistemaWindows, VariaveisDeAmbiente) {
  auto s = win::novoSistema();
  const std::string longo(5000, 'x');
  SetEnvironmentVariableW(L"ZR_TESTE_VAR", L"valor \u00e7");
  EXPECT_EQ(s->variavel("ZR_TESTE_VAR"), std::optional<std::string>("valor ç"));
  SetEnvironmentVariableW(L"ZR_TESTE_VAR", win::largo(longo).c_str());
  EXPECT_EQ(s->variavel("ZR_TESTE_VAR"), std::optional<std::string>(longo));
  SetEnvironmentVariableW(L"ZR_TESTE_VAR", nullptr);
  EXPECT_EQ(s->variavel("ZR_TESTE_VAR"), std::nullopt);
  EXPECT_EQ(s->variavel(""), std::nullopt);
}

TEST(SistemaWindows, MemoriaEnergiaEEstadoDeExecucao) {
  auto s = win::novoSistema();
  StatusMemoria m = s->memoria();
  EXPECT_GT(m.totalBytes, 0u);
  EXPECT_LE(m.livreBytes, m.totalBytes);
  EXPECT_LE(m.carga, 100u);

  StatusEnergia e = s->energia();
  EXPECT_TRUE(e.linhaAC == 0 || e.linhaAC == 1 || e.linhaAC == 255) << e.linhaAC;
  EXPECT_TRUE(e.carga <= 100 || e.carga == 255) << e.carga;
  EXPECT_TRUE(e.bateria >= 0 && e.bateria <= 255) << e.bateria;

  ASSERT_TRUE(s->temEstadoExecucao());
  s->estadoExecucao(0x80000003u);
  // The previous state comes back on the next call.
  EXPECT_EQ(s->estadoExecucao(0x80000000u) & 0x3u, 0x3u);
}

}  // namespace
