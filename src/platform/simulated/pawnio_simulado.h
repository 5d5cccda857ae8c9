// PawnIO on a simulated computer, from the file's `pawnio` section (see
// testdata/computadores/README.md): whether the driver is installed, what
// its installer does, which driver packages it leaves, whether it refuses
// modules. The installer, the service, the packages and the program folder
// change as on a real computer: installing writes PawnIO's uninstall entry
// into the computer's registry and its files into the sandbox, removing
// takes them away. A loaded module is answered by the emulated hardware of
// the file.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/erro.h"
#include "platform/pawnio.h"
#include "platform/registro.h"
#include "platform/simulated/computador.h"
#include "platform/simulated/hardware_simulado.h"

/// One run of the installer, as the simulated computer saw it.
struct InstaladorRodado {
  std::string caminho;                 // local path given
  std::vector<std::string> argumentos;
  bool arquivoExistia = false;         // the file was there when it ran
  bool arquivoPreso = false;           // someone held it (`prender`) while it ran
};

class PawnIOSimulado : public PawnIO {
 public:
  virtual std::vector<InstaladorRodado> instaladoresRodados() const = 0;
  /// The emulated hardware behind the modules (null when the file has no
  /// `hardware` section); its access facility belongs with these modules.
  virtual std::shared_ptr<simulado::HardwareSimulado> hardware() const = 0;
  /// The service "PawnIO" exists (the device opens).
  virtual bool servicoInstalado() const = 0;
};

/// From the JSON text of the computer's file; a damaged `pawnio` section is
/// an error naming `nomeArquivo`. `registro` may be null (the installer then
/// registers nothing).
Resultado<std::shared_ptr<PawnIOSimulado>> pawnioSimulado(std::shared_ptr<ComputadorSimulado> computador,
                                                          std::shared_ptr<Registro> registro, std::string_view json,
                                                          const std::string& nomeArquivo);
/// The same from the sections the computer read with the rest of its file;
/// the error names the file without its folder ("embutido" for a text).
Resultado<std::shared_ptr<PawnIOSimulado>> pawnioDoComputador(std::shared_ptr<ComputadorSimulado> computador,
                                                              std::shared_ptr<Registro> registro);
