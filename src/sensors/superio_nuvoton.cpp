// The Nuvoton chips: the banked ones, whose monitor registers sit in banks
// behind an index/data pair, and the paged ones, whose own firmware shares
// the monitor through a page register.
#include "sensors/superio_familia.h"

#include <array>
#include <chrono>
#include <thread>

#include "base/formato.h"
#include "base/texto.h"

using namespace std::chrono_literals;
using superio::comSinal;

// The key is the byte 87 written twice to the index port. The identification registers 20 and 21
// are read only after it.
void portaLPC::entrarNuvoton() {
  escrever(reg_, 0x87);
  escrever(reg_, 0x87);
}

void portaLPC::sairNuvoton() { escrever(reg_, 0xAA); }

// Both bytes must match a row, except for the NCT6779D. The type decides which reader the chip
// gets, and novo turns on the monitor unlock in detection and the extra temperature registers. An
// unknown pair gives an empty model.
ModeloNuvoton identificarNuvoton(uint8_t r20, uint8_t r21) {
  struct Linha {
    uint8_t r20, r21;
    const char* modelo;
    int tipo;
    bool novo;
  };
  static constexpr Linha tabela[] = {
      {0xC7, 0x32, "NCT6683D", 2, false},   {0xC8, 0x03, "NCT6791D", 1, true},
      {0xC9, 0x11, "NCT6792D", 1, true},    {0xC9, 0x13, "NCT6792D", 1, true},
      {0xD1, 0x21, "NCT6793D", 1, true},    {0xD3, 0x52, "NCT6795D", 1, true},
      {0xD4, 0x23, "NCT6796D", 1, true},    {0xD4, 0x2A, "NCT6796D-R", 1, true},
      {0xD4, 0x2B, "NCT6798D", 1, true},    {0xD4, 0x40, "NCT6686D", 2, false},
      {0xD4, 0x41, "NCT6686D", 2, false},   {0xD4, 0x51, "NCT6797D", 1, true},
      {0xD5, 0x92, "NCT6687D", 2, false},   {0xD8, 0x02, "NCT6799D", 1, true},
  };
  // The NCT6779D's revision byte varies; only its high nibble is fixed.
  if (r20 == 0xC5 && (r21 >> 4) == 6) return {"NCT6779D", 1, false};
  for (const auto& l : tabela)
    if (l.r20 == r20 && l.r21 == r21) return {l.modelo, l.tipo, l.novo};
  return {};
}

// The lower limit is tested after the low three bits are cleared, so 107 counts as 100 and passes,
// while FF counts as F8 and fails. The upper limit uses the whole value.
bool baseValida(uint16_t base) { return (base & ~7u) >= 0x100 && base < 0x1000; }

std::optional<int64_t> rpm13bits(int contagem) {
  if (contagem >= 8191) return 0;   // the counter ran out: the fan is stopped
  // Counts this low would mean 67500 RPM or more, and zero could not be divided by. A count of
  // 1350 gives 1000 RPM.
  if (contagem <= 20) return std::nullopt;
  return static_cast<int64_t>(1350000.0 / contagem + 0.5);
}

namespace {

// A register as the value tests see it: a failed read is FF, like a dead port.
uint8_t reg(const ChipPlaca& c, uint16_t r) { return lerRegistrador(c, r).value_or(0xFF); }

// The null result also works as a filter: temperaturas skips a slot whose source has no name here,
// such as 0 or 31.
const char* nomeFonte(int fonte) {
  switch (fonte) {
    case 1: return "Placa-mãe (SYSTIN)";
    case 2: return "Soquete do processador (CPUTIN)";
    case 3: return "Auxiliar 0";
    case 4: return "Auxiliar 1";
    case 5: return "Auxiliar 2";
    case 6: return "Auxiliar 3";
    case 7: return "Auxiliar 4";
    case 8: return "Processador (SMBus)";
    case 9: return "Processador 2 (SMBus)";
    case 16: return "Processador (PECI)";
    case 17: return "Processador 2 (PECI)";
    case 18: return "Chipset (máx. do processador)";
    case 19: return "Chipset (PCH)";
    case 20: return "Processador (pelo chipset)";
    case 21: return "Chipset (MCH)";
    case 22: return "Memória DIMM 0";
    case 23: return "Memória DIMM 1";
    case 24: return "Memória DIMM 2";
    case 25: return "Memória DIMM 3";
    default: return nullptr;
  }
}

// Takes 16-bit register numbers, with the bank in the high byte and the index within it in the low
// byte: 4B0 is index B0 of bank 4.
struct FamiliaNuvotonBancos final : FamiliaSuperIO {
  std::optional<uint8_t> lerRegistrador(const ChipPlaca& c, uint16_t r) const override {
    portaLPC& p = *c.porta;
    const uint16_t b = c.base;
    // The order matters: index 4E opens the bank register, the bank goes in through the data port,
    // and only then is the wanted index set. The bank is written on each read, so none relies on
    // what the one before it left selected.
    p.escrever(b + 5, 0x4E);
    p.escrever(b + 6, static_cast<uint8_t>(r >> 8));
    p.escrever(b + 5, static_cast<uint8_t>(r & 0xFF));
    return p.lerSeDer(b + 6);
  }

  // Works in two passes that share the list of sources already taken. The six slots come first,
  // each telling which source it measures; newer chips then fill in missing sources from dedicated
  // registers.
  std::vector<LeituraPlaca> temperaturas(const ChipPlaca& c) const override {
    struct Vaga {
      uint16_t valor, meio, fonte;
    };
    static constexpr Vaga vagas[] = {{0x073, 0x074, 0x100}, {0x075, 0x076, 0x200}, {0x077, 0x078, 0x300},
                                     {0x079, 0x07A, 0x800}, {0x07B, 0x07C, 0x900}, {0x07D, 0x07E, 0xA00}};
    // A source has five bits, 0 to 31, so 32 entries cover every index the mask below can give.
    std::array<bool, 32> tomada{};
    std::vector<LeituraPlaca> r;
    for (const auto& v : vagas) {
      // A failed read gives FF, which the mask turns into 31; that has no name, so the slot is
      // skipped.
      int fonte = reg(c, v.fonte) & 0x1F;
      const char* nome = nomeFonte(fonte);
      // When two slots report the same source, the first one with a value in range wins.
      if (!nome || tomada[fonte]) continue;
      double t = comSinal(reg(c, v.valor));
      // Bit 7 of the second register adds half a degree, also below zero: 2D with the bit set is
      // 45.5, and F6 is -9.5.
      if (reg(c, v.meio) & 0x80) t += 0.5;
      // A slot out of range is unconnected: its source stays free for the
      // dedicated registers below.
      if (t > 125 || t < -55) continue;
      tomada[fonte] = true;
      r.push_back({nome, t});
    }
    if (!c.novo) return r;
    // Pairs of source number and register. Each source here must have a name in nomeFonte, because
    // the result is used without a null check.
    static constexpr std::pair<int, uint16_t> extras[] = {{1, 0x490}, {2, 0x491}, {3, 0x492}, {4, 0x493},
                                                          {5, 0x494}, {6, 0x495}, {19, 0x401}};
    for (auto [fonte, registrador] : extras) {
      if (tomada[fonte]) continue;
      double t = comSinal(reg(c, registrador));
      // Zero and below count as no reading, which also drops a failed read: FF is -1 as a signed
      // byte.
      if (t <= 0 || t > 125) continue;
      tomada[fonte] = true;
      r.push_back({nomeFonte(fonte), t});
    }
    return r;
  }

  std::vector<Ventoinha> ventoinhas(const ChipPlaca& c) const override {
    int n = 6;
    if (texto::contem(c.Nome, "6779")) n = 5;
    // The suffix in 6796D-R matters: the plain NCT6796D must keep six fans.
    for (const char* m : {"6796D-R", "6797", "6798", "6799"})
      if (texto::contem(c.Nome, m)) n = 7;
    // Each address holds the high byte and the next one the low bits. The last does not follow the
    // step of two, so the addresses can't be computed from the index.
    static constexpr uint16_t regs[] = {0x4B0, 0x4B2, 0x4B4, 0x4B6, 0x4B8, 0x4BA, 0x4CC};
    static constexpr const char* nomes[] = {"SYS_FAN (gabinete)", "CPU_FAN (processador)", "AUX_FAN 0", "AUX_FAN 1",
                                            "AUX_FAN 2",          "AUX_FAN 3",             "AUX_FAN 4"};
    std::vector<Ventoinha> r;
    for (int i = 0; i < n; ++i) {
      // FF in both registers means "stopped" to the chip, so a failed read
      // must not be taken for one.
      auto alto = lerRegistrador(c, regs[i]);
      auto baixo = lerRegistrador(c, static_cast<uint16_t>(regs[i] + 1));
      if (!alto || !baixo) continue;
      // The first register holds the upper eight bits of the count and the second the lower five.
      // 2A and 06 make 1344 + 6 = 1350, or 1000 RPM; FF and FF make 8191, a stopped fan.
      auto rpm = rpm13bits((*alto << 5) | (*baixo & 0x1F));
      if (!rpm) continue;
      Ventoinha v;
      v.Nome = nomes[i];
      v.RPM = *rpm;
      v.CPU = i == 1;
      r.push_back(v);
    }
    return r;
  }
};

// Reaches the registers through three ports: page at base + 4, index at base + 5 and data at base
// + 6. The page is the high byte of the register number.
struct FamiliaNuvotonPaginas final : FamiliaSuperIO {
  std::optional<uint8_t> lerRegistrador(const ChipPlaca& c, uint16_t r) const override {
    portaLPC& p = *c.porta;
    const uint16_t b = c.base;
    // FF in the page register means the chip's own firmware is done with it.
    for (int i = 0; i < 50 && p.ler(b + 4) != 0xFF; ++i) std::this_thread::sleep_for(1ms);
    // The wait gives up after 50 turns of at least 1 ms each and the page is taken anyway, so a
    // busy chip slows a reading but can't hang it. A failed port read also looks like FF and ends
    // the wait at once.
    p.escrever(b + 4, 0xFF);
    p.escrever(b + 4, static_cast<uint8_t>(r >> 8));
    p.escrever(b + 5, static_cast<uint8_t>(r & 0xFF));
    auto v = p.lerSeDer(b + 6);
    // Gives the page register back even when the read failed. Without this the next read would
    // find its own old page there and wait through all the turns.
    p.escrever(b + 4, 0xFF);
    return v;
  }

  std::vector<LeituraPlaca> temperaturas(const ChipPlaca& c) const override {
    static constexpr const char* nomes[] = {"Processador", "Sistema", "VRM (MOS)", "Chipset (PCH)",
                                            "Soquete do processador", "Sensor 6", "Sensor 7", "Sensor 8",
                                            "Sensor 9", "Sensor 10", "Sensor 11"};
    std::vector<LeituraPlaca> r;
    for (int j = 0; j < 11; ++j) {
      // Each input takes two registers, whole degrees and then the half-degree bit, from 100/101
      // up to 114/115. There is no range check here: two failed reads give -0.5, which
      // temperaturasDoChip drops.
      double t = comSinal(reg(c, static_cast<uint16_t>(0x100 + 2 * j)));
      if (reg(c, static_cast<uint16_t>(0x101 + 2 * j)) & 0x80) t += 0.5;
      r.push_back({nomes[j], t});
    }
    return r;
  }

  std::vector<Ventoinha> ventoinhas(const ChipPlaca& c) const override {
    std::vector<Ventoinha> r;
    for (int i = 0; i < 16; ++i) {
      // These registers hold the speed itself and not a count, high byte first: 05 and DC are 1500
      // RPM. Two failed reads give 65535 and are dropped below.
      int64_t rpm = reg(c, static_cast<uint16_t>(0x140 + 2 * i)) * 256 + reg(c, static_cast<uint16_t>(0x141 + 2 * i));
      if (rpm > 10000) continue;   // an unconnected channel reads FFFF
      Ventoinha v;
      v.RPM = rpm;
      if (i == 0) {
        v.Nome = "CPU_FAN (processador)";
        v.CPU = true;
      } else if (i == 1) {
        v.Nome = "PUMP_FAN (bomba do water cooler)";
        v.Bomba = true;
      } else {
        // The first two channels have names of their own, so index 2 becomes channel 1 and index
        // 15 channel 14.
        v.Nome = formatar("SYS_FAN (canal %d)", i - 1);
      }
      r.push_back(v);
    }
    return r;
  }
};

// Both readers are stateless and shared; each detected chip points to one of them, so they must
// outlive every ChipPlaca.
const FamiliaNuvotonBancos bancos;
const FamiliaNuvotonPaginas paginas;

}  // namespace

std::optional<ChipPlaca> detectarNuvoton(const std::shared_ptr<portaLPC>& p) {
  p->entrarNuvoton();
  uint8_t r20 = p->cfgByte(0x20), r21 = p->cfgByte(0x21);
  auto mod = identificarNuvoton(r20, r21);
  if (mod.modelo.empty()) {
    // FF or 00: nobody entered configuration mode, so there is nothing to leave.
    if (r20 != 0x00 && r20 != 0xFF) p->sairNuvoton();
    return std::nullopt;
  }
  p->acharBARs();
  // Register 60 belongs to the selected device, so the monitor must be selected before its base is
  // read.
  p->selecionar(0x0B);
  auto [a, b] = superio::baseDuasVezes(*p);
  // The lock is left alone when the two reads differ, since the chip is refused below anyway.
  if (a == b && mod.novo) {
    // Newer chips can lock their monitor's I/O space; bit 4 of 28 unlocks it.
    uint8_t r28 = p->cfgByte(0x28);
    if (r28 & 0x10) p->cfgEscrever(0x28, static_cast<uint8_t>(r28 & ~0x10));
  }
  // Comes after the last configuration access and before the checks, so a refused chip leaves
  // configuration mode too.
  p->sairNuvoton();
  if (a != b || !baseValida(a)) return std::nullopt;

  ChipPlaca c;
  c.Nome = "Nuvoton " + mod.modelo;
  c.tipo = mod.tipo;
  c.porta = p;
  // The readers add 4, 5 and 6 to the base, so it is stored aligned to 8: 295 becomes 290.
  c.base = static_cast<uint16_t>(a & ~7u);
  c.novo = mod.novo;
  c.familia = &paginas;
  // Only the banked chips are checked for the vendor. An empty result differs from any value, so a
  // failed read refuses the chip as well.
  if (c.tipo == nuvotonBancos) {
    c.familia = &bancos;
    // The vendor identifier, high byte in bank 80, low byte in bank 0.
    if (lerRegistrador(c, 0x804F) != 0x5C || lerRegistrador(c, 0x004F) != 0xA3) return std::nullopt;
  }
  return c;
}
