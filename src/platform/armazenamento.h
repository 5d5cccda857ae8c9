// Storage devices: the physical drives (\\.\PhysicalDriveN) as Windows'
// storage device controls see them.
//
// The readings build their property queries with the helpers below, in the
// byte layout of the Windows structures of the same names (the Windows back
// end checks every offset against the system headers at compile time), send
// them through `consultaPropriedade`, and read the replies, which are
// outside input, with the bounded little-endian reads. The simulated
// computer decodes the same bytes to answer, so a wrong query fails there too.
//
// The disk speed test's write-through, delete-on-close file (arquivo_teste.h)
// and the free-space query belong to this facility too, and so do the raw
// unbuffered reads of the surface scan.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/erro.h"
#include "platform/arquivo_teste.h"

namespace armazenamento {

/// IOCTL_STORAGE_QUERY_PROPERTY.
inline constexpr uint32_t controleConsultaPropriedade = 0x2D1400;

// STORAGE_PROPERTY_ID values.
inline constexpr uint32_t propriedadeDispositivo = 0;      // StorageDeviceProperty
inline constexpr uint32_t propriedadePenalidadeBusca = 7;  // StorageDeviceSeekPenaltyProperty
inline constexpr uint32_t propriedadeProtocolo = 50;       // StorageDeviceProtocolSpecificProperty
// STORAGE_QUERY_TYPE: PropertyStandardQuery.
inline constexpr uint32_t consultaPadrao = 0;

// STORAGE_PROPERTY_QUERY: PropertyId, QueryType, AdditionalParameters[1],
// padded to 12 bytes.
inline constexpr std::size_t consultaPropriedadeEm = 0;
inline constexpr std::size_t consultaTipoEm = 4;
inline constexpr std::size_t consultaParametrosEm = 8;
inline constexpr std::size_t tamanhoConsulta = 12;

// STORAGE_PROTOCOL_SPECIFIC_DATA (ten 32-bit fields; those after the length
// stay zero in a query).
inline constexpr std::size_t protocoloTipoEm = 0;           // ProtocolType
inline constexpr std::size_t protocoloTipoDadoEm = 4;       // DataType
inline constexpr std::size_t protocoloPedidoEm = 8;         // ProtocolDataRequestValue
inline constexpr std::size_t protocoloSubPedidoEm = 12;     // ProtocolDataRequestSubValue
inline constexpr std::size_t protocoloDeslocamentoEm = 16;  // ProtocolDataOffset
inline constexpr std::size_t protocoloComprimentoEm = 20;   // ProtocolDataLength
inline constexpr std::size_t tamanhoDadosProtocolo = 40;
inline constexpr uint32_t protocoloNVMe = 3;    // ProtocolTypeNvme
inline constexpr uint32_t dadoPaginaDeLog = 2;  // NVMeDataTypeLogPage

// Replies. STORAGE_DEVICE_DESCRIPTOR: BusType at 28. DEVICE_SEEK_PENALTY_DESCRIPTOR:
// IncursSeekPenalty at 8. STORAGE_PROTOCOL_DATA_DESCRIPTOR: Version, Size,
// then a STORAGE_PROTOCOL_SPECIFIC_DATA at 8.
inline constexpr std::size_t descritorBarramentoEm = 28;
inline constexpr std::size_t descritorPenalidadeEm = 8;
inline constexpr std::size_t descritorProtocoloEm = 8;

/// NVMe SMART / Health Information log page, and the size asked for.
inline constexpr uint32_t logSaudeNVMe = 2;
inline constexpr uint32_t tamanhoLogNVMe = 512;

/// A standard query for `propriedade`: the 12 bytes of a STORAGE_PROPERTY_QUERY.
std::vector<uint8_t> consultaPadraoDe(uint32_t propriedade);

/// The protocol-specific query for NVMe log page `log` of `tamanho` bytes: a
/// STORAGE_PROPERTY_QUERY (property 50, standard query) whose parameters hold
/// a STORAGE_PROTOCOL_SPECIFIC_DATA (NVMe, log page, request `log`, sub-value 0,
/// data offset 40, length `tamanho`), followed by `tamanho` zero bytes for the
/// page: 8 + 40 + `tamanho` bytes in all.
std::vector<uint8_t> consultaLogNVMe(uint32_t log, uint32_t tamanho);

/// Little-endian unsigned integer of `largura` bytes (1 to 8) at `em`;
/// nothing when it does not lie wholly inside `b`.
std::optional<uint64_t> lerLE(std::span<const uint8_t> b, std::size_t em, std::size_t largura);
inline std::optional<uint32_t> le32(std::span<const uint8_t> b, std::size_t em) {
  auto v = lerLE(b, em, 4);
  return v ? std::optional<uint32_t>(static_cast<uint32_t>(*v)) : std::nullopt;
}

/// Writes `v` little-endian into the 4 bytes at `em` (which must fit).
void gravarLE32(std::span<uint8_t> b, std::size_t em, uint32_t v);

/// IOCTL_SCSI_PASS_THROUGH and IOCTL_ATA_PASS_THROUGH, and the sizes of the
/// SCSI_PASS_THROUGH and ATA_PASS_THROUGH_EX structures on x86-64.
inline constexpr uint32_t controlePassagemSCSI = 0x4D004;
inline constexpr uint32_t controlePassagemATA = 0x4D02C;
inline constexpr std::size_t tamanhoPassagemSCSI = 56;
inline constexpr std::size_t tamanhoPassagemATA = 48;

// The ATA task file as ATA_PASS_THROUGH_EX holds it (CurrentTaskFile).
inline constexpr std::size_t ataRecurso = 0;      // Features (Error after the command)
inline constexpr std::size_t ataContagem = 1;     // Sector Count
inline constexpr std::size_t ataLBABaixo = 2;
inline constexpr std::size_t ataLBAMeio = 3;
inline constexpr std::size_t ataLBAAlto = 4;
inline constexpr std::size_t ataDispositivo = 5;
inline constexpr std::size_t ataComando = 6;      // Command (Status after the command)

}  // namespace armazenamento

/// One SCSI command sent through the SCSI pass-through control code.
struct PedidoSCSI {
  enum class Sentido { nenhum, entrada, saida };
  std::vector<uint8_t> cdb;        // 6 to 16 bytes
  Sentido sentido = Sentido::entrada;
  std::vector<uint8_t> saida;      // the data sent, for Sentido::saida
  std::size_t tamanhoEntrada = 0;  // the data asked for, for Sentido::entrada
  uint32_t limiteSegundos = 5;     // the driver's own time limit
};

/// The answer: the SCSI status byte, the data that came and the sense data
/// (empty when the device gave none).
struct RespostaSCSI {
  uint8_t status = 0;
  std::vector<uint8_t> dados;
  std::vector<uint8_t> sentido;
};

/// One ATA command with a data-in phase through the ATA pass-through control
/// code: the task file before and, in the answer, after the command.
struct PedidoATA {
  std::array<uint8_t, 8> registros{};
  std::size_t tamanhoEntrada = 512;
  uint32_t limiteSegundos = 5;
};
struct RespostaATA {
  std::array<uint8_t, 8> registros{};
  std::vector<uint8_t> dados;
};

/// An open physical drive; the handle is closed when this is destroyed.
class DiscoAberto {
 public:
  virtual ~DiscoAberto() = default;

  /// Sends the storage property query (IOCTL_STORAGE_QUERY_PROPERTY) with the
  /// bytes `consulta` and a reply buffer of `tamanhoResposta` bytes; returns
  /// the bytes the driver wrote (possibly fewer than asked).
  virtual Resultado<std::vector<uint8_t>> consultaPropriedade(std::span<const uint8_t> consulta,
                                                              std::size_t tamanhoResposta) = 0;

  /// The disk's length in bytes. Needs the read access that the open without
  /// rights lacks.
  virtual Resultado<uint64_t> tamanho() = 0;

  /// One positioned, synchronous read of up to `bytes` at byte `posicao`
  /// into `destino`; the bytes that came (fewer at the end of the disk).
  /// Meant for a drive from `abrirDiscoLeitura`, which is unbuffered:
  /// `destino`, `posicao` and `bytes` on 4096-byte boundaries. A drive
  /// opened for queries may refuse.
  virtual Resultado<std::size_t> lerEm(uint64_t posicao, void* destino, std::size_t bytes) = 0;

  /// Sends one SCSI command (IOCTL_SCSI_PASS_THROUGH, data in a buffer after
  /// the structure). An error when the control code itself fails; a command
  /// the device refuses comes back with its status and sense data. Needs the
  /// drive opened for reading and writing. A drive without it refuses.
  virtual Resultado<RespostaSCSI> comandoSCSI(const PedidoSCSI& pedido);

  /// Sends one ATA data-in command (IOCTL_ATA_PASS_THROUGH); the platform
  /// lets only IDENTIFY DEVICE and SMART READ DATA through. A drive
  /// without it refuses.
  virtual Resultado<RespostaATA> comandoATA(const PedidoATA& pedido);
};

/// A file opened read-only and unbuffered for positioned reads (the
/// simulated computer's disk images); closed when this is destroyed.
class ArquivoLeitura {
 public:
  virtual ~ArquivoLeitura() = default;
  /// As `DiscoAberto::lerEm`.
  virtual Resultado<std::size_t> lerEm(uint64_t posicao, void* destino, std::size_t bytes) = 0;
};

/// Opens `caminho` on the machine this build runs on, read-only, bypassing
/// the system's cache: no buffering on Windows, O_DIRECT elsewhere, or a
/// plain read-only open where the file system refuses O_DIRECT (reads may
/// then come from the page cache). Never creates or writes the file.
Resultado<std::unique_ptr<ArquivoLeitura>> abrirArquivoLeitura(const std::string& caminho);

/// The system error code of a refused access. The drives report Windows
/// error codes on both builds (the simulated computer answers as Windows does).
inline constexpr long erroSistemaAcessoNegado = 5;

class Armazenamento {
 public:
  virtual ~Armazenamento() = default;

  /// Opens \\.\PhysicalDrive<numero> for reading and writing, shared for
  /// reading and writing, existing only; when that fails, opens it again with
  /// no access rights at all, which still allows property queries without
  /// administrator rights. Thread-safe.
  virtual Resultado<std::unique_ptr<DiscoAberto>> abrirDisco(int numero) = 0;

  /// Opens \\.\PhysicalDrive<numero> for reading only (never for writing),
  /// shared for reading and writing, existing only, unbuffered: for the raw
  /// reads of the surface scan and the length. Needs administrator rights:
  /// without them the error carries `erroSistemaAcessoNegado`. The error's
  /// message is the system's reason alone. A facility without raw reads (a
  /// test double) refuses. Thread-safe.
  virtual Resultado<std::unique_ptr<DiscoAberto>> abrirDiscoLeitura(int numero);

  /// Creates the test file `nomeArquivoTeste` in `pasta` (a Windows path on
  /// a drive letter, "C:\\" or a folder): read and write, not shared,
  /// replacing any file of that name, write-through and unbuffered, hidden
  /// and temporary, removed when it is closed.
  virtual Resultado<std::unique_ptr<ArquivoTeste>> criarArquivoTeste(const std::string& pasta) = 0;

  /// Free bytes available to this user on the volume whose root is `raiz`
  /// ("C:\\"); nothing when the system call fails.
  virtual std::optional<uint64_t> bytesLivres(const std::string& raiz) = 0;

  /// The system's temporary folder, as a Windows path.
  virtual std::string pastaTemporaria() = 0;

  /// The device ID of the USB device the disk hangs from
  /// ("USB\\VID_152D&PID_0583\\..."), found by walking up the device tree from
  /// the disk's `pnp` ID; nothing for a disk not behind USB or when the tree
  /// cannot be read. Thread-safe.
  virtual std::optional<std::string> caminhoUSB(int numero, const std::string& pnp);
};

// --- Alignment of unbuffered I/O.
//
// Unbuffered reads and writes want the buffer, the length and the position
// on multiples of the device's logical sector. The program's blocks are
// 4096-aligned, which serves sectors of 512 and 4096 bytes; a device that
// says its sector is larger gets its own size.

/// The least alignment used for unbuffered I/O.
inline constexpr std::size_t alinhamentoMinimo = 4096;
/// The largest sector taken from a device: beyond it the answer is not believed.
inline constexpr std::size_t alinhamentoMaximo = 1u << 20;

/// max(the sector, 4096) for a sector size a device reported; 4096 when the
/// size is 0, not a power of two or above `alinhamentoMaximo`.
std::size_t alinhamentoParaSetor(uint64_t bytesPorSetor);

/// StorageAccessAlignmentProperty of the storage property query: the reply
/// (STORAGE_ACCESS_ALIGNMENT_DESCRIPTOR) gives the logical sector at byte 16.
inline constexpr uint32_t propriedadeAlinhamento = 6;
inline constexpr std::size_t alinhamentoSetorLogicoEm = 16;
inline constexpr std::size_t tamanhoRespostaAlinhamento = 28;

/// The alignment for unbuffered reads of `disco`, asked of the device; 4096
/// when it does not answer.
std::size_t alinhamentoDoDisco(DiscoAberto& disco);
