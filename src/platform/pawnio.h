// The PawnIO kernel driver as the operating system offers it: the device
// "\\?\GLOBALROOT\Device\PawnIO" with its two device controls, the service
// "PawnIO" in the service control manager, the driver packages in the INF
// folder, and the few file operations the installer and the removal need
// that the portable file layer cannot do safely.
//
// The module call convention (name, inputs, outputs in the buffers) is not
// here: it is the program's own, in src/sensors/.
//
// On the host build the simulated computer answers: its file says whether
// the driver is installed and how its installer behaves.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/erro.h"
#include "platform/pawnio_modulo.h"
#include "platform/programas.h"

// Device controls of the driver's published interface.
inline constexpr uint32_t controleCarregarPawnIO = 0xA1B22084u;
inline constexpr uint32_t controleExecutarPawnIO = 0xA1B22104u;

/// One open handle to the device. Not shared between threads without a lock
/// (the sensor that owns it has one).
class DispositivoPawnIO {
 public:
  virtual ~DispositivoPawnIO() = default;   // closes the handle
  /// The load control with the module's bytes, no output. `tipo` only tells
  /// the simulated computer which hardware to emulate; the driver sees the bytes.
  virtual Falha carregar(std::span<const uint8_t> modulo, TipoModulo tipo) = 0;
  /// The execute control: sends `entrada`, lets the driver fill at most
  /// `saida.size()` bytes, and returns the byte count it reports.
  virtual Resultado<std::size_t> executar(std::span<const uint8_t> entrada, std::span<uint8_t> saida) = 0;
  /// Closes the handle; later calls fail.
  virtual void fechar() = 0;
};

/// A file held open for reading while others may only read it: nobody can
/// change, replace or delete it until this object is destroyed.
class ArquivoPreso {
 public:
  virtual ~ArquivoPreso() = default;
  /// Its content, read through the held handle from the start (at most `maximo` bytes).
  virtual Resultado<std::string> conteudo(std::size_t maximo) = 0;
};

class PawnIO {
 public:
  virtual ~PawnIO() = default;

  /// Opens the device for reading and writing, shared for reading and
  /// writing, existing only; the system error when it is not there.
  virtual Resultado<std::unique_ptr<DispositivoPawnIO>> abrir() = 0;

  /// Connects to the service control manager and, when the service "PawnIO"
  /// opens, sends it the stop control and deletes it. True only when the
  /// deletion succeeded.
  virtual bool removerServico() = 0;

  /// Uninstalls the driver package `nomeINF` ("oem12.inf", no folder) with
  /// the force-delete flag; the system error on failure.
  virtual Falha desinstalarINF(const std::string& nomeINF) = 0;

  /// Runs the installer at `caminho` (a local path) hidden, with the time
  /// limit, as the program runner does (a non-zero exit is an error).
  virtual SaidaPrograma rodarInstalador(std::chrono::milliseconds limite, const std::string& caminho,
                                        const std::vector<std::string>& argumentos) = 0;

  /// Holds `caminho` open as `ArquivoPreso` says; fails when someone else
  /// has it open for writing.
  virtual Resultado<std::unique_ptr<ArquivoPreso>> prender(const std::string& caminho) = 0;

  /// Deletes the folder `caminho` (local path) with everything in it. A
  /// link or junction is removed itself, never entered or followed.
  /// Best effort: what cannot be deleted stays.
  virtual void apagarPasta(const std::string& caminho) = 0;

  /// The local path of a Windows path: itself on Windows, the sandbox's on
  /// the simulated computer; nothing when it names no drive.
  virtual std::optional<std::string> caminhoLocal(std::string_view caminhoWindows) = 0;
};
