#include "platform/plataforma.h"

std::vector<std::string> argumentosDoPrograma(int argc, char** argv) {
  std::vector<std::string> r;
  for (int i = 1; i < argc; ++i) r.emplace_back(argv[i]);
  return r;
}
