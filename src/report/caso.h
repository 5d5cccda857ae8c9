// The case questions: after the evaluation, up to four yes/no questions on
// what the readings alone cannot settle. Answers become case notes
// (`Avaliacao::Relatos`) and, for a notebook running without its battery,
// one more suggestion at the end of the list.
#pragma once

struct Ficha;
struct Avaliacao;

/// Asks the questions that apply (with a "PERGUNTAS" heading only then) and
/// appends to the evaluation; scores, class and summary stay as they were.
void perguntasDoCaso(const Ficha& f, Avaliacao& a);
