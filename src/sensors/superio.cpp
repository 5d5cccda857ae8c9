#include "sensors/superio.h"

#include <chrono>
#include <thread>

#include "sensors/superio_familia.h"

using namespace std::chrono_literals;

// --- The port ---------------------------------------------------------------
// The families' configuration-mode sequences are in their own files.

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

// --- Detection --------------------------------------------------------------

std::pair<uint16_t, uint16_t> superio::baseDuasVezes(portaLPC& p) {
  uint16_t a = p.cfgWord(0x60);
  std::this_thread::sleep_for(1ms);
  uint16_t b = p.cfgWord(0x60);
  return {a, b};
}

std::optional<ChipPlaca> detectarChip(const std::shared_ptr<portaLPC>& p) {
  if (auto c = detectarNuvoton(p)) return c;
  return detectarITE(p);
}

// --- Reading ----------------------------------------------------------------

std::optional<uint8_t> lerRegistrador(const ChipPlaca& c, uint16_t r) {
  if (!c.porta || !c.familia) return std::nullopt;
  return c.familia->lerRegistrador(c, r);
}

std::vector<LeituraPlaca> temperaturasDoChip(const ChipPlaca& c) {
  std::vector<LeituraPlaca> r;
  if (!c.porta || !c.familia) return r;
  for (auto& l : c.familia->temperaturas(c))
    if (l.C > 5 && l.C < 120) r.push_back(std::move(l));
  return r;
}

std::vector<Ventoinha> ventoinhasDoChip(const ChipPlaca& c) {
  if (!c.porta || !c.familia) return {};
  return c.familia->ventoinhas(c);
}
