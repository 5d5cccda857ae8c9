// The PawnIO driver for the run: whether it is installed, the registry mark
// that says this program installed it, the carried installer, opening the
// device and loading modules, and removing every trace of it again.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/erro.h"
#include "platform/pawnio.h"
#include "platform/pawnio_modulo.h"
#include "platform/plataforma.h"
#include "platform/registro.h"
#include "platform/sistema.h"
#include "sensors/pawnio_embutido.h"

inline constexpr const char* chaveDesinstalarPawnIO =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PawnIO";
inline constexpr const char* chaveDoPrograma = "HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelkRaraduzida";
inline constexpr const char* chaveSoftware = "HKEY_LOCAL_MACHINE\\SOFTWARE";
inline constexpr const char* valorMarcaPawnIO = "PawnIOInstaladoPeloRaraduzidao";

inline constexpr const char* nomeInstaladorPawnIO = "PawnIO_setup.exe";
inline constexpr const char* prefixoPastaInstalador = "vurnac-pawnio-";
inline constexpr auto limiteInstaladorPawnIO = std::chrono::seconds(180);
// Larger files are no driver package of PawnIO's and are not read.
inline constexpr std::size_t maximoINF = 524288;

inline constexpr const char* erroModuloRecusado = "o PawnIO recusou o módulo: %v";
inline constexpr const char* erroSemInstalador = "esta versão do programa não traz o instalador do PawnIO";
inline constexpr const char* erroSemModulo = "esta versão do programa não traz este módulo do PawnIO";
inline constexpr const char* erroSemDriver = "o PawnIO não está disponível neste computador";

/// What the PawnIO client uses. Any facility may be missing (null): what
/// needs it then fails or finds nothing.
struct FacilidadesPawnIO {
  std::shared_ptr<Registro> registro;
  std::shared_ptr<Sistema> sistema;
  std::shared_ptr<PawnIO> pawnio;
  DadosPawnIO dados;
};

/// The platform's facilities and what this build carries.
FacilidadesPawnIO facilidadesPawnIO(const Plataforma& p);

/// PawnIO's installed version from its uninstall entry (64-bit view, then
/// 32-bit; the first non-empty wins), or empty.
std::string pawnioVersao(const FacilidadesPawnIO& f);
/// True: sets the mark (a 32-bit number 1). False: deletes the key, and once
/// more through SOFTWARE. Failures are ignored.
void marcaInstalamos(const FacilidadesPawnIO& f, bool instalamos);
/// The mark reads as the number 1.
bool fomosNosQueInstalamos(const FacilidadesPawnIO& f);

/// Writes the carried installer into a fresh temporary folder, holds it so
/// nobody can change it, checks it is what the program carries, runs it
/// hidden with `argumentos` (killed after 180 s) and removes the folder on
/// every way out. The runner's error (a non-zero exit is one) or the file's.
Falha rodarInstalador(const FacilidadesPawnIO& f, const std::vector<std::string>& argumentos);

/// The open device, or the system error.
Resultado<std::unique_ptr<DispositivoPawnIO>> abrirPawnIO(const FacilidadesPawnIO& f);
/// Opens the device and loads the module into it; the refusal is
/// "o PawnIO recusou o módulo: ..." with the system error code kept.
Resultado<std::unique_ptr<Modulo>> carregarModulo(const FacilidadesPawnIO& f, TipoModulo tipo,
                                                  std::span<const uint8_t> bytes);
/// Loads the carried module of each type, for the sensor readers.
CarregadorModulo carregadorPawnIO(FacilidadesPawnIO f);

/// The driver-package files "oem*.inf" of the INF folder that mention the
/// driver (unreadable ones and those over 524,288 bytes are skipped).
std::vector<std::string> infsDoPawnIO(const FacilidadesPawnIO& f);
/// After dropping every zero byte and lowering the case, the text holds
/// "pawnio.sys" (so UTF-16 files are recognised too).
bool infMencionaPawnIO(std::string_view bytes);
/// Uninstalls one driver package by its file name (a plain "oem*.inf" only).
Falha desinstalarINF(const FacilidadesPawnIO& f, const std::string& nomeINF);

/// The folder "PawnIO" directly under the program-files folder the
/// variable ProgramFiles names; nothing when that is missing or is not a
/// plain absolute folder below a drive's root.
std::optional<std::string> pastaDoPawnIOEmProgramas(std::optional<std::string> programFiles);

/// Removes every trace of PawnIO, each step whatever the others did: the
/// official uninstaller, the service, the driver packages, the program
/// folder, the mark. What was removed, in that order (empty: nothing found).
std::vector<std::string> removerPawnIO(const FacilidadesPawnIO& f);
