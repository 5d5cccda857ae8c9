// Disk health: the ATA SMART failure prediction and attribute table that
// Windows keeps, the NVMe health log read from the drive, then the storage
// reliability counters (confiabilidade.h). The attribute table and the NVMe
// log write what they carry; the counters only fill what is still missing.
//
// The byte tables are outside input: every reader takes a span and never
// reads past it.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "base/erro.h"
#include "platform/plataforma.h"
#include "record/ficha.h"

/// One entry of the ATA SMART attribute table.
struct AtributoSMART {
  uint8_t ID = 0;
  uint8_t Atual = 0;  // normalised current value
  uint8_t Pior = 0;   // worst value
  int64_t Cru = 0;    // the 48-bit raw value
};

using AtributosSMART = std::map<uint8_t, AtributoSMART>;

/// Step "Saúde dos discos (SMART)": failure prediction, attributes, the NVMe
/// log of NVMe disks, the pass-through reading of the disks Windows gave no
/// table for (smart_passagem.h) and the reliability counters, into each
/// disk's `Saude`.
/// Needs the disk list of lerDiscos. Failed queries are silent.
void lerSMART(Ficha& f, const Plataforma& p);

/// The attribute table of SMART READ DATA (VendorSpecific): two bytes of
/// revision, then up to 30 entries of 12 bytes, read while a whole entry
/// fits. Empty entries (identifier 0) are skipped; a later entry with the
/// same identifier replaces an earlier one.
AtributosSMART lerAtributosSMART(std::span<const uint8_t> dados);

/// Applies the attributes to the health record: adds the source "SMART",
/// then reallocated, pending and uncorrectable sectors, hours, temperature,
/// and on an SSD wear, spare and terabytes written. Nothing for an empty map.
/// The few drive families whose wear or writes sit elsewhere are known by
/// their model; every other drive follows the general rules.
/// `fonte` names where the table came from when it did not come from WMI.
void aplicarAtributos(SaudeDisco& s, const AtributosSMART& a, bool ssd, std::string_view modelo, double tamanhoGB,
                      std::string_view fonte = "SMART");

/// Terabytes written by a SATA SSD from attribute 246 or 241, whose unit
/// depends on the maker, or from the counter of a known drive family; -1
/// when none says.
double tbGravadosSATA(const AtributosSMART& a, std::string_view modelo, double tamanhoGB);

/// The NVMe SMART / health log page read from disk `numero` through the
/// protocol-specific property query.
Resultado<std::vector<uint8_t>> smartNVMe(const Plataforma& p, int64_t numero);

/// The log page inside a protocol-data reply: "resposta curta do NVMe" below
/// 48 bytes; "resposta inválida do NVMe" when the length it reports is below
/// 200 or the page it points to does not lie inside the reply.
Resultado<std::vector<uint8_t>> paginaDoNVMe(std::span<const uint8_t> resposta);

/// Applies an NVMe health log page: adds the source "NVMe", then critical
/// warning, temperature, spare, wear, terabytes written, hours and media
/// errors. Nothing for fewer than 176 bytes.
void aplicarNVMe(SaudeDisco& s, std::span<const uint8_t> pagina, std::string_view fonte = "NVMe");
