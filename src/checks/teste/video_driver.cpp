// Runs the real video test server for the page's browser test
// (web/video.test.mjs). Prints the page's address, then follows one command
// per line on standard input:
//   ligar   switch drawing on
//   parar   end the test (the server closes 6 s later)
//   estado  print the server's state as one JSON line
// and ends at the end of its input.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "checks/video.h"

int main() {
  auto s = iniciarServidorGPU();
  if (!s) {
    std::fprintf(stderr, "%s\n", s.error().mensagem.c_str());
    return 1;
  }
  auto& srv = **s;
  std::cout << srv.endereco() << std::endl;
  std::string linha;
  while (std::getline(std::cin, linha)) {
    if (linha == "ligar") {
      srv.ligar();
    } else if (linha == "parar") {
      srv.parar();
    } else if (linha == "estado") {
      estadoGPU e = srv.estado();
      nlohmann::json j = {{"conectou", srv.conectou()}, {"fps", e.FPS},          {"mpix", e.Mpix},
                          {"quadros", e.Quadros},       {"erros", e.Erros},      {"perdas", e.Perdas},
                          {"conferidos", e.Conferidos}, {"placa", e.Placa},      {"escondida", e.Escondida}};
      std::cout << j.dump() << std::endl;
    }
  }
  return 0;
}
