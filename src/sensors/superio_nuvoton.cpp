#include "sensors/superio.h"

#include <array>
#include <chrono>
#include <thread>

#include "base/formato.h"
#include "base/texto.h"

using namespace std::chrono_literals;

// --- The port ---------------------------------------------------------------

portaLPC::~portaLPC() { fechar(); }

namespace {

// One module call that gives one value; nothing when it failed.
std::optional<uint64_t> umValor(Modulo* m, std::string_view funcao, std::initializer_list<uint64_t> entradas) {
  if (!m) return std::nullopt;
  std::vector<uint64_t> e(entradas);
  auto r = m->executar(funcao, e, 1);
  if (!r || r->empty()) return std::nullopt;
  return r->front();
}

void semRetorno(Modulo* m, std::string_view funcao, std::initializer_list<uint64_t> entradas) {
  if (!m) return;
  std::vector<uint64_t> e(entradas);
  (void)m->executar(funcao, e, 0);   // a write that fails shows up in the reads after it
}

}  // namespace

uint8_t portaLPC::cfgByte(uint8_t indice) {
  auto v = umValor(m_.get(), "ioctl_superio_inb", {indice});
  return v ? static_cast<uint8_t>(*v) : 0xFF;
}

uint16_t portaLPC::cfgWord(uint8_t indice) {
  auto v = umValor(m_.get(), "ioctl_superio_inw", {indice});
  return v ? static_cast<uint16_t>(*v) : 0xFFFF;
}

uint8_t portaLPC::ler(uint16_t porta) { return lerSeDer(porta).value_or(0xFF); }

std::optional<uint8_t> portaLPC::lerSeDer(uint16_t porta) {
  auto v = umValor(m_.get(), "ioctl_pio_inb", {porta});
  if (!v) return std::nullopt;
  return static_cast<uint8_t>(*v);
}

void portaLPC::escrever(uint16_t porta, uint8_t valor) { semRetorno(m_.get(), "ioctl_pio_outb", {porta, valor}); }
void portaLPC::cfgEscrever(uint8_t indice, uint8_t valor) {
  semRetorno(m_.get(), "ioctl_superio_outb", {indice, valor});
}
void portaLPC::selecionar(uint8_t dispositivo) { cfgEscrever(0x07, dispositivo); }
void portaLPC::acharBARs() { semRetorno(m_.get(), "ioctl_find_bars", {}); }

void portaLPC::entrarNuvoton() {
  escrever(reg_, 0x87);
  escrever(reg_, 0x87);
}

void portaLPC::sairNuvoton() { escrever(reg_, 0xAA); }

void portaLPC::entrarITE() {
  escrever(reg_, 0x87);
  escrever(reg_, 0x01);
  escrever(reg_, 0x55);
  escrever(reg_, reg_ == 0x4E ? 0xAA : 0x55);
}

void portaLPC::sairITE() {
  // The chip on 4E is usually a second one that stays in configuration
  // mode; leaving it there is what the board's firmware expects.
  if (reg_ == 0x4E) return;
  escrever(reg_, 0x02);
  escrever(reg_ + 1, 0x02);
}

void portaLPC::fechar() {
  if (!m_) return;
  m_->fechar();
  m_.reset();
}

Resultado<std::unique_ptr<portaLPC>> abrirPortaLPC(const CarregadorModulo& carregar, uint16_t reg) {
  auto m = carregar(TipoModulo::lpc);
  if (!m) return std::unexpected(m.error());
  std::vector<uint64_t> slot{reg == 0x4E ? 1u : 0u};
  if (auto r = (*m)->executar("ioctl_select_slot", slot, 0); !r) {
    (*m)->fechar();
    return std::unexpected(r.error());
  }
  return std::make_unique<portaLPC>(std::move(*m), reg);
}

// --- Identification ---------------------------------------------------------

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

ModeloITE sensoresITE(uint16_t id) {
  struct Linha {
    uint16_t id;
    const char* modelo;
    int temps, fans;
    bool banco;
  };
  static constexpr Linha tabela[] = {
      {0x8613, "IT8613E", 4, 5, false},  {0x8620, "IT8620E", 3, 5, false},  {0x8625, "IT8625E", 3, 6, false},
      {0x8628, "IT8628E", 6, 6, false},  {0x8631, "IT8631E", 2, 2, false},  {0x8638, "IT8638E", 2, 2, false},
      {0x8655, "IT8655E", 6, 3, true},   {0x8665, "IT8665E", 6, 6, true},   {0x8686, "IT8686E", 7, 6, false},
      {0x8688, "IT8688E", 6, 6, false},  {0x8689, "IT8689E", 6, 6, true},   {0x8695, "IT87952E", 3, 3, false},
      {0x8696, "IT8696E", 6, 6, false},  {0x8705, "IT8705F", 3, 3, false},  {0x8712, "IT8712F", 3, 5, false},
      {0x8716, "IT8716F", 3, 5, false},  {0x8718, "IT8718F", 3, 5, false},  {0x8720, "IT8720F", 3, 5, false},
      {0x8721, "IT8721F", 3, 5, false},  {0x8726, "IT8726F", 3, 5, false},  {0x8728, "IT8728F", 3, 5, false},
      {0x8733, "IT8792E", 3, 3, false},  {0x8771, "IT8771E", 3, 5, false},  {0x8772, "IT8772E", 3, 5, false},
      {0x8790, "IT8790E", 3, 5, false},
  };
  for (const auto& l : tabela)
    if (l.id == id) return {l.modelo, l.temps, l.fans, l.banco};
  return {};
}

int ventoinhasITE(uint16_t id) { return sensoresITE(id).ventoinhas; }

bool baseValida(uint16_t base) { return (base & ~7u) >= 0x100 && base < 0x1000; }

std::optional<int64_t> rpm13bits(int contagem) {
  if (contagem >= 8191) return 0;   // the counter ran out: the fan is stopped
  if (contagem <= 20) return std::nullopt;
  return static_cast<int64_t>(1350000.0 / contagem + 0.5);
}

std::optional<int64_t> rpmITE16(int contagem) {
  if (contagem == 0xFFFF) return 0;
  if (contagem <= 63) return std::nullopt;
  return static_cast<int64_t>(1350000.0 / (2.0 * contagem) + 0.5);
}

// --- Detection --------------------------------------------------------------

namespace {

// The base address is read twice: a chip still waking up gives two values.
std::pair<uint16_t, uint16_t> baseDuasVezes(portaLPC& p) {
  uint16_t a = p.cfgWord(0x60);
  std::this_thread::sleep_for(1ms);
  uint16_t b = p.cfgWord(0x60);
  return {a, b};
}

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
  p->selecionar(0x0B);
  auto [a, b] = baseDuasVezes(*p);
  if (a == b && mod.novo) {
    // Newer chips can lock their monitor's I/O space; bit 4 of 28 unlocks it.
    uint8_t r28 = p->cfgByte(0x28);
    if (r28 & 0x10) p->cfgEscrever(0x28, static_cast<uint8_t>(r28 & ~0x10));
  }
  p->sairNuvoton();
  if (a != b || !baseValida(a)) return std::nullopt;

  ChipPlaca c;
  c.Nome = "Nuvoton " + mod.modelo;
  c.tipo = mod.tipo;
  c.porta = p;
  c.base = static_cast<uint16_t>(a & ~7u);
  c.novo = mod.novo;
  if (c.tipo == nuvotonBancos) {
    // The vendor identifier, high byte in bank 80, low byte in bank 0.
    if (lerRegistrador(c, 0x804F) != 0x5C || lerRegistrador(c, 0x004F) != 0xA3) return std::nullopt;
  }
  return c;
}

std::optional<ChipPlaca> detectarITE(const std::shared_ptr<portaLPC>& p) {
  uint16_t id = 0;
  if (p->reg() == 0x4E) {
    // A second chip on 4E is often left in configuration mode by the firmware.
    id = p->cfgWord(0x20);
    if (id == 0xFFFF) id = 0;
  }
  if (id == 0) {
    p->entrarITE();
    id = p->cfgWord(0x20);
  }
  auto mod = sensoresITE(id);
  if (mod.modelo.empty()) {
    if (id != 0 && id != 0xFFFF) p->sairITE();
    return std::nullopt;
  }
  p->acharBARs();
  p->selecionar(0x04);
  auto [a, b] = baseDuasVezes(*p);
  p->sairITE();
  if (a != b || a < 0x100 || (a & 0xF007) != 0) return std::nullopt;

  ChipPlaca c;
  c.Nome = "ITE " + mod.modelo;
  c.tipo = chipITE;
  c.porta = p;
  c.base = a;
  c.nTemps = mod.temperaturas;
  c.nFans = mod.ventoinhas;
  c.bancoITE = mod.banco;
  auto v = lerRegistrador(c, 0x58);   // vendor identifier
  if (!v || (*v != 0x90 && *v != 0x7F)) return std::nullopt;
  return c;
}

// --- Register access --------------------------------------------------------

std::optional<uint8_t> lerRegistrador(const ChipPlaca& c, uint16_t r) {
  portaLPC& p = *c.porta;
  const uint16_t b = c.base;
  const auto alto = static_cast<uint8_t>(r >> 8), baixo = static_cast<uint8_t>(r & 0xFF);
  switch (c.tipo) {
    case nuvotonBancos:
      p.escrever(b + 5, 0x4E);
      p.escrever(b + 6, alto);
      p.escrever(b + 5, baixo);
      return p.lerSeDer(b + 6);
    case nuvotonPaginas: {
      // FF in the page register means the chip's own firmware is done with it.
      for (int i = 0; i < 50 && p.ler(b + 4) != 0xFF; ++i) std::this_thread::sleep_for(1ms);
      p.escrever(b + 4, 0xFF);
      p.escrever(b + 4, alto);
      p.escrever(b + 5, baixo);
      auto v = p.lerSeDer(b + 6);
      p.escrever(b + 4, 0xFF);
      return v;
    }
    case chipITE: {
      p.escrever(b + 5, baixo);
      auto v = p.lerSeDer(b + 6);
      if (!v) return std::nullopt;
      // The index reads back only when the chip really answered; the
      // IT8688E never echoes it.
      if (c.Nome != "ITE IT8688E" && p.ler(b + 5) != baixo) return std::nullopt;
      return v;
    }
  }
  return std::nullopt;
}

namespace {

void escreverITE(const ChipPlaca& c, uint8_t r, uint8_t v) {
  c.porta->escrever(c.base + 5, r);
  c.porta->escrever(c.base + 6, v);
}

// A register as the value tests see it: a failed read is FF, like a dead port.
uint8_t reg(const ChipPlaca& c, uint16_t r) { return lerRegistrador(c, r).value_or(0xFF); }

double comSinal(uint8_t v) { return static_cast<int8_t>(v); }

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

std::vector<LeituraPlaca> temperaturasPaginas(const ChipPlaca& c) {
  static constexpr const char* nomes[] = {"Processador", "Sistema", "VRM (MOS)", "Chipset (PCH)",
                                          "Soquete do processador", "Sensor 6", "Sensor 7", "Sensor 8",
                                          "Sensor 9", "Sensor 10", "Sensor 11"};
  std::vector<LeituraPlaca> r;
  for (int j = 0; j < 11; ++j) {
    double t = comSinal(reg(c, static_cast<uint16_t>(0x100 + 2 * j)));
    if (reg(c, static_cast<uint16_t>(0x101 + 2 * j)) & 0x80) t += 0.5;
    r.push_back({nomes[j], t});
  }
  return r;
}

std::vector<LeituraPlaca> temperaturasBancos(const ChipPlaca& c) {
  struct Vaga {
    uint16_t valor, meio, fonte;
  };
  static constexpr Vaga vagas[] = {{0x073, 0x074, 0x100}, {0x075, 0x076, 0x200}, {0x077, 0x078, 0x300},
                                   {0x079, 0x07A, 0x800}, {0x07B, 0x07C, 0x900}, {0x07D, 0x07E, 0xA00}};
  std::array<bool, 32> tomada{};
  std::vector<LeituraPlaca> r;
  for (const auto& v : vagas) {
    int fonte = reg(c, v.fonte) & 0x1F;
    const char* nome = nomeFonte(fonte);
    if (!nome || tomada[fonte]) continue;
    double t = comSinal(reg(c, v.valor));
    if (reg(c, v.meio) & 0x80) t += 0.5;
    // A slot out of range is unconnected: its source stays free for the
    // dedicated registers below.
    if (t > 125 || t < -55) continue;
    tomada[fonte] = true;
    r.push_back({nome, t});
  }
  if (!c.novo) return r;
  static constexpr std::pair<int, uint16_t> extras[] = {{1, 0x490}, {2, 0x491}, {3, 0x492}, {4, 0x493},
                                                        {5, 0x494}, {6, 0x495}, {19, 0x401}};
  for (auto [fonte, registrador] : extras) {
    if (tomada[fonte]) continue;
    double t = comSinal(reg(c, registrador));
    if (t <= 0 || t > 125) continue;
    tomada[fonte] = true;
    r.push_back({nomeFonte(fonte), t});
  }
  return r;
}

std::vector<LeituraPlaca> temperaturasITE(const ChipPlaca& c) {
  if (c.bancoITE) {
    // Bank 0 holds the temperature inputs.
    if (auto r06 = lerRegistrador(c, 0x06)) escreverITE(c, 0x06, static_cast<uint8_t>(*r06 & 0x9F));
  }
  static constexpr const char* gigabyte[] = {"Sistema",   "Chipset (PCH)", "Soquete do processador", "PCIe x16",
                                             "VRM (MOS)", "VSOC (MOS)",    "Sensor 7"};
  std::vector<LeituraPlaca> r;
  for (int i = 0; i < c.nTemps; ++i) {
    auto v = lerRegistrador(c, static_cast<uint16_t>(0x29 + i));
    // 127 is what an input with no diode reads.
    if (!v || static_cast<int8_t>(*v) <= 0 || *v == 0x7F) continue;
    std::string nome = c.gigabyte && i < 7 ? std::string(gigabyte[i]) : formatar("Sensor %d", i + 1);
    r.push_back({nome, comSinal(*v)});
  }
  return r;
}

}  // namespace

std::vector<LeituraPlaca> temperaturasDoChip(const ChipPlaca& c) {
  std::vector<LeituraPlaca> todas;
  if (!c.porta) return todas;
  switch (c.tipo) {
    case nuvotonBancos: todas = temperaturasBancos(c); break;
    case nuvotonPaginas: todas = temperaturasPaginas(c); break;
    case chipITE: todas = temperaturasITE(c); break;
    default: break;
  }
  std::vector<LeituraPlaca> r;
  for (auto& l : todas)
    if (l.C > 5 && l.C < 120) r.push_back(std::move(l));
  return r;
}

namespace {

std::vector<Ventoinha> ventoinhasBancos(const ChipPlaca& c) {
  int n = 6;
  if (texto::contem(c.Nome, "6779")) n = 5;
  for (const char* m : {"6796D-R", "6797", "6798", "6799"})
    if (texto::contem(c.Nome, m)) n = 7;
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

std::vector<Ventoinha> ventoinhasPaginas(const ChipPlaca& c) {
  std::vector<Ventoinha> r;
  for (int i = 0; i < 16; ++i) {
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
      v.Nome = formatar("SYS_FAN (canal %d)", i - 1);
    }
    r.push_back(v);
  }
  return r;
}

std::vector<Ventoinha> ventoinhasITE(const ChipPlaca& c) {
  std::vector<Ventoinha> r;
  auto ligadas = lerRegistrador(c, 0x0C);
  if (!ligadas) return r;
  uint8_t L[] = {0x0D, 0x0E, 0x0F, 0x80, 0x82, 0x4C};
  uint8_t H[] = {0x18, 0x19, 0x1A, 0x81, 0x83, 0x4D};
  const bool it8665 = c.Nome == "ITE IT8665E";
  if (it8665 || c.Nome == "ITE IT8625E") {
    L[5] = 0x93;
    H[5] = 0x94;
  }
  const int n = std::min(c.nFans, 6);
  for (int i = 0; i < n; ++i) {
    if (i == 3 && !(*ligadas & 0x10)) continue;
    if (i == 4 && !(*ligadas & 0x20)) continue;
    if (i == 5 && !(*ligadas & 0x04) && !it8665) continue;
    auto baixo = lerRegistrador(c, L[i]);
    auto alto = lerRegistrador(c, H[i]);
    if (!baixo || !alto) continue;
    auto rpm = rpmITE16(*alto * 256 + *baixo);
    if (!rpm) continue;
    Ventoinha v;
    v.RPM = *rpm;
    if (i == 0) {
      v.Nome = "Ventoinha 1 (normalmente a do processador)";
      v.CPU = true;
    } else {
      v.Nome = formatar("Ventoinha %d", i + 1);
    }
    r.push_back(v);
  }
  return r;
}

}  // namespace

std::vector<Ventoinha> ventoinhasDoChip(const ChipPlaca& c) {
  if (!c.porta) return {};
  switch (c.tipo) {
    case nuvotonBancos: return ventoinhasBancos(c);
    case nuvotonPaginas: return ventoinhasPaginas(c);
    case chipITE: return ventoinhasITE(c);
    default: return {};
  }
}
