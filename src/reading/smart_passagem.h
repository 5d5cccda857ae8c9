// Disk health through pass-through commands, for the disks whose health
// Windows does not give: SATA disks behind a USB bridge (ATA PASS-THROUGH of
// the SCSI/ATA Translation, 16- and 12-byte forms), NVMe disks behind the
// bridge chips whose vendor commands carry an NVMe Get Log Page, and
// internal SATA disks whose driver gives no SMART data (ATA pass-through).
//
// Only IDENTIFY DEVICE, SMART READ DATA and Get Log Page (SMART / health
// information) are ever built. A vendor command goes only to a bridge whose
// USB identity is in the table of this file. Every reply is outside input:
// the readers take spans, check what the reply claims and drop it on any
// doubt, so the disk keeps what the other sources gave.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/erro.h"
#include "platform/armazenamento.h"
#include "platform/plataforma.h"
#include "record/ficha.h"

namespace passagem {

enum class ComandoATA { identificar, lerSMART };
enum class FormaSAT { de16, de12 };

/// The CDB of ATA PASS-THROUGH (16 bytes, opcode 85h, or 12 bytes, opcode
/// A1h) for one PIO data-in command of one 512-byte block.
std::vector<uint8_t> cdbSAT(ComandoATA c, FormaSAT forma);

/// The same command as the task file of the ATA pass-through control code.
std::array<uint8_t, 8> registrosATA(ComandoATA c);

/// Whether the request is one this program sends: an ATA PASS-THROUGH of
/// IDENTIFY DEVICE or SMART READ DATA with a data-in transfer, or one of the
/// bridges' commands of a Get Log Page of the health page (JMicron's one
/// data-out phase hands the bridge that command block and nothing else).
/// The last guard before a command leaves.
bool pedidoPermitido(const PedidoSCSI& p);

/// The data of a SCSI reply, cut to `tamanho` bytes, when the device says
/// the command went well: SCSI status GOOD (or CHECK CONDITION carrying only
/// the "ATA pass-through information available" note), no error in the
/// sense data, no ATA error, device fault or busy bit in an ATA status the
/// sense data carries, and at least `tamanho` bytes.
Resultado<std::vector<uint8_t>> dadosDaRespostaSCSI(const RespostaSCSI& r, std::size_t tamanho);

/// The data of an ATA pass-through reply, when the status register after
/// the command has no error, device fault or busy bit and 512 bytes came.
Resultado<std::vector<uint8_t>> dadosDaRespostaATA(const RespostaATA& r);

/// What IDENTIFY DEVICE says that the health reading uses.
struct Identificacao {
  std::string Modelo, Serie;
  bool SMARTSuportado = false;
  bool SMARTLigado = false;
  std::optional<bool> SSD;   // from the nominal rotation rate, when the disk gives it
};

/// Reads the 512 bytes of IDENTIFY DEVICE: refused when short, all zeros or
/// all ones, when word 0 says it is no ATA device, or when word 255 carries
/// the checksum signature (A5h) and the bytes do not sum to 0.
Resultado<Identificacao> lerIdentificacao(std::span<const uint8_t> b);

/// The 512-byte table of SMART READ DATA, or the NVMe SMART / health page:
/// refused when short, all zeros or all ones.
Resultado<std::vector<uint8_t>> lerBloco512(std::span<const uint8_t> b, std::string_view nome);

/// USB vendor and product numbers.
struct IdentidadeUSB {
  uint16_t vid = 0, pid = 0;
};

/// The numbers in a device ID such as "USB\VID_152D&PID_0583\..." (any case).
std::optional<IdentidadeUSB> identidadeUSB(std::string_view caminho);

enum class FamiliaPonte { desconhecida, jmicron, asmedia, realtek };

/// The NVMe bridge family of a USB identity from the table; unknown for
/// every device the table does not name.
FamiliaPonte familiaDaPonte(IdentidadeUSB id);

/// The commands that read the NVMe SMART / health page through a bridge of
/// `familia`, in order; `pagina` is the one whose reply is the page, and
/// `conclusao` the one whose reply is the NVMe completion (JMicron only).
/// No command for an unknown family.
struct ConversaPonte {
  std::vector<PedidoSCSI> pedidos;
  std::size_t pagina = 0;
  std::optional<std::size_t> conclusao;
};
ConversaPonte conversaNVMe(FamiliaPonte familia, uint32_t limiteSegundos);

/// Whether an NVMe completion entry (16 bytes) reports success.
bool conclusaoNVMeBoa(std::span<const uint8_t> b);

/// The health of the disks Windows gave none for, into each disk's `Saude`:
/// USB disks through their bridge (sources "NVMe (USB)" or "SMART (USB)"),
/// internal SATA disks not in `comTabelaWMI` through the ATA pass-through
/// ("SMART (ATA)"). A command that does not answer within `limite` is
/// abandoned (its task keeps what it uses) and its disk is not asked again.
void lerSaudePassagem(Ficha& f, const Plataforma& p, const std::set<int64_t>& comTabelaWMI,
                      std::chrono::milliseconds limite);

}  // namespace passagem
