// Outside programs: run with a hidden window and a time limit, or start
// without waiting (the shell opening a file, folder or address).
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/erro.h"

struct SaidaPrograma {
  std::string saida;            // standard output collected, also on error
  std::optional<Erro> erro;     // start error, time-out, or non-zero exit status
  int codigo = -1;              // exit status when the program ended by itself
};

// Error texts of `rodar`, the same on every back end.
inline constexpr const char* erroIniciarPrograma = "não consegui rodar %s: %v";   // program, cause
inline constexpr const char* erroTempoPrograma = "%s não terminou em %d s e foi encerrado";  // program, seconds
inline constexpr const char* erroCodigoPrograma = "%s terminou com o código %d";  // program, exit status

class Programas {
 public:
  virtual ~Programas() = default;

  /// Runs `programa` with `argumentos` (each passed as one argument), hidden,
  /// collecting standard output. At the limit the program and everything it
  /// started are killed and the error says so.
  virtual SaidaPrograma rodar(std::chrono::milliseconds limite, const std::string& programa,
                              const std::vector<std::string>& argumentos) = 0;

  /// Starts `programa` with `argumentos` and does not wait; start error, if any.
  virtual Falha iniciar(const std::string& programa, const std::vector<std::string>& argumentos) = 0;
  /// The same with `pasta` as the working folder (empty: ours).
  virtual Falha iniciarEm(const std::string& pasta, const std::string& programa,
                          const std::vector<std::string>& argumentos) {
    (void)pasta;
    return iniciar(programa, argumentos);
  }
};

/// The real process runner of the machine the build runs on (on the host
/// build, Linux processes; on Windows, CreateProcess). Tests use it to prove
/// `rodar` with real programs; the simulated computer uses it to relaunch.
std::shared_ptr<Programas> programasReais();
