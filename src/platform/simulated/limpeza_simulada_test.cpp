#include "platform/simulated/limpeza_simulada.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/arquivos.h"

namespace {

std::shared_ptr<ComputadorSimulado> computador(std::string_view json) {
  auto c = ComputadorSimulado::carregar(json, {});
  EXPECT_TRUE(c.has_value()) << (c ? "" : c.error().mensagem);
  return c ? *c : nullptr;
}

}  // namespace

TEST(LimpezaSimulada, SecaoDanificadaDizOQue) {
  const std::pair<const char*, const char*> casos[] = {
      {R"({"lixeira": "cheia"})", "\"lixeira\": esperava um objeto"},
      {R"({"lixeira": {"bytes": -1}})", "lixeira.bytes"},
      {R"({"lixeira": {"esvaziar": "zz"}})", "lixeira.esvaziar"},
      {R"({"processos": ["a", 1]})", "\"processos\""},
      {R"({"emUso": "C:\\x"})", "\"emUso\""},
  };
  for (const auto& [json, trecho] : casos) {
    auto c = computador("{}");
    auto r = limpezaSimulada(c, json, "pc.json");
    ASSERT_FALSE(r) << json;
    EXPECT_NE(r.error().mensagem.find("o computador simulado pc.json está danificado"), std::string::npos);
    EXPECT_NE(r.error().mensagem.find(trecho), std::string::npos) << r.error().mensagem;
  }
}

TEST(LimpezaSimulada, ArquivosIgnoramMaiusculasComoNoWindows) {
  const char* json = R"({"arquivos": ["C:\\Windows\\System32\\SecurityHealthSystray.exe"], "processos": ["Explorer.EXE"]})";
  auto c = computador(json);
  auto r = limpezaSimulada(c, json, "pc.json");
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->arquivos->existe("c:\\windows\\system32\\securityhealthsystray.exe"));
  EXPECT_FALSE(r->arquivos->existe("C:\\Windows\\System32\\outro.exe"));
  EXPECT_FALSE(r->arquivos->existe("sem unidade"));
  auto l = r->arquivos->listar("C:\\WINDOWS\\system32");
  ASSERT_TRUE(l);
  ASSERT_EQ(l->size(), 1u);
  EXPECT_EQ((*l)[0].nome, "SecurityHealthSystray.exe");
  EXPECT_TRUE(r->arquivos->apagarArquivo("C:\\windows\\SYSTEM32\\securityhealthsystray.EXE"));
  EXPECT_EQ(r->arquivos->apagados(), (std::vector<std::string>{"C:\\windows\\SYSTEM32\\securityhealthsystray.EXE"}));
  EXPECT_TRUE(r->arquivos->removerPastaVazia("C:\\Windows\\System32"));
  EXPECT_EQ(r->processos->nomes(), (std::vector<std::string>{"Explorer.EXE"}));
  EXPECT_FALSE(limpezaSimulada(c, "{}", "x")->processos->nomes());   // no section: the snapshot fails
}
