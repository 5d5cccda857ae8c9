// A folder of a test's own under the system's temporary folder: a fresh
// random name each time, removed with everything in it when the object goes.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "base/arquivos.h"

class PastaTemporaria {
 public:
  // The name is `inicio`, a random part, then `fim` (UTF-8 both).
  explicit PastaTemporaria(const std::string& inicio = "zr-teste-", const std::string& fim = "") {
    std::random_device rd;
    caminho_ = fs::temp_directory_path() / ::caminho(inicio + std::to_string(rd()) + std::to_string(rd()) + fim);
    fs::create_directories(caminho_);
  }
  ~PastaTemporaria() {
    std::error_code ec;
    fs::remove_all(caminho_, ec);
  }
  PastaTemporaria(const PastaTemporaria&) = delete;
  PastaTemporaria& operator=(const PastaTemporaria&) = delete;

  const fs::path& caminho() const { return caminho_; }
  operator const fs::path&() const { return caminho_; }
  fs::path operator/(const fs::path& p) const { return caminho_ / p; }
  std::string texto() const { return textoDoCaminho(caminho_); }

 private:
  fs::path caminho_;
};
