// Process, power, memory, shell and security facilities of the operating system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/erro.h"

struct StatusMemoria {
  uint64_t totalBytes = 0;      // installed physical memory seen by the system
  uint64_t livreBytes = 0;      // available physical memory
  uint32_t carga = 0;           // percent of physical memory in use
};

struct StatusEnergia {
  int linhaAC = 255;    // 0 on battery, 1 on mains, 255 unknown
  int bateria = 255;    // battery flag as the system gives it (128 = no battery, 255 unknown)
  int carga = 255;      // percent, 255 unknown
};

class Sistema {
 public:
  virtual ~Sistema() = default;

  /// The process token is elevated (administrator).
  virtual bool elevado() = 0;
  /// Starts `programa` through the shell's "runas" verb with the command
  /// line `argumentos` (already quoted) in folder `pasta`, normal window.
  /// True when the start succeeded (false when refused or failed).
  virtual bool iniciarElevado(const std::string& programa, const std::string& argumentos,
                              const std::string& pasta) = 0;
  /// Full path of the running executable, links resolved when possible;
  /// empty when it cannot be obtained.
  virtual std::string caminhoDoPrograma() = 0;
  /// The user's Documents known folder, or nothing when the call fails.
  virtual std::optional<std::string> pastaDocumentosConhecida() = 0;
  /// The user's home folder, or nothing.
  virtual std::optional<std::string> pastaPessoal() = 0;
  /// The temporary folder.
  virtual std::string pastaTemporaria() = 0;
  /// Environment variable; nothing when unset.
  virtual std::optional<std::string> variavel(const std::string& nome) = 0;
  /// The computer's network name.
  virtual std::string nomeMaquina() = 0;
  /// The Windows folder as the system gives it ("C:\Windows"); empty when
  /// the call gives nothing.
  virtual std::string pastaDoWindows() { return {}; }

  /// Whether the call that sets the thread execution state exists.
  virtual bool temEstadoExecucao() = 0;
  /// Sets the calling thread's execution state (ES_* flags); returns the previous one.
  virtual uint32_t estadoExecucao(uint32_t flags) = 0;

  virtual StatusMemoria memoria() = 0;
  virtual StatusEnergia energia() = 0;
};
