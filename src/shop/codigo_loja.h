// The shop's access code for the maker's service (CRM and performance
// comparison). It is a secret: kept in its own file beside loja.json, never
// in loja.json, a report or a data file, never printed, logged or offered
// as a default, and sent only in the Authorization header (servico.h).
//
// The shop form has a masked field for it: an empty answer keeps the code,
// a single "-" removes it, anything else replaces it.
#pragma once

#include <string>
#include <string_view>

#include "base/erro.h"
#include "service/servico.h"
#include "record/loja.h"

inline constexpr const char* arquivoCodigoLoja = "codigo-loja.txt";

/// The code kept for this stick: beside the program, else in the Documents
/// fallback; empty when none (or when the file holds no valid code).
std::string lerCodigoLoja(const PastasLoja& p);
/// Saves it beside the program, or in the fallback when that fails.
Falha guardarCodigoLoja(const PastasLoja& p, std::string_view codigo);
/// Removes it from both places.
Falha apagarCodigoLoja(const PastasLoja& p);

enum class MudancaCodigo { manter, apagar, trocar };
/// What an answer of the form's code field asks for.
MudancaCodigo mudancaDoCodigo(std::string_view resposta);
