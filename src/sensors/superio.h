// The Super I/O chips behind the two configuration ports: how to reach one
// through the PawnIO port-access module, how to recognise Nuvoton and ITE
// chips, and how to read their hardware monitors. Each family lives in its
// own file (superio_nuvoton.cpp, superio_ite.cpp); detection picks the
// family's reader once and the entry points below go through it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/erro.h"
#include "platform/pawnio_modulo.h"
#include "record/resultados.h"

/// One configuration port (2E or 4E) with its own module handle.
class portaLPC {
 public:
  portaLPC(std::unique_ptr<Modulo> m, uint16_t reg) : m_(std::move(m)), reg_(reg) {}
  ~portaLPC();
  portaLPC(const portaLPC&) = delete;
  portaLPC& operator=(const portaLPC&) = delete;

  uint16_t reg() const { return reg_; }

  uint8_t cfgByte(uint8_t indice);     // FF when the call fails
  uint16_t cfgWord(uint8_t indice);    // FFFF when the call fails
  uint8_t ler(uint16_t porta);         // FF when the call fails
  std::optional<uint8_t> lerSeDer(uint16_t porta);   // nothing when the call fails
  void escrever(uint16_t porta, uint8_t valor);
  void cfgEscrever(uint8_t indice, uint8_t valor);
  void selecionar(uint8_t dispositivo);
  void acharBARs();
  void entrarNuvoton();
  void sairNuvoton();
  void entrarITE();
  void sairITE();
  void fechar();

 private:
  std::unique_ptr<Modulo> m_;
  uint16_t reg_;
};

/// Loads the port-access module and points it at configuration port 2E or 4E.
Resultado<std::unique_ptr<portaLPC>> abrirPortaLPC(const CarregadorModulo& carregar, uint16_t reg);

enum tipoChip : int { nuvotonBancos = 1, nuvotonPaginas = 2, chipITE = 3 };

struct FamiliaSuperIO;   // superio_familia.h

struct ChipPlaca {
  std::string Nome;            // "Nuvoton NCT6798D", "ITE IT8686E"...
  int tipo = 0;                // tipoChip
  std::shared_ptr<portaLPC> porta;
  uint16_t base = 0;           // I/O base of the hardware monitor
  int nTemps = 0, nFans = 0;   // ITE
  bool bancoITE = false;
  bool novo = false;
  bool gigabyte = false;
  const FamiliaSuperIO* familia = nullptr;   // set by detection; without it nothing is read
};

struct ModeloNuvoton {
  std::string modelo;   // empty when unknown
  int tipo = 0;
  bool novo = false;
};
ModeloNuvoton identificarNuvoton(uint8_t reg20, uint8_t reg21);

struct ModeloITE {
  std::string modelo;   // empty when unknown
  int temperaturas = 0;
  int ventoinhas = 0;
  bool banco = false;
};
ModeloITE sensoresITE(uint16_t id);
int ventoinhasITE(uint16_t id);

/// A Nuvoton hardware-monitor base worth using: 8-aligned part at least 100
/// and the whole below 1000 (hexadecimal).
bool baseValida(uint16_t base);

/// Nuvoton 13-bit fan count to RPM; nothing when the fan is skipped.
std::optional<int64_t> rpm13bits(int contagem);
/// ITE 16-bit fan count to RPM; nothing when the fan is skipped.
std::optional<int64_t> rpmITE16(int contagem);

std::optional<ChipPlaca> detectarNuvoton(const std::shared_ptr<portaLPC>& p);
std::optional<ChipPlaca> detectarITE(const std::shared_ptr<portaLPC>& p);
/// The chip behind the port: a Nuvoton one first, then an ITE one.
std::optional<ChipPlaca> detectarChip(const std::shared_ptr<portaLPC>& p);

/// One hardware-monitor register of a chip; nothing when the port read
/// failed or an ITE read is not valid.
std::optional<uint8_t> lerRegistrador(const ChipPlaca& c, uint16_t r);

/// The chip's temperatures, names included, already filtered to 5–120 °C.
std::vector<LeituraPlaca> temperaturasDoChip(const ChipPlaca& c);
std::vector<Ventoinha> ventoinhasDoChip(const ChipPlaca& c);
