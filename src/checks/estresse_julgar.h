// The verdict of one finished stress phase and its reasons, in plain words
// for the customer's report.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "record/resultados.h"
#include "checks/estresse_video.h"

/// Verdict severity: "aprovado" 0, "nao_testado" 1, "atencao" 2, "reprovado" 3
/// (anything else counts as "aprovado").
int gravidadeEstresse(std::string_view veredito);

/// Sets `f.Resultado` and `f.Motivos` from the phase's figures and its plan
/// (`p` processor workers, `m` memory workers, video `v`, duration `d`).
/// The video page checks need the server; without it they are skipped.
void julgarFase(FaseEstresse& f, const std::string& nome, int p, int m, bool v, std::chrono::nanoseconds d,
                VideoEstresse* servidor);
