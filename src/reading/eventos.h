// The System event log, read by running wevtutil with XPath filters: the
// counts of hardware, power, blue-screen and disk events, and the reader of
// the tool's XML output that the 60-day history also uses.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/erro.h"
#include "base/tempo.h"
#include "platform/plataforma.h"
#include "record/ficha.h"

// Time windows of the filters, in milliseconds.
inline constexpr int64_t janela30Dias = 2592000000;
inline constexpr int64_t janela60Dias = 5184000000;
inline constexpr int64_t janela90Dias = 7776000000;

// The counting filters, each completed by filtroComJanela.
inline constexpr const char* filtroHardwareGraves =
    "*[System[Provider[@Name='Microsoft-Windows-WHEA-Logger'] and (Level=1 or Level=2) and ";
inline constexpr const char* filtroHardwareCorrig =
    "*[System[Provider[@Name='Microsoft-Windows-WHEA-Logger'] and Level=3 and ";
inline constexpr const char* filtroDesligamentos =
    "*[System[Provider[@Name='Microsoft-Windows-Kernel-Power'] and EventID=41 and ";
// Both events a blue screen may leave: the report written after the restart
// and the restart that carries the stop code.
inline constexpr const char* filtroTelasAzuis =
    "*[System[((Provider[@Name='BugCheck' or @Name='Microsoft-Windows-WER-SystemErrorReporting'] and EventID=1001) or "
    "(Provider[@Name='Microsoft-Windows-Kernel-Power'] and EventID=41)) and ";
inline constexpr const char* filtroErrosDisco =
    "*[System[Provider[@Name='disk' or @Name='Ntfs' or @Name='storahci' or @Name='stornvme' or @Name='iaStorA' or "
    "@Name='iaStorAC' or @Name='iaStorAVC'] and (EventID=7 or EventID=11 or EventID=51 or EventID=55 or "
    "EventID=129 or EventID=153) and ";

/// The filter text followed by the time condition for the window and "]]".
std::string filtroComJanela(std::string_view filtro, int64_t janelaMs);

/// One event of the tool's XML output.
struct eventoXML {
  std::string Provedor;   // Name attribute of System/Provider
  std::string ID;         // text of System/EventID
  std::string Hora;       // SystemTime attribute of System/TimeCreated
  std::vector<std::pair<std::string, std::string>> Dados;  // EventData/Data: Name and text

  /// The value of the data with this name, trimmed; empty when there is none.
  std::string dado(std::string_view nome) const;
  /// The first data value, trimmed; empty when there is none.
  std::string primeiroDado() const;
};

/// The tool's output as UTF-8 text: a UTF-16 output (with or without its
/// byte-order mark) is converted, a UTF-8 mark dropped.
std::string saidaDoWevtutil(std::string saida);

/// The events of the output in order. The output is a run of Event elements
/// without a root; reading stops at the first event that is not well formed
/// (cut short or damaged), keeping those before it.
std::vector<eventoXML> lerEventosXML(std::string_view saida);

/// The report of a blue screen: event 1001 of BugCheck or of
/// WER-SystemErrorReporting.
bool ehRelatorioDeTelaAzul(const eventoXML& e);
/// The stop code of a Kernel-Power 41 that restarted after a blue screen;
/// nothing for any other event, or for a 41 without a code (a forced shutdown).
std::optional<uint64_t> codigoDeReinicioAzul(const eventoXML& e);
/// The blue screens of one day: one crash usually logs both the report and
/// the restart, so the two counts are paired, not added.
inline int64_t telasAzuisDoDia(int64_t relatorios, int64_t reinicios) {
  return relatorios > reinicios ? relatorios : reinicios;
}

struct ContagemEventos {
  int64_t quantidade = 0;
  std::string ultima;        // the newest event's time, 19 characters; empty when none
  std::optional<Erro> erro;  // only when the tool failed and printed nothing
};

/// Runs a count query (newest first, at most 500 events).
ContagemEventos contarEventos(const Plataforma& p, std::string_view filtro);
/// The count of one output, as contarEventos reads it.
ContagemEventos contarNaSaida(std::string_view saida);

struct ErrosSeparados {
  std::map<int64_t, int64_t> porDisco;  // disk number -> errors naming it
  int64_t soltos = 0;                    // controller or Windows-drive errors without a disk number
};

/// Splits the disk-error output by the Harddisk number each event names.
/// `letra` is the Windows drive ("C:"), in upper case; empty: no drive check.
ErrosSeparados separarErrosDisco(std::string_view saida, std::string_view letra);

struct ContagemTelasAzuis {
  int64_t quantidade = 0;
  std::optional<Tempo> ultima;  // the newest of its events
};

/// The blue screens of a blue-screen query output, paired day by day (in
/// `deslocamentoMin`, minutes east of UTC at each instant) as the history
/// pairs them. Events without a readable time make a day of their own.
ContagemTelasAzuis contarTelasAzuis(std::string_view saida,
                                    const std::function<int(std::chrono::sys_seconds)>& deslocamentoMin);

/// The counting step: hardware, unexpected shutdowns, blue screens and the
/// disk errors of each internal disk.
void lerEventos(Ficha& f, const Plataforma& p);
