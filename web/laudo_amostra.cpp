// Writes sample reports for the browser test: two service calls of the same
// computer (another ID each) whose texts carry markup, with the program
// folder holding a logo. Prints one JSON object with the two page paths.
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "base/arquivos.h"
#include "report/laudo.h"
#include "report/teste/laudo.h"

std::string_view ativo_laudo_icone();

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "uso: laudo_amostra PASTA\n");
    return 2;
  }
  std::string raiz = argv[1];
  std::error_code ec;
  std::string programa = juntarCaminho(raiz, "programa");
  fs::create_directories(caminho(programa), ec);
  if (!gravarAtomico(caminho(juntarCaminho(programa, "logo.png")), ativo_laudo_icone())) return 1;

  auto f = teste_laudo::ficha();
  auto a = teste_laudo::avaliacao();
  auto at = teste_laudo::atendimento();
  std::string caminhos[2];
  for (int i = 0; i < 2; ++i) {
    std::string pasta = juntarCaminho(raiz, i == 0 ? "a" : "b");
    fs::create_directories(caminho(pasta), ec);
    at.Inicio = teste_laudo::inicio(5 + i * 10);
    auto r = salvarLaudo(pasta, f, a, teste_laudo::loja(), at, programa);
    if (!r) {
      std::fprintf(stderr, "%s\n", r.error().mensagem.c_str());
      return 1;
    }
    caminhos[i] = *r;
  }
  std::printf("%s\n", nlohmann::json{{"a", caminhos[0]}, {"b", caminhos[1]}}.dump().c_str());
  return 0;
}
