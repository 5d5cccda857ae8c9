// The command line: sixteen options and the internal ones, in the order they
// are registered (which is also the order of the option list).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Opcoes {
  bool semAdmin = false;
  bool autoModo = false;
  bool rapido = false;
  bool varredura = false;
  std::string pasta;
  bool semInternet = false;
  bool naoAbrir = false;
  bool limpar = false;
  bool simular = false;
  bool limparPawnio = false;
  bool semTemperatura = false;
  int64_t estresse = 0;
  bool semNavegador = false;
  bool console = false;
  bool semBaseOnline = false;
  std::string baseUrl;
  std::string janelaUrl;
  bool elevado = false;
  std::string maquina;  // host build only: the simulated computer file

  // The arguments as given (without the program name), for relaunching.
  std::vector<std::string> argumentos;
};

struct LeituraOpcoes {
  enum class Fim { seguir, ajuda, erro } fim = Fim::seguir;
  Opcoes opcoes;
  std::string erro;  // the error line when fim == erro
};

/// Reads the arguments (without the program name). `comMaquina` accepts the
/// internal option that picks a simulated computer.
LeituraOpcoes lerOpcoes(const std::vector<std::string>& args, bool comMaquina);
/// The option list printed for help and after an error.
std::string listaDeOpcoes(bool comMaquina);
