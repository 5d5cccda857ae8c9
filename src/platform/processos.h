// The running processes, from a process snapshot.
#pragma once

#include <optional>
#include <string>
#include <vector>

class Processos {
 public:
  virtual ~Processos() = default;

  /// The program file names of every running process (as the system gives
  /// them, e.g. "chrome.exe"); nothing when the snapshot fails.
  virtual std::optional<std::vector<std::string>> nomes() = 0;
};
