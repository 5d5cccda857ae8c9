#include "run/ambiente.h"

#include "base/config.h"

namespace {
Ambiente& atual() {
  static Ambiente a;
  return a;
}
}  // namespace

const Ambiente& ambiente() { return atual(); }
void definirAmbiente(Ambiente a) { atual() = std::move(a); }

Ambiente ambienteDasOpcoes(const Opcoes& o) {
  Ambiente a;
  a.opcoes = o;
  a.servico = servicoPadrao;
  a.baseOnline = servicoPadrao;
  if (!o.baseUrl.empty()) {
    std::string u = o.baseUrl;
    while (!u.empty() && u.back() == '/') u.pop_back();
    a.servico = u;
    a.baseOnline = u;
  }
  if (o.semBaseOnline) a.baseOnline.clear();
  return a;
}
