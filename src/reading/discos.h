// Disks and volumes: the physical disks with their bus and SSD/HDD type, and
// the volumes with the disk each lives on and which one holds Windows.
//
// The drive's own answers (bus type, seek penalty) come first; the WMI texts
// and the model name are only fallbacks. Every reply of a drive is outside
// input and is read with bounds checks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/plataforma.h"
#include "record/ficha.h"

/// Step "Discos e partições": the physical disks (sorted by number) and the
/// drive letters of fixed and removable drives. Warns "Não li os discos: %v"
/// or "Não li as partições: %v" and goes on with the rows delivered.
void lerDiscos(Ficha& f, const Plataforma& p);

/// The bus name the drive's device descriptor reports; nothing when the disk
/// cannot be opened, the query fails, the reply is short or the code is not
/// in the bus table.
std::optional<std::string> barramentoDoDisco(const Plataforma& p, int64_t numero);

/// Whether the drive is an SSD by its seek-penalty property (no penalty: an
/// SSD); nothing on any failure.
std::optional<bool> discoSemCabecote(const Plataforma& p, int64_t numero);

/// The Windows folder: the system's, when it has more than one character;
/// else SystemRoot, when it has two or more; else "C:\Windows".
std::string windowsDir(const Plataforma& p);

// The pure pieces, for the tests.

/// Name of a storage bus type code; nothing for a code outside the table.
std::optional<std::string> nomeDoBarramento(uint64_t codigo);
/// The bus name from a device-descriptor reply (at least 32 bytes).
std::optional<std::string> barramentoDaResposta(std::span<const uint8_t> resposta);
/// The SSD answer from a seek-penalty reply (at least 9 bytes).
std::optional<bool> semCabecoteDaResposta(std::span<const uint8_t> resposta);

/// The disk number of a partition reference ("... Disk #1, Partition #0 ...").
std::optional<int64_t> discoDaParticao(std::string_view antecedente);
/// The drive letter of a logical-disk reference ("... DeviceID=\"C:\"").
std::optional<std::string> letraDaParticao(std::string_view dependente);
/// The drive letter of a Windows folder, upper case: "C:" for "c:\windows".
std::string letraDoWindows(std::string_view pasta);

/// A WMI DeviceId that is a plain decimal disk number.
std::optional<int64_t> numeroDoDisco(std::string_view deviceId);
/// The disk of `f` with that number, or nullptr.
Disco* discoDeIndice(Ficha& f, int64_t indice);
