// The report's performance panel: one line per figure with its score, the
// shop network's percentile and the change since the earlier visit.
#pragma once

#include <optional>
#include <string>

#include "record/resultados_desempenho.h"

struct Ganho {
  std::string Texto;  // "+12%", "−8%", "2,5× mais rápido", "igual"; empty when not comparable
  bool Melhorou = false;
  bool Piorou = false;
};

/// The change from an earlier value to the current one (higher is better).
Ganho ganho(double antes, double agora);

/// The panel, or nothing when there is no record or its general score is
/// missing.
std::optional<PainelDesempenho> montarPainelDesempenho(const Desempenho* d);
