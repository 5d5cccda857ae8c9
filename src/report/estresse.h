// How the report words the stress test's verdicts and phases.
#pragma once

#include <string>
#include <string_view>

#include "record/resultados.h"

/// The label of a verdict: "aprovado", "atenção", "REPROVADO" or "não testado".
std::string rotuloEstresse(std::string_view veredito);

/// " (3,1 GHz médio, até 88 °C, ...)" from the figures a phase measured;
/// empty when it measured none.
std::string resumoFase(const FaseEstresse& f);
