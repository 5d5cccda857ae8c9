// Performance counters and graphics-kernel queries of a simulated computer,
// from the file's `contadores` section (testdata/computadores/README.md):
// which counter paths the system knows in English and in its own language,
// their values, and the graphics adapters with their temperatures. Without
// the section the counter library is missing and there is no graphics
// kernel, as on a Windows computer that lacks both.
//
// Thread safety: every method may be called from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/erro.h"
#include "platform/contadores.h"
#include "platform/simulated/computador.h"

class ContadoresSimulados : public Contadores {
 public:
  /// Paths added so far, each as "ingles:" or "localizado:" + path, in order.
  virtual std::vector<std::string> adicionados() const = 0;
  /// Adapter handles closed so far, in order.
  virtual std::vector<uint32_t> adaptadoresFechados() const = 0;
  /// Queries collected so far (a closed query no longer collects).
  virtual int coletas() const = 0;
};

/// From the JSON text of a computer's file; a damaged section is an error
/// naming `nomeArquivo`.
Resultado<std::shared_ptr<ContadoresSimulados>> contadoresSimulados(std::string_view json,
                                                                    const std::string& nomeArquivo);
/// The same from the section the computer read with the rest of its file;
/// the error names the file without its folder ("embutido" for a text).
Resultado<std::shared_ptr<ContadoresSimulados>> contadoresDoComputador(std::shared_ptr<ComputadorSimulado> computador);
