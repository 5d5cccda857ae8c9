// The registry of a simulated computer: reads answer from the file's
// `registro` section; writes and deletions stay in memory (later reads see
// them) and are recorded in order, so a test can tell what the code changed.
//
// The 32-bit view is the WOW6432Node key, as Windows keeps it on disk:
// HKEY_LOCAL_MACHINE\SOFTWARE\X read in the 32-bit view is the file's
// HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node\X. Every other key is the same in
// both views.
//
// Thread safety: every method may be called from any thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/registro.h"
#include "platform/simulated/computador.h"

/// One change the code made, in the order made.
struct AlteracaoRegistro {
  enum class Tipo { gravar, apagarValor, apagarChave } tipo = Tipo::gravar;
  std::string chave;   // full name, root spelt out, as seen in the 64-bit view
  std::string nome;    // value name (empty for apagarChave)
  ValorRegistro valor; // for gravar
};

class RegistroSimulado : public Registro {
 public:
  /// Changes made by the code so far (successful ones only).
  virtual std::vector<AlteracaoRegistro> alteracoes() const = 0;
};

std::shared_ptr<RegistroSimulado> registroSimulado(std::shared_ptr<ComputadorSimulado> computador);
