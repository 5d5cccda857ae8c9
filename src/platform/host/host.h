// The host build's own facilities: its real terminal and fatal signals.
#pragma once

#include <memory>

#include "platform/console.h"
#include "platform/falhas.h"

/// The terminal of the process: standard output is a console when it is a
/// terminal; input is never one (reads go through lerBytes). Colours and
/// title are ANSI sequences, written only to a terminal.
std::shared_ptr<Console> consoleDoHost();
/// Stack traces with backtrace(); SIGSEGV, SIGBUS, SIGFPE and SIGILL reach the handler.
std::shared_ptr<Falhas> falhasDoHost();
