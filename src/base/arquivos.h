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
// Writes a temporary file in the same folder, waits until its data is on the
// disk, then renames it over `p` (and flushes the folder where the system
// allows it): a power cut leaves the old file or the new one, never an empty one.
// `privado`: a secret, readable by its owner only from its first byte on
// (where the file system keeps permissions).
Falha gravarAtomico(const fs::path& p, std::string_view conteudo, bool privado = false);
// Appends; creates the file when missing.
Falha acrescentar(const fs::path& p, std::string_view conteudo);
// Before a file is written over: when `p` holds something that `legivel`
// rejects (or more than `maximo` bytes), it is renamed to `p` + ".danificado"
// (replacing an older one), so what was in it can still be taken by hand.
// True when it was put aside. An absent or empty file is left alone.
bool guardarDanificado(const fs::path& p, bool (*legivel)(std::string_view), std::size_t maximo = 1u << 20);
