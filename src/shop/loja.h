// The shop record printed at the top of every report. Typed in once per
// stick and kept in loja.json beside the program (or, when the stick cannot
// be written, in "Zelk Raraduzida" under the user's Documents).
#pragma once

#include <string>

#include "base/erro.h"
#include "record/loja.h"


/// loja.json in the program folder.
std::string caminhoLoja(const PastasLoja& p);

struct LojaCarregada {
  Loja loja;
  bool achou = false;
};
/// The primary file, else the fallback: the first that reads, decodes and
/// has a name. Damaged files count as absent.
LojaCarregada carregarLoja(const PastasLoja& p);
/// Writes the primary file atomically; only when that fails, the fallback
/// (its folder created). The error is that of the last write tried.
Falha salvarLoja(const PastasLoja& p, const Loja& l);
/// loja.json as written (two-blank indent, documented key order).
std::string lojaJSON(const Loja& l);

/// The shop form, prefilled with `atual`; saves the result (a failure is
/// printed and the record still serves this run). Also where the shop's
/// access code is entered, changed or removed (see codigo_loja.h).
Loja perguntarLoja(const PastasLoja& p, bool primeiraVez, const Loja& atual);
/// The start of a run: a saved shop is offered for confirmation or change;
/// without one the form opens empty. The window header gets the name.
Loja confirmarLoja(const PastasLoja& p);
