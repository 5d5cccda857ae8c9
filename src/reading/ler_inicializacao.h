// The programs that start with Windows, as WMI lists them, without the ones
// switched off in the Task Manager, with readable names and the registry
// entries whose program file is gone marked as broken.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/plataforma.h"
#include "record/ficha.h"

/// The reading step: fills `Inicializacao`, sorted by name. On a failed
/// query the warning "Não li os programas que abrem com o Windows: %v".
void lerInicializacao(Ficha& f, const Plataforma& p);

/// The entry is switched off in the Task Manager: its StartupApproved value
/// (under the own name, else the own name + ".lnk") has an odd first byte.
/// Anything that cannot be read counts as not switched off.
bool desligadoNoGerenciador(const Plataforma& p, std::string_view local, std::string_view nome);

/// The name shown for an entry.
std::string nomeAmigavel(std::string_view nome, std::string_view comando);

/// The program file a command runs, and whether it could be worked out on a
/// drive that exists (environment variables expanded, except under HKU
/// locations; rundll32 gives the DLL it loads).
std::pair<std::string, bool> arquivoDoComando(const Plataforma& p, std::string_view comando, std::string_view local);

/// (broken, missing path): a registry entry whose program file is surely
/// missing. Startup-folder entries are never broken.
std::pair<bool, std::string> entradaQuebrada(const Plataforma& p, std::string_view comando, std::string_view local);

/// The user's SID in an HKU location ("HKU\S-1-5-21-...\..."); nothing without one.
std::optional<std::string> sidDoLocal(std::string_view local);

/// The StartupApproved key (full name) for a location, as the Task Manager
/// keeps it; nothing for a location it does not cover (or HKU without a SID).
std::optional<std::string> chaveAprovacao(std::string_view local);

/// Windows-style expansion: every %NAME% the environment knows is replaced,
/// the others stay as written.
std::string expandirVariaveis(const Plataforma& p, std::string_view s);
