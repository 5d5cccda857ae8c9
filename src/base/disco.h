// What only the operating system can promise about files: that the bytes
// reached the disk, and that a name is taken by one program only. One
// implementation per target (host/, windows/), chosen by the build.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/erro.h"

/// Creates the file `p`, which must not exist yet, writes `conteudo` and
/// waits until the data is on the disk (not only in the system's cache).
/// Fails, leaving nothing behind, when `p` exists or anything goes wrong.
/// `privado`: the file is readable by its owner only from the start, where
/// the file system keeps such permissions (not on Windows' FAT sticks).
Falha gravarArquivoNoDisco(const std::filesystem::path& p, std::string_view conteudo, bool privado = false);

/// Makes the folder's own entries (a rename just done in it) reach the disk
/// where the system allows it; elsewhere it does nothing.
void gravarPastaNoDisco(const std::filesystem::path& pasta);

/// Creates an empty `p` only when nothing is there: of two programs trying
/// at once, exactly one gets true.
bool criarSeAusente(const std::filesystem::path& p);
