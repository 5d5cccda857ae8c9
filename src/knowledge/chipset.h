// The built-in chipset table: for each Intel and AMD desktop chipset the
// socket, memory, M.2 likelihood, the best processor worth fitting and
// whether the platform runs Windows 11.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "record/resultados_conhecimento.h"

/// One row per code of `codigos` (codes separated by white space), each with
/// the other values given.
std::vector<InfoChipset> ch(std::string_view codigos, std::string_view marca, std::string_view soquete,
                            std::string_view memoria, int64_t maxGB, std::string_view m2, std::string_view cpuMax,
                            std::string_view obs, bool win11);

/// The table, by code in upper case. Built once, on first use.
const std::map<std::string, InfoChipset>& tabelaChipsets();

/// The M.2 phrase of a row's `M2` code; empty for a code without one.
std::string fraseM2(std::string_view m2);

/// One line about the row: code, socket, memory, M.2, best processor,
/// joined by " · ".
std::string descChipset(const InfoChipset& c);
