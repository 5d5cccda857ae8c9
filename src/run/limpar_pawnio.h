// The mode that only removes PawnIO from this computer (driver, service and
// program) and ends: what was removed is shown and kept in
// limpeza-pawnio.txt beside the program.
#pragma once

#include <string>
#include <vector>

#include "base/tempo.h"
#include "platform/plataforma.h"

inline constexpr const char* arquivoLimpezaPawnIO = "limpeza-pawnio.txt";

/// "Removido: a, b" or "Nada do PawnIO encontrado." when nothing was.
std::string textoDaLimpezaPawnIO(const std::vector<std::string>& removido);
/// The log line: "dd/mm/aaaa hh:mm " + text + CR LF.
std::string linhaDaLimpezaPawnIO(const Tempo& quando, const std::string& texto);

/// Removes PawnIO, prints what was removed, writes the log line into
/// `pastaPrograma` (replacing the file) and waits for Enter.
void limparPawnIO(const Plataforma& p, const std::string& pastaPrograma);
