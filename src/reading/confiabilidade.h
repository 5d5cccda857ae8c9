// The storage reliability counters that Windows 8 and later keep for each
// physical disk: the last health source, which only fills what the drive's
// own tables left missing (and raises the count of uncorrectable errors).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/plataforma.h"
#include "record/ficha.h"
#include "reading/wmi_consulta.h"

/// One MSFT_StorageReliabilityCounter row.
struct ContadoresConfiabilidade {
  uint8_t Temperature = 0;
  uint8_t Wear = 0;
  uint32_t PowerOnHours = 0;
  uint64_t ReadErrorsUncorrected = 0;
  uint64_t WriteErrorsUncorrected = 0;
  static CamposWMI<ContadoresConfiabilidade> camposWMI() {
    using L = ContadoresConfiabilidade;
    return {CAMPO_WMI(L, Temperature), CAMPO_WMI(L, Wear), CAMPO_WMI(L, PowerOnHours),
            CAMPO_WMI(L, ReadErrorsUncorrected), CAMPO_WMI(L, WriteErrorsUncorrected)};
  }
};

/// The counters of every disk that MSFT_PhysicalDisk lists under its number.
/// Failed queries are silent.
void lerConfiabilidade(Ficha& f, const Plataforma& p);

/// The ASSOCIATORS query for a disk's counters. The ObjectId comes from WMI
/// and is quoted inside the query: backslashes doubled, quotes escaped.
std::string consultaConfiabilidade(std::string_view objectId);

/// Adds the source "Windows" and fills temperature, wear (SSD only) and hours
/// where still -1; the uncorrected read and write errors raise `Incorrigiveis`.
void aplicarConfiabilidade(SaudeDisco& s, bool ssd, const ContadoresConfiabilidade& c);
