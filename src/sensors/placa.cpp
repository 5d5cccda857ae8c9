#include "sensors/placa.h"

#include <algorithm>

#include "base/texto.h"

using namespace std::chrono_literals;

namespace {

// The system-wide mutex, held for one scope. Without the facility there is
// no other monitor to keep off the chip (the program goes on without it).
class TravaISA {
 public:
  TravaISA(AcessoHardware* hw, std::chrono::milliseconds limite) : hw_(hw), ok_(!hw || hw->pegarTravaISA(limite)) {}
  ~TravaISA() {
    if (hw_ && ok_) hw_->soltarTravaISA();
  }
  TravaISA(const TravaISA&) = delete;
  TravaISA& operator=(const TravaISA&) = delete;
  explicit operator bool() const { return ok_; }

 private:
  AcessoHardware* hw_;
  bool ok_;
};

}  // namespace

SensoresPlaca::SensoresPlaca(std::vector<ChipPlaca> chips, std::shared_ptr<AcessoHardware> hw)
    : chips_(std::move(chips)), hw_(std::move(hw)) {}

SensoresPlaca::~SensoresPlaca() { fechar(); }

std::vector<std::string> SensoresPlaca::nomesDosChips() {
  std::lock_guard trava(mu_);
  std::vector<std::string> r;
  for (const auto& c : chips_) r.push_back(c.Nome);
  return r;
}

std::vector<LeituraPlaca> SensoresPlaca::ler() {
  std::lock_guard trava(mu_);
  std::vector<LeituraPlaca> r;
  {
    TravaISA isa(hw_.get(), 50ms);
    if (!isa) return r;
    for (std::size_t i = 0; i < chips_.size(); ++i)
      for (auto& l : temperaturasDoChip(chips_[i])) {
        if (i > 0) l.Nome += " (2º chip)";
        r.push_back(std::move(l));
      }
  }
  std::stable_sort(r.begin(), r.end(),
                   [](const LeituraPlaca& a, const LeituraPlaca& b) { return ordemSensor(a.Nome) < ordemSensor(b.Nome); });
  return r;
}

std::vector<Ventoinha> SensoresPlaca::lerVentoinhas() {
  std::lock_guard trava(mu_);
  std::vector<Ventoinha> r;
  TravaISA isa(hw_.get(), 50ms);
  if (!isa) return r;
  for (std::size_t i = 0; i < chips_.size(); ++i)
    for (auto& v : ventoinhasDoChip(chips_[i])) {
      if (i > 0) {
        // Only the first chip's header is the processor's.
        v.Nome += " (2º chip)";
        v.CPU = false;
      }
      r.push_back(std::move(v));
    }
  return r;
}

void SensoresPlaca::fechar() {
  std::lock_guard trava(mu_);
  for (auto& c : chips_)
    if (c.porta) c.porta->fechar();
  chips_.clear();
}

Resultado<std::shared_ptr<SensoresPlaca>> abrirSensoresPlaca(const CarregadorModulo& carregar,
                                                             const std::string& fabricantePlaca,
                                                             std::shared_ptr<AcessoHardware> hw) {
  const bool gigabyte = texto::contem(texto::minusculas(fabricantePlaca), "gigabyte");
  std::vector<ChipPlaca> chips;
  {
    TravaISA isa(hw.get(), 200ms);
    if (!isa) return falha("outro programa está usando o chip da placa");
    for (uint16_t reg : {uint16_t{0x2E}, uint16_t{0x4E}}) {
      auto aberta = abrirPortaLPC(carregar, reg);
      if (!aberta) {
        for (auto& c : chips) c.porta->fechar();
        return std::unexpected(aberta.error());
      }
      std::shared_ptr<portaLPC> porta = std::move(*aberta);
      auto chip = detectarChip(porta);
      if (!chip) {
        porta->fechar();
        continue;
      }
      chip->gigabyte = gigabyte;
      chips.push_back(std::move(*chip));
    }
  }
  if (chips.empty()) return falha("a placa não tem chip de sensores conhecido (notebook costuma não ter)");
  return std::make_shared<SensoresPlaca>(std::move(chips), std::move(hw));
}

int ordemSensor(std::string_view nome) {
  const std::string n = texto::minusculas(nome);
  if (texto::comeca(n, "placa") || texto::comeca(n, "sistema")) return 0;
  if (texto::comeca(n, "soquete")) return 1;
  if (texto::contem(n, "vrm") || texto::contem(n, "vsoc")) return 2;
  if (texto::comeca(n, "chipset")) return 3;
  if (texto::comeca(n, "processador")) return 4;
  return 5;
}
