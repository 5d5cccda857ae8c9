// The Windows folder of the simulated computer: on a real Windows the
// system's call and SystemRoot name the same folder.
#include "platform/simulated/computador.h"
#include "platform/simulated/modelo.h"

std::string ComputadorSimulado::pastaDoWindows() { return simulado::variavelDe(*d_, "SystemRoot").value_or(""); }
