// The crash handler: an unexpected failure anywhere in the run ends in a
// report beside the program and exit status 1, after the clean-ups.
#pragma once

#include <memory>

#include "platform/falhas.h"

/// Arms the handler for C++ exceptions that nobody caught, std::terminate,
/// and the fatal failures the platform reports.
void armarTratadorDeQuebra(std::shared_ptr<Falhas> falhas);

/// What the handler does, callable directly (tests, and the main run's own
/// catch): clean-ups, marker removal, erro-diagnostico.txt, the messages,
/// the wait for Enter, exit status 1. Never returns.
[[noreturn]] void tratarQuebra(const std::string& descricao, const std::string& pilha);

/// The text written into erro-diagnostico.txt.
std::string textoDaQuebra(const std::string& descricao, const std::string& pilha);
