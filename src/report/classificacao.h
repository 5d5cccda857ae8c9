// Processor and disk classification: the processor judged by its name, the
// system disk by its kind and measured speed, every disk's health by its
// SMART data, Windows' own status, the speed test and the surface scan.
// Pure functions of the record; the evaluation, the upgrade suggestions and
// the report share them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "record/ficha.h"

struct ClassificacaoCPU {
  std::string Marca;    // "intel", "amd", "arm"; empty when unknown
  std::string Familia;  // "ultra7", "i5", "core5", "ryzen5", "n", "antigo", "fx", "basico", "xeon", "arm" or empty
  int64_t Geracao = 0;  // 0 when the name gives none
  std::string Sufixo;   // letters after the model number, upper case
  int64_t Win11 = -1;   // 1 supported, 0 not, -1 unknown
  double Nota = 1;      // 1 to 10
};

/// Classifies a processor from its cleaned name and its thread count.
ClassificacaoCPU avaliarCPU(std::string_view nome, int64_t threads);

/// "amd" for AMD names (given in lower case), "intel" for anything else.
std::string marcaDe(std::string_view minusculo);

/// Score of a processor the name says nothing about: by its thread count.
double notaThreads(int64_t threads);

/// "SSD NVMe", "SSD", "HD", "Disco"; "?" for no disk.
std::string tipoDisco(const Disco* d);

/// The disk kind is one of the two SSD kinds.
bool ehSSD(const Disco& d);

/// Score of the system disk; 5 without one.
double notaDisco(const Disco* d);

struct SaudeAvaliada {
  std::string Status;                // "ok", "atencao", "ruim" or "info"
  std::vector<std::string> Motivos;  // grave ones first, then those to watch
};

/// Health of one disk from everything the run learnt about it.
SaudeAvaliada saudeDisco(const Disco& d);

/// Size text: "931 GB" below 950 GB, "1,9 TB" from there on.
std::string tamanhoGB(double gb);

/// Rounds halves away from zero. A decimal half that binary floating point
/// stores a hair below (7.25 as 7.2499999...) still counts as a half.
double arredondar(double x);
