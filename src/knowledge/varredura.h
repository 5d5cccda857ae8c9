// How the report words a disk's surface scan.
#pragma once

#include <string>
#include <vector>

#include "record/resultados.h"

struct MotivosVarredura {
  std::vector<std::string> Problemas;  // a defect
  std::vector<std::string> Avisos;     // worth watching
};

/// "disco inteiro lido", or the share of the disk the scan read.
std::string textoLido(const VarreduraDisco& v);

/// The scan's findings; nothing for a scan that did not run or could not run.
MotivosVarredura motivosVarredura(const VarreduraDisco* v);
