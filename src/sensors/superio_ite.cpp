// The ITE chips: one index/data pair reaches the monitor, and the chip's
// model fixes how many temperature inputs and fans it has.
#include "sensors/superio_familia.h"

#include <algorithm>
#include <string>

#include "base/formato.h"

using superio::comSinal;

// The four bytes go to the index port itself, and the last one depends on the port: 55 for 2E, AA
// for 4E.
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
  // Register 02 gets the value 02; the data port is the one right after the index port.
  escrever(reg_, 0x02);
  escrever(reg_ + 1, 0x02);
}

// An unknown id gives an empty model with zero counts, which detectarITE takes as "not an ITE
// chip". The name does not always follow the id: 8733 is the IT8792E and 8695 the IT87952E.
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

std::optional<int64_t> rpmITE16(int contagem) {
  if (contagem == 0xFFFF) return 0;
  // Also keeps zero out of the division. The first count accepted is 64: 1350000 / 128 + 0.5
  // truncates to 10547 RPM.
  if (contagem <= 63) return std::nullopt;
  return static_cast<int64_t>(1350000.0 / (2.0 * contagem) + 0.5);
}

namespace {

void escreverITE(const ChipPlaca& c, uint8_t r, uint8_t v) {
  c.porta->escrever(c.base + 5, r);
  c.porta->escrever(c.base + 6, v);
}

// Holds no state, so one constant object serves every ITE chip; the port, base and model come from
// the ChipPlaca.
struct FamiliaITE final : FamiliaSuperIO {
  std::optional<uint8_t> lerRegistrador(const ChipPlaca& c, uint16_t r) const override {
    portaLPC& p = *c.porta;
    const uint16_t b = c.base;
    const auto baixo = static_cast<uint8_t>(r & 0xFF);
    // The index at base + 5 must be set before the data at base + 6 is read. Only the low byte of
    // r counts, as the bank is chosen by bits in register 06 and not by the register number.
    p.escrever(b + 5, baixo);
    auto v = p.lerSeDer(b + 6);
    if (!v) return std::nullopt;
    // The index reads back only when the chip really answered; the
    // IT8688E never echoes it.
    if (c.Nome != "ITE IT8688E" && p.ler(b + 5) != baixo) return std::nullopt;
    return v;
  }

  std::vector<LeituraPlaca> temperaturas(const ChipPlaca& c) const override {
    // The mask 9F clears bits 5 and 6 and keeps the rest, so E1 becomes 81. If register 06 can't
    // be read, nothing is written to it.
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
      // The number follows the input and not the list position, so a skipped input leaves a gap:
      // after Sensor 1 may come Sensor 3.
      std::string nome = c.gigabyte && i < 7 ? std::string(gigabyte[i]) : formatar("Sensor %d", i + 1);
      r.push_back({nome, comSinal(*v)});
    }
    return r;
  }

  std::vector<Ventoinha> ventoinhas(const ChipPlaca& c) const override {
    std::vector<Ventoinha> r;
    // Register 0C holds the enable bits of fans 4 to 6. Without it there is no telling which are
    // in use, so the list stays empty. The bank is not selected here; these reads use the one
    // already set.
    auto ligadas = lerRegistrador(c, 0x0C);
    if (!ligadas) return r;
    uint8_t L[] = {0x0D, 0x0E, 0x0F, 0x80, 0x82, 0x4C};
    uint8_t H[] = {0x18, 0x19, 0x1A, 0x81, 0x83, 0x4D};
    const bool it8665 = c.Nome == "ITE IT8665E";
    // These two models keep the count of fan 6 at 93 and 94 instead of 4C and 4D.
    if (it8665 || c.Nome == "ITE IT8625E") {
      L[5] = 0x93;
      H[5] = 0x94;
    }
    const int n = std::min(c.nFans, 6);
    for (int i = 0; i < n; ++i) {
      // Fans 1 to 3 have no enable test. With 0C at 03, fans 4, 5 and 6 are skipped, except fan 6
      // on the IT8665E.
      if (i == 3 && !(*ligadas & 0x10)) continue;
      if (i == 4 && !(*ligadas & 0x20)) continue;
      if (i == 5 && !(*ligadas & 0x04) && !it8665) continue;
      auto baixo = lerRegistrador(c, L[i]);
      auto alto = lerRegistrador(c, H[i]);
      if (!baixo || !alto) continue;
      // High byte 03 and low byte 00 make 768, which is 879 RPM.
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
};

// Detected chips keep a plain pointer to this object, so it must live as long as the program.
const FamiliaITE ite;

}  // namespace

std::optional<ChipPlaca> detectarITE(const std::shared_ptr<portaLPC>& p) {
  uint16_t id = 0;
  if (p->reg() == 0x4E) {
    // A second chip on 4E is often left in configuration mode by the firmware.
    id = p->cfgWord(0x20);
    // A failed or unanswered read counts as no id, so the normal entry sequence below is tried.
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
  auto [a, b] = superio::baseDuasVezes(*p);
  // Done before the base is judged, so that a refused chip also gets the exit sequence.
  p->sairITE();
  // The mask F007 refuses a base of 1000 or more and one not aligned to 8: A60 passes, A44 fails
  // because of bit 2.
  if (a != b || a < 0x100 || (a & 0xF007) != 0) return std::nullopt;

  ChipPlaca c;
  c.Nome = "ITE " + mod.modelo;
  c.tipo = chipITE;
  c.porta = p;
  c.base = a;
  c.nTemps = mod.temperaturas;
  c.nFans = mod.ventoinhas;
  c.bancoITE = mod.banco;
  // Must be set before the vendor read below, since lerRegistrador gives nothing for a chip
  // without a family.
  c.familia = &ite;
  auto v = lerRegistrador(c, 0x58);   // vendor identifier
  if (!v || (*v != 0x90 && *v != 0x7F)) return std::nullopt;
  return c;
}
