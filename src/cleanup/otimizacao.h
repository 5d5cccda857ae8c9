// Startup programs, TRIM and the power plan, each changed only with the
// technician's consent. Programs are switched off the way the Task Manager
// does it (reversible there); broken registry entries are deleted with an
// undo file. Simulating, nothing is written.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/erro.h"
#include "platform/plataforma.h"
#include "record/ficha.h"

inline constexpr const char* planoEconomia = "a1841308-3541-4fab-bc81-f71556f20b4a";
inline constexpr const char* planoEquilibrado = "381b4222-f694-41f0-9685-ff5bb260df2e";
inline constexpr const char* cabecalhoReg = "Windows Registry Editor Version 5.00\r\n\r\n";

inline constexpr const char* arquivoRestaurar = "restaurar-inicializacao.reg";

/// The folder the undo file goes to (the service-call folder), asked only
/// when a broken entry is about to be deleted; empty when there is none.
using PastaDoDesfazer = std::function<std::string()>;

/// The three offers; nothing when nothing changed (nor would have, simulating).
/// Broken entries are deleted only after their undo file is written and read
/// back in `pasta`'s folder; simulating, the file is written all the same.
std::shared_ptr<ResultadoOtimizacao> otimizar(const Plataforma& p, Ficha& f, bool simular,
                                              const PastaDoDesfazer& pasta = {});

/// A startup program nobody needs at boot (games, chat, updaters...).
bool dispensavel(std::string_view texto, std::string_view comando);

/// Writes the Task Manager's "disabled" value (3 and the current FILETIME)
/// for the entry in its StartupApproved key.
Falha desligarNaInicializacao(const Plataforma& p, const ProgInicio& e);

/// The StartupApproved value name of a startup-folder shortcut.
std::string arquivoDoAtalho(std::string_view nome, std::string_view nomeOriginal, std::string_view comando);

/// Deletes a broken registry entry (simulating: only reads it and checks the
/// access the deletion needs) and its approval value; returns the undo text for it.
Resultado<std::string> removerEntradaMorta(const Plataforma& p, bool simular, const ProgInicio& e);
/// The first half of that: the undo text of a broken entry whose value can
/// be deleted; nothing is changed.
Resultado<std::string> desfazerEntradaMorta(const Plataforma& p, const ProgInicio& e);
/// The second half: deletes the value and, ignoring errors, its approval value.
Falha apagarEntradaMorta(const Plataforma& p, const ProgInicio& e);

struct ChaveDoLocal {
  std::string raiz;          // "HKEY_USERS", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"
  std::string subchave;
  std::string nomeCompleto;  // raiz + "\" + subchave
};
/// The registry key of a location; nothing for other roots.
std::optional<ChaveDoLocal> chaveDoLocal(std::string_view local);

/// For a .reg text: backslashes doubled, then quotes escaped.
std::string escaparReg(std::string_view s);

/// Writes the undo file: UTF-16 little-endian with its byte-order mark.
Falha gravarReg(const std::string& caminho, std::string_view texto);
/// Writes the undo file in the folder under a name no file has yet
/// ("restaurar-inicializacao.reg", then "restaurar-inicializacao-2.reg"...)
/// and reads it back; the file name, or why it could not be written.
Resultado<std::string> gravarRegNovo(const std::string& pasta, std::string_view texto);

/// The active power plan (identifier in lower case, name); both empty when
/// powercfg fails or says something else.
std::pair<std::string, std::string> planoAtivo(const Plataforma& p);

/// The 12-byte "disabled" value for a moment: 3, then the FILETIME, little-endian.
std::vector<uint8_t> valorDesligado(std::chrono::system_clock::time_point quando);
