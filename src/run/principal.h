// The whole run of the program, from the command line to the exit status.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/sistema.h"

/// Exit status: 0 normal end, 1 after the crash handler, 2 wrong command line.
int executar(int argc, char** argv);

/// Relaunches the program elevated with the current arguments, `extras` and
/// "-elevado"; whether the start succeeded.
bool reiniciarComoAdmin(Sistema& s, const std::vector<std::string>& atuais,
                        const std::vector<std::string>& extras);
/// The command line of that relaunch.
std::string linhaDoReinicio(const std::vector<std::string>& atuais, const std::vector<std::string>& extras);


/// The console banner.
void cabecalho();
