// The 60-day history: on which days the computer was on, its blue screens
// and forced shutdowns, read from the System event log; and the calendar
// fragment that the report and the final screen show.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "base/tempo.h"
#include "platform/plataforma.h"
#include "record/ficha.h"

/// The filter of the history query, with the 60-day window.
std::string filtroHistorico();

/// A time zone: its offset from UTC (minutes east) at each instant, so a
/// zone with daylight saving changes its offset along the 60 days.
struct FusoHorario {
  std::function<int(std::chrono::sys_seconds)> deslocamento;

  static FusoHorario local();              // the computer's own zone
  static FusoHorario fixo(int minutos);    // one offset all year
  int em(std::chrono::sys_seconds utc) const { return deslocamento ? deslocamento(utc) : 0; }
};

/// The history step: runs the history query (oldest first) and interprets it.
void lerHistorico(Ficha& f, const Plataforma& p);

/// The history of one query output: 60 days ending on the date of `agora` in
/// the zone. Events outside the days, or with an unreadable time, are skipped.
Historico interpretarHistorico(std::string_view saida, const Tempo& agora, const FusoHorario& fuso);

/// The calendar fragment: chips, the grid of the days, the legend and the
/// incident list. Empty when the history is missing, not read or has no days.
/// Today is the date of `agora` in its own offset.
std::string calendarioHTML(const Historico* h, const Tempo& agora);
