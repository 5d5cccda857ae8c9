// Files and folders with UTF-8 names on every target, and the atomic
// replacement that keeps a pulled stick from leaving half-written files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/erro.h"

namespace fs = std::filesystem;

fs::path caminho(std::string_view utf8);
std::string textoDoCaminho(const fs::path& p);
// Joins UTF-8 path parts with the platform separator.
std::string juntarCaminho(std::string_view a, std::string_view b);

Resultado<std::string> lerArquivo(const fs::path& p, std::size_t maximo = 64u << 20);
// Writes a temporary file in the same folder, then renames it over `p`.
Falha gravarAtomico(const fs::path& p, std::string_view conteudo);
// Appends; creates the file when missing.
Falha acrescentar(const fs::path& p, std::string_view conteudo);
