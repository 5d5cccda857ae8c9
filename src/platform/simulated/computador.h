// A simulated computer: a JSON file (testdata/computadores/README.md gives
// the format) that answers WMI, the Windows tools, the system facilities and
// later the registry and the disks, so the whole diagnosis runs and is tested
// on machines that are not Windows. Files and folders are real: the drive
// letters of the computer are folders of a sandbox it owns.
//
// It records what was asked (queries, programs, elevation attempts) so tests
// can assert on the code's use of the platform.
//
// Thread safety: every method may be called from any thread; the loaded
// model never changes, and the records are guarded by a lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/erro.h"
#include "platform/programas.h"
#include "platform/registro.h"
#include "platform/sistema.h"
#include "platform/wmi.h"

/// One registry key: its full name (root spelt out, e.g. HKEY_LOCAL_MACHINE\...)
/// and its values in file order.
struct ChaveRegistro {
  std::string nome;
  std::vector<std::pair<std::string, ValorRegistro>> valores;
};

/// One physical disk as the storage device controls see it. An absent
/// field is a query the drive rejects.
struct DiscoSimulado {
  int numero = 0;
  std::optional<int> barramento;             // storage bus type code (17 NVMe, 11 SATA, 7 USB...)
  std::optional<bool> penalidadeBusca;       // incurs seek penalty (false: SSD)
  std::optional<uint64_t> tamanhoBytes;
  std::optional<std::vector<uint8_t>> nvmeLog;  // SMART / health log page
  std::string imagem;                        // host file for raw reads; empty when none

  /// The pass-through side (USB bridges, ATA pass-through).
  struct Resposta {
    std::vector<uint8_t> dados;
    uint8_t status = 0;               // SCSI status; for the ATA control code, 0 gives a good ATA status
    std::vector<uint8_t> sentido;     // sense data
    bool demora = false;              // never answers
  };
  std::optional<std::string> usb;     // device ID of the USB device the disk hangs from
  std::vector<int> sat;               // ATA PASS-THROUGH forms the bridge translates (16, 12)
  bool ataDireto = false;             // the ATA pass-through control code works
  std::string ponteNVMe;              // vendor protocol the bridge answers: jmicron, asmedia, realtek
  std::vector<std::pair<std::string, Resposta>> respostas;   // by command: identificar, lerSMART, logNVMe
};

/// One pass-through command a disk received: "scsi" with its CDB and the
/// data sent, or "ata" with the task file.
struct ComandoDisco {
  int disco = 0;
  std::string via;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> saida;
};

struct VolumeSimulado {
  std::string letra;                  // "C:"
  std::optional<uint64_t> totalMB, livreMB;
};

/// What the code asked, in order.
struct ConsultaFeita {
  std::string ns, wql;
};
struct ProgramaPedido {
  std::string programa;
  std::vector<std::string> argumentos;
  std::chrono::milliseconds limite{0};   // 0 for `iniciar`
  bool esperou = true;                   // `rodar` (true) or `iniciar` (false)
};
struct PedidoElevacao {
  std::string programa, argumentos, pasta;
  bool aceito = false;
};

struct OpcoesComputador {
  std::string nome = "embutido";   // how messages name the file
  std::string pastaDoArquivo;      // relative "imagem" and "sandbox" paths start here
  bool relancadoElevado = false;   // this copy came from the elevation relaunch
  std::string caminhoDoPrograma;   // the real executable (the program runs from the host's folder)
  /// Starts the elevated copy; programasReais() when empty.
  std::shared_ptr<Programas> relancador;
};

class ComputadorSimulado : public WMI, public Sistema, public Programas {
 public:
  /// Reads a computer from JSON text. A damaged file gives an error in
  /// Portuguese that names the file and what is wrong; missing sections are fine.
  static Resultado<std::shared_ptr<ComputadorSimulado>> carregar(std::string_view json, OpcoesComputador op);
  /// The same from a file (its folder becomes `pastaDoArquivo`).
  static Resultado<std::shared_ptr<ComputadorSimulado>> carregarArquivo(const std::string& caminho,
                                                                         OpcoesComputador op);
  ~ComputadorSimulado() override;

  // WMI. "SELECT fields FROM Class condition" is answered by the entry
  // "Class condition", else "Class", else no rows; any other form by the
  // entry named by the whole text. Rows carry only the selected fields.
  RespostaWMI consultar(const std::string& ns, const std::string& wql) override;
  double escalaDosLimites() const override;

  // Sistema.
  bool elevado() override;
  bool iniciarElevado(const std::string& programa, const std::string& argumentos, const std::string& pasta) override;
  std::string caminhoDoPrograma() override;
  std::optional<std::string> pastaDocumentosConhecida() override;
  std::optional<std::string> pastaPessoal() override;
  std::string pastaTemporaria() override;
  std::optional<std::string> variavel(const std::string& nome) override;
  std::string nomeMaquina() override;
  // The computer's SystemRoot, as the system's own call would give it.
  std::string pastaDoWindows() override;
  bool temEstadoExecucao() override;
  uint32_t estadoExecucao(uint32_t flags) override;
  StatusMemoria memoria() override;
  StatusEnergia energia() override;

  // Programas: the first entry for the program whose texts all occur in the
  // arguments gives the output and exit code; no entry is a start error.
  SaidaPrograma rodar(std::chrono::milliseconds limite, const std::string& programa,
                      const std::vector<std::string>& argumentos) override;
  Falha iniciar(const std::string& programa, const std::vector<std::string>& argumentos) override;

  std::string descricao() const;
  /// The sandbox folder; drive X: is its subfolder "X".
  std::string sandbox() const;
  /// The host path of a Windows drive path ("C:", "C:\Users\x", "d:/a"); ".."
  /// never leaves the drive. Nothing for a path that names no drive.
  std::optional<std::string> caminhoNoHost(std::string_view caminhoWindows) const;

  /// A registry key (names compared without regard to case; HKLM, HKCU, HKU,
  /// HKCR, HKCC accepted for the roots); nothing when the file lacks it.
  std::optional<ChaveRegistro> chaveRegistro(std::string_view caminho) const;
  std::optional<ValorRegistro> valorRegistro(std::string_view chave, std::string_view nome) const;
  /// Names of the direct subkeys of a key (keys written deeper imply them).
  std::vector<std::string> subchavesRegistro(std::string_view chave) const;
  std::vector<DiscoSimulado> discos() const;
  std::optional<DiscoSimulado> disco(int numero) const;
  std::vector<VolumeSimulado> volumes() const;

  std::vector<ConsultaFeita> consultasWMI() const;
  std::vector<ProgramaPedido> programasPedidos() const;
  std::vector<PedidoElevacao> elevacoes() const;
  std::vector<uint32_t> estadosPedidos() const;
  std::vector<ComandoDisco> comandosDisco() const;
  void registrarComandoDisco(ComandoDisco c);
  /// Blocks until `liberarEsperas` (a disk command that never answers).
  void esperarLiberacao();

  /// Wakes every query parked on a `demora` entry; they end with an error.
  /// Later queries on such entries return at once. For tests and shutdown.
  void liberarEsperas();

  struct Dados;
  /// The model read from the file, for the simulated facilities (modelo.h).
  const Dados& modelo() const { return *d_; }

 private:
  explicit ComputadorSimulado(std::unique_ptr<Dados> d);
  static Resultado<std::shared_ptr<ComputadorSimulado>> carregarComo(std::string_view json, OpcoesComputador op,
                                                                     std::string nomeCurto);
  std::unique_ptr<Dados> d_;
};
