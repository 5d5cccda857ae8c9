// Process-wide settings, set once at start and read by many parts of the run.
#pragma once

#include <string>

#include "run/opcoes.h"

struct Ambiente {
  Opcoes opcoes;
  std::string servico;     // the maker's web service base address
  std::string baseOnline;  // model-base online address; empty with -sem-base-online
};

/// The settings of this run (empty before start-up sets them).
const Ambiente& ambiente();
void definirAmbiente(Ambiente a);
/// Service addresses from the options: a given base-url (trailing "/" cut)
/// replaces both; -sem-base-online empties the model-base one.
Ambiente ambienteDasOpcoes(const Opcoes& o);
