// What the program knows about chipsets and models: a row of the chipset table
// and an entry of the model base, as the computer record refers to them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/tempo.h"

// One row of the chipset table.
struct InfoChipset {
  std::string Nome;     // chipset code in upper case; the table's key
  std::string Marca;    // "intel" or "amd"
  std::string Soquete;
  std::string Memoria;  // memory generation(s) the platform takes
  int64_t MaxGB = 0;
  std::string M2;       // "nao", "asvezes", "quase" or "sempre"
  std::string CPUMax;
  std::string Obs;      // caveat for a processor upgrade; empty when none
  bool Win11 = false;
};

// One model-base entry. Its JSON keys are its own lower-case names (see
// ficha_json.h); the optional ones are left out when empty, zero or absent.
struct ModeloBase {
  std::string Nome;
  std::string M2;                 // "nvme", "sata", "nao", or empty when unknown
  // -1 unknown, 0 none. Starts at -1 so that an entry which never said
  // anything about soldered memory is not taken for "none".
  int64_t SoldadaGB = -1;
  int64_t MaxGB = 0;              // 0 when unknown
  std::string Obs;
  Tempo Atualizado;               // when the entry was made; set by whoever creates it
  std::string Origem;             // "ia", "manual", "tecnicos", or empty for the shop's own answers
  std::string Confianca;          // "alta", "media" or "baixa"
  std::string MemoriaTipo;
  std::optional<int64_t> Slots;
  int64_t MaxMHz = 0;
  std::vector<std::string> M2Detalhe;
  std::optional<bool> Sata25;
  std::string Soquete;
  std::string CPUMax;
  std::vector<std::string> Dicas;
  std::string Fonte;              // address of the source page

  // The entry tells something worth using.
  bool util() const { return !M2.empty() || SoldadaGB >= 0 || MaxGB > 0 || !CPUMax.empty() || !Dicas.empty(); }
};

// A whole base: {"modelos": {key: entry}}.
struct BaseModelos {
  std::map<std::string, ModeloBase> Modelos;
};
