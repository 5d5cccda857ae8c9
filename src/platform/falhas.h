// Fatal failures the language cannot catch (an unhandled structured
// exception on Windows, a fatal signal on the host), and stack traces.
#pragma once

#include <functional>
#include <string>

class Falhas {
 public:
  virtual ~Falhas() = default;
  /// The stack trace of the calling thread, one frame per line.
  virtual std::string pilha() = 0;
  /// Calls `tratar(descricao, pilha)` on a fatal failure of any thread; the
  /// handler does not return (it ends the process).
  virtual void armar(std::function<void(const std::string& descricao, const std::string& pilha)> tratar) = 0;
};
