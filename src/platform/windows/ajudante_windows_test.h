// The test binary doubles as the outside program of the process tests: run
// with "--zr-ajudante <modo> ..." it does one small job and exits, before
// GoogleTest starts.
#pragma once

#include <string>
#include <vector>

namespace ajudante {

// Full path of this test binary.
std::string programa();
// The arguments that make this binary do `modo`.
std::vector<std::string> argumentos(const std::string& modo, std::vector<std::string> resto = {});

}  // namespace ajudante
