// The collection driver: creates the computer record and runs the reading
// steps one after another, one console line each. A step that crashes
// becomes a warning in the record and the collection goes on.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/plataforma.h"
#include "record/ficha.h"

// One reading step: the label printed for it and the reading itself.
struct PassoLeitura {
  std::string rotulo;
  std::function<void(Ficha& ficha, const Plataforma& plataforma)> operacao;
};

/// The reading steps of a run, in their fixed order.
const std::vector<PassoLeitura>& passosDeLeitura();

/// A new record (Coletado = now, Admin = the process is elevated, TRIM = -1)
/// filled by `passos` in order. Each step prints "  <label padded to 34> "
/// and then "ok  " in green with its duration when it took a second or more.
Ficha coletar(const Plataforma& plataforma, const std::vector<PassoLeitura>& passos = passosDeLeitura());
