// The evaluation of one run: the computer record turned into scores, a class,
// a one-sentence summary and the report's sections. It only reads the record,
// does no input or output and cannot fail: a missing reading leaves its
// section out or marks it "info", and every score has a defined value.
//
// The pieces other parts of the program reuse have their own headers:
// resultado.h (what the evaluation gives), classificacao.h (processor class, disk kind, health and size text),
// estresse.h (stress labels), varredura.h (scan texts), pecas.h (keyboard
// and screen sections) and placa.h (board limits and the stopped-fan check).
#pragma once

#include "record/ficha.h"
#include "report/resultado.h"

/// Evaluates the record. Never fails.
Avaliacao avaliar(const Ficha& f);
