#include "platform/simulated/hardware_simulado.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <mutex>
#include <string_view>

#include "base/formato.h"
#include "platform/simulated/leitor.h"

namespace simulado {

namespace {

using json = nlohmann::ordered_json;

thread_local int processadorAtual = 0;
thread_local std::optional<uint64_t> mascaraAtual;

// --- Reading the section ------------------------------------------------------

// The hardware section says only what it expected.
const Leitor ler(Leitor::Achado::cala);

// Hexadecimal text, with or without "0x".
Resultado<uint64_t> hex(std::string_view s, const std::string& onde) {
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
  if (s.empty() || s.size() > 16) return falha(formatar("%s: \"%s\" não é um número hexadecimal", onde, s));
  uint64_t n = 0;
  for (char c : s) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return falha(formatar("%s: \"%s\" não é um número hexadecimal", onde, s));
    n = n * 16 + static_cast<uint64_t>(d);
  }
  return n;
}

// A number written as a JSON integer (decimal) or as hexadecimal text.
Resultado<uint64_t> numero(const json& v, const std::string& onde, uint64_t maximo) {
  Resultado<uint64_t> n = 0;
  if (v.is_string()) {
    n = hex(v.get<std::string>(), onde);
    if (!n) return n;
  } else if (v.is_number_unsigned()) {
    n = v.get<uint64_t>();
  } else {
    return ler.esperava(onde, "um número inteiro ou um texto hexadecimal", v);
  }
  if (*n > maximo) return falha(formatar("%s: %d passa de %d", onde, *n, maximo));
  return n;
}

// A register byte; a negative integer is a signed temperature.
Resultado<uint8_t> byteRegistro(const json& v, const std::string& onde) {
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    auto n = v.get<int64_t>();
    if (n < -128) return falha(formatar("%s: %d não cabe num byte", onde, n));
    return static_cast<uint8_t>(static_cast<int8_t>(n));
  }
  auto n = numero(v, onde, 0xFF);
  if (!n) return std::unexpected(n.error());
  return static_cast<uint8_t>(*n);
}

Resultado<std::map<uint64_t, uint64_t>> mapa(const json& v, const std::string& onde, uint64_t maxChave,
                                             uint64_t maxValor) {
  if (auto f = ler.objeto(v, onde); !f) return std::unexpected(f.error());
  std::map<uint64_t, uint64_t> r;
  for (const auto& [k, x] : v.items()) {
    // The value is checked before the key.
    auto valor = numero(x, em(onde, k), maxValor);
    if (!valor) return std::unexpected(valor.error());
    auto chave = hex(k, em(onde, k));
    if (!chave) return std::unexpected(chave.error());
    r[*chave] = *valor;
  }
  for (const auto& [k, x] : r)
    if (k > maxChave) return falha(formatar("%s: registro %X fora da faixa", onde, k));
  return r;
}

Resultado<ChipEmulado> lerChip(const json& v, const std::string& onde) {
  if (auto f = ler.objeto(v, onde); !f) return std::unexpected(f.error());
  ChipEmulado c;
  if (auto* x = campo(v, "porta")) {
    auto n = numero(*x, em(onde, "porta"), 0xFFFF);
    if (!n) return std::unexpected(n.error());
    c.porta = static_cast<uint16_t>(*n);
    if (c.porta != 0x2E && c.porta != 0x4E) return falha(em(onde, "porta") + ": esperava \"2E\" ou \"4E\"");
  }
  const std::string familias = em(onde, "familia") + ": esperava \"nuvoton-bancos\", \"nuvoton-paginas\" ou \"ite\"";
  auto* f = campo(v, "familia");
  if (!f || !f->is_string()) return falha(familias);
  const auto familia = f->get<std::string>();
  if (familia == "nuvoton-bancos") {
    c.familia = FamiliaChip::nuvotonBancos;
  } else if (familia == "nuvoton-paginas") {
    c.familia = FamiliaChip::nuvotonPaginas;
  } else if (familia == "ite") {
    c.familia = FamiliaChip::ite;
  } else {
    return falha(familias);
  }
  for (auto [nome, destino] : {std::pair{"id", &c.id}, std::pair{"base", &c.base}}) {
    if (auto* x = campo(v, nome)) {
      auto n = numero(*x, em(onde, nome), 0xFFFF);
      if (!n) return std::unexpected(n.error());
      *destino = static_cast<uint16_t>(*n);
    }
  }
  for (auto [nome, destino] : {std::pair{"bloqueado", &c.bloqueado}, std::pair{"modoConfigSempre", &c.modoConfigSempre},
                               std::pair{"semEco", &c.semEco}}) {
    if (auto* x = campo(v, nome)) {
      auto b = ler.booleano(*x, em(onde, nome));
      if (!b) return std::unexpected(b.error());
      *destino = *b;
    }
  }
  const uint64_t maxReg = c.familia == FamiliaChip::ite ? 0xFF : 0xFFFF;
  if (auto* x = campo(v, "registros")) {
    const std::string o = em(onde, "registros");
    if (auto f = ler.objeto(*x, o); !f) return std::unexpected(f.error());
    for (const auto& [k, r] : x->items()) {
      auto n = hex(k, em(o, k));
      if (!n) return std::unexpected(n.error());
      if (*n > maxReg) return falha(formatar("%s: registro %X fora da faixa", o, *n));
      auto b = byteRegistro(r, em(o, k));
      if (!b) return std::unexpected(b.error());
      c.registros[static_cast<uint16_t>(*n)] = *b;
    }
  }
  if (auto* x = campo(v, "config")) {
    auto m = mapa(*x, em(onde, "config"), 0x2F, 0xFF);
    if (!m) return std::unexpected(m.error());
    for (const auto& [k, r] : *m) c.config[static_cast<uint8_t>(k)] = static_cast<uint8_t>(r);
  }
  return c;
}

Falha lerProcessador(const json& x, const std::string& o, ProcessadorEmulado& p) {
  if (auto f = ler.objeto(x, o); !f) return f;
  if (auto* m = campo(x, "msr")) {
    const std::string om = em(o, "msr");
    if (auto f = ler.objeto(*m, om); !f) return f;
    for (const auto& [k, v] : m->items()) {
      auto n = hex(k, em(om, k));
      if (!n) return std::unexpected(n.error());
      auto& valores = p.msr[*n];
      if (v.is_array()) {
        for (std::size_t i = 0; i < v.size(); ++i) {
          auto x = numero(v[i], em(em(om, k), std::to_string(i + 1)), ~0ull);
          if (!x) return std::unexpected(x.error());
          valores.push_back(*x);
        }
      } else {
        auto x = numero(v, em(om, k), ~0ull);
        if (!x) return std::unexpected(x.error());
        valores.push_back(*x);
      }
    }
  }
  if (auto* m = campo(x, "smn")) {
    auto r = mapa(*m, em(o, "smn"), 0xFFFFFFFF, 0xFFFFFFFF);
    if (!r) return std::unexpected(r.error());
    p.smn = std::move(*r);
  }
  if (auto* m = campo(x, "miscctl")) {
    auto r = mapa(*m, em(o, "miscctl"), 0xFFF, 0xFFFFFFFF);
    if (!r) return std::unexpected(r.error());
    p.miscctl = std::move(*r);
  }
  return {};
}

// --- The emulated chips -------------------------------------------------------

struct EstadoChip {
  ChipEmulado d;
  bool modoConfig = false;
  int passo = 0;              // how far into the entry sequence the written bytes are
  uint8_t ldn = 0;
  uint8_t indiceCfg = 0;      // index written to the configuration port itself
  std::map<uint8_t, uint8_t> globais;
  std::map<std::pair<uint8_t, uint8_t>, uint8_t> doDispositivo;
  uint8_t indice = 0, banco = 0, pagina = 0xFF;   // hardware monitor

  explicit EstadoChip(ChipEmulado c) : d(std::move(c)) {
    modoConfig = d.modoConfigSempre;
    const uint8_t monitor = d.familia == FamiliaChip::ite ? 0x04 : 0x0B;
    doDispositivo[{monitor, 0x60}] = static_cast<uint8_t>(d.base >> 8);
    doDispositivo[{monitor, 0x61}] = static_cast<uint8_t>(d.base & 0xFF);
    if (d.bloqueado) globais[0x28] = 0x10;
    for (auto [k, v] : d.config) globais[k] = v;
    if (d.familia == FamiliaChip::nuvotonBancos) {
      d.registros.try_emplace(0x004F, 0xA3);
      d.registros.try_emplace(0x804F, 0x5C);
    }
    if (d.familia == FamiliaChip::ite) d.registros.try_emplace(0x58, 0x90);
  }

  bool ite() const { return d.familia == FamiliaChip::ite; }
  bool trancado() const { return d.familia != FamiliaChip::ite && (globais.count(0x28) && (globais.at(0x28) & 0x10)); }
  uint16_t base() const { return static_cast<uint16_t>(d.base & ~7u); }

  uint8_t lerCfg(uint8_t i) const {
    if (!modoConfig) return 0xFF;
    if (i == 0x20) return static_cast<uint8_t>(d.id >> 8);
    if (i == 0x21) return static_cast<uint8_t>(d.id & 0xFF);
    if (i == 0x07) return ldn;
    if (i < 0x30) {
      auto it = globais.find(i);
      return it == globais.end() ? 0 : it->second;
    }
    auto it = doDispositivo.find({ldn, i});
    return it == doDispositivo.end() ? 0 : it->second;
  }

  void escreverCfg(uint8_t i, uint8_t v) {
    if (!modoConfig) return;
    if (i == 0x07) {
      ldn = v;
    } else if (i == 0x02 && ite()) {
      if ((v & 0x02) && !d.modoConfigSempre) modoConfig = false;
    } else if (i == 0x20 || i == 0x21) {
      // identification is read-only
    } else if (i < 0x30) {
      globais[i] = v;
    } else {
      doDispositivo[{ldn, i}] = v;
    }
  }

  // A byte written to the configuration port.
  void escreverPorta(uint8_t v) {
    if (ite()) {
      const uint8_t seq[] = {0x87, 0x01, 0x55, static_cast<uint8_t>(d.porta == 0x4E ? 0xAA : 0x55)};
      if (v == seq[passo]) {
        if (++passo == 4) {
          modoConfig = true;
          passo = 0;
          return;
        }
      } else {
        passo = v == 0x87 ? 1 : 0;
      }
    } else {
      if (v == 0x87) {
        if (++passo == 2) {
          modoConfig = true;
          passo = 0;
        }
        return;
      }
      passo = 0;
      if (v == 0xAA && modoConfig) {
        if (!d.modoConfigSempre) modoConfig = false;
        return;
      }
    }
    if (modoConfig) indiceCfg = v;
  }

  bool monitorTem(uint16_t porta) const { return d.base != 0 && porta >= base() && porta < base() + 8; }

  uint8_t reg(uint16_t r) const {
    auto it = d.registros.find(r);
    return it == d.registros.end() ? 0 : it->second;
  }

  uint8_t lerMonitor(uint16_t porta) const {
    if (trancado()) return 0xFF;
    const int o = porta - base();
    switch (d.familia) {
      case FamiliaChip::nuvotonBancos:
        if (o == 5) return indice;
        if (o == 6) return indice == 0x4E ? banco : reg(static_cast<uint16_t>(banco << 8 | indice));
        return 0xFF;
      case FamiliaChip::nuvotonPaginas:
        if (o == 4) return pagina;
        if (o == 5) return indice;
        if (o == 6) return reg(static_cast<uint16_t>(pagina << 8 | indice));
        return 0xFF;
      case FamiliaChip::ite:
        if (o == 5) return d.semEco ? static_cast<uint8_t>(indice ^ 0x80) : indice;
        if (o == 6) {
          // Bank bits set: the temperature and fan registers are elsewhere
          // (the vendor identifier shows in every bank).
          if (indice != 0x06 && indice != 0x58 && (reg(0x06) & 0x60)) return 0xFF;
          return reg(indice);
        }
        return 0xFF;
    }
    return 0xFF;
  }

  void escreverMonitor(uint16_t porta, uint8_t v) {
    if (trancado()) return;
    const int o = porta - base();
    switch (d.familia) {
      case FamiliaChip::nuvotonBancos:
        if (o == 5) indice = v;
        if (o == 6) {
          if (indice == 0x4E) {
            banco = v;
          } else {
            d.registros[static_cast<uint16_t>(banco << 8 | indice)] = v;
          }
        }
        break;
      case FamiliaChip::nuvotonPaginas:
        if (o == 4) pagina = v;
        if (o == 5) indice = v;
        if (o == 6) d.registros[static_cast<uint16_t>(pagina << 8 | indice)] = v;
        break;
      case FamiliaChip::ite:
        if (o == 5) indice = v;
        if (o == 6) d.registros[indice] = v;
        break;
    }
  }
};

class AcessoSimulado : public AcessoHardware {
 public:
  AcessoSimulado(int processadores, bool ocupada) : processadores_(processadores), ocupada_(ocupada) {}

  int processadoresLogicos() override { return processadores_; }

  std::optional<uint64_t> fixarNoProcessador(int p) override {
    // As on Windows: a processor the computer lacks (or past 64) is refused.
    if (p < 0 || p >= 64 || p >= processadores_) return std::nullopt;
    auto antes = mascaraAtual.value_or(todos());
    mascaraAtual = 1ull << p;
    processadorAtual = p;
    return antes;
  }

  void restaurarAfinidade(uint64_t mascara) override {
    mascaraAtual = mascara;
    processadorAtual = mascara ? std::countr_zero(mascara) : 0;
  }

  bool pegarTravaISA(std::chrono::milliseconds limite) override {
    if (ocupada_) return false;
    return isa_.try_lock_for(limite);
  }

  void soltarTravaISA() override {
    if (!ocupada_) isa_.unlock();
  }

 private:
  uint64_t todos() const { return processadores_ >= 64 ? ~0ull : (1ull << processadores_) - 1; }

  int processadores_;
  bool ocupada_;
  // Recursive like a Windows mutex, which its owner may take again.
  std::recursive_timed_mutex isa_;
};

}  // namespace

struct HardwareSimulado::Estado {
  DescricaoHardware d;
  mutable std::mutex mu;
  std::vector<EstadoChip> chips;
  std::vector<ChamadaModulo> chamadas;
  std::shared_ptr<AcessoSimulado> acesso;

  EstadoChip* chipNaPorta(uint16_t porta) {
    for (auto& c : chips)
      if (c.d.porta == porta) return &c;
    return nullptr;
  }
};

namespace {

class ModuloSimulado : public Modulo {
 public:
  ModuloSimulado(std::shared_ptr<HardwareSimulado::Estado> e, TipoModulo t) : e_(std::move(e)), tipo_(t) {}

  Resultado<std::vector<uint64_t>> executar(std::string_view funcao, std::span<const uint64_t> entradas,
                                            std::size_t saidas) override {
    std::lock_guard trava(e_->mu);
    e_->chamadas.push_back({tipo_, std::string(funcao), {entradas.begin(), entradas.end()}});
    if (fechado_) return falha("o identificador do módulo já foi fechado", 6);
    if (e_->d.funcoesComFalha.count(std::string(funcao)))
      return falha(formatar("o dispositivo não reconhece o comando (%s)", funcao), 1);
    auto r = responder(funcao, entradas);
    if (!r) return r;
    if (r->size() < saidas) return falha("resposta curta");
    r->resize(saidas);
    return r;
  }

  void fechar() override {
    std::lock_guard trava(e_->mu);
    fechado_ = true;
  }

 private:
  using Resposta = Resultado<std::vector<uint64_t>>;

  static std::unexpected<Erro> faltaEntrada() { return falha("parâmetro incorreto", 87); }

  Resposta responder(std::string_view f, std::span<const uint64_t> in) {
    const auto& cpu = e_->d.processador;
    switch (tipo_) {
      case TipoModulo::intel:
        if (f == "ioctl_read_msr") {
          if (in.size() < 1) return faltaEntrada();
          auto it = cpu.msr.find(in[0]);
          if (it == cpu.msr.end() || it->second.empty()) return falha("o processador recusou o registro", 1117);
          const auto& v = it->second;
          if (v.size() == 1) return std::vector<uint64_t>{v[0]};
          auto p = static_cast<std::size_t>(processadorDaThread());
          if (p >= v.size()) return falha("o processador recusou o registro", 1117);
          return std::vector<uint64_t>{v[p]};
        }
        break;
      case TipoModulo::amd17:
        if (f == "ioctl_read_smn") {
          if (in.size() < 1) return faltaEntrada();
          auto it = cpu.smn.find(in[0]);
          if (it == cpu.smn.end()) return falha("o processador recusou o registro", 1117);
          return std::vector<uint64_t>{it->second};
        }
        break;
      case TipoModulo::amd10:
        if (f == "ioctl_read_miscctl") {
          if (in.size() < 2) return faltaEntrada();
          auto it = cpu.miscctl.find(in[1]);
          if (in[0] != 0 || it == cpu.miscctl.end()) return falha("o processador recusou o registro", 1117);
          return std::vector<uint64_t>{it->second};
        }
        break;
      case TipoModulo::lpc: return responderLPC(f, in);
    }
    return falha(formatar("o módulo não tem a função %s", f), 1);
  }

  Resposta responderLPC(std::string_view f, std::span<const uint64_t> in) {
    const uint16_t cfg = slot_ == 1 ? 0x4E : 0x2E;
    EstadoChip* chip = e_->chipNaPorta(cfg);
    auto byte = [](uint64_t v) { return static_cast<uint8_t>(v); };
    if (f == "ioctl_select_slot") {
      if (in.size() < 1) return faltaEntrada();
      if (in[0] > 1) return faltaEntrada();
      slot_ = static_cast<int>(in[0]);
      return std::vector<uint64_t>{};
    }
    if (f == "ioctl_find_bars") return std::vector<uint64_t>{};
    if (f == "ioctl_superio_inb" || f == "ioctl_superio_inw") {
      if (in.size() < 1) return faltaEntrada();
      const auto i = byte(in[0]);
      if (f == "ioctl_superio_inb") return std::vector<uint64_t>{chip ? chip->lerCfg(i) : 0xFFu};
      uint64_t w = chip ? (uint64_t{chip->lerCfg(i)} << 8 | chip->lerCfg(static_cast<uint8_t>(i + 1))) : 0xFFFF;
      return std::vector<uint64_t>{w};
    }
    if (f == "ioctl_superio_outb") {
      if (in.size() < 2) return faltaEntrada();
      if (chip) chip->escreverCfg(byte(in[0]), byte(in[1]));
      return std::vector<uint64_t>{};
    }
    if (f == "ioctl_pio_inb") {
      if (in.size() < 1) return faltaEntrada();
      const auto porta = static_cast<uint16_t>(in[0]);
      if (e_->d.portasComFalha.count(porta)) return falha("falha de E/S no dispositivo", 1117);
      for (auto& c : e_->chips) {
        if (porta == c.d.porta + 1) return std::vector<uint64_t>{c.lerCfg(c.indiceCfg)};
        if (c.monitorTem(porta)) return std::vector<uint64_t>{c.lerMonitor(porta)};
      }
      return std::vector<uint64_t>{0xFF};   // nothing decodes this port
    }
    if (f == "ioctl_pio_outb") {
      if (in.size() < 2) return faltaEntrada();
      const auto porta = static_cast<uint16_t>(in[0]);
      const auto v = byte(in[1]);
      for (auto& c : e_->chips) {
        if (porta == c.d.porta) c.escreverPorta(v);
        else if (porta == c.d.porta + 1) c.escreverCfg(c.indiceCfg, v);
        else if (c.monitorTem(porta)) c.escreverMonitor(porta, v);
      }
      return std::vector<uint64_t>{};
    }
    return falha(formatar("o módulo não tem a função %s", f), 1);
  }

  std::shared_ptr<HardwareSimulado::Estado> e_;
  TipoModulo tipo_;
  int slot_ = 0;
  bool fechado_ = false;
};

}  // namespace

Resultado<DescricaoHardware> lerDescricaoHardware(const json& s) {
  const std::string onde = "hardware";
  if (auto f = ler.objeto(s, onde); !f) return std::unexpected(f.error());
  DescricaoHardware d;
  if (auto* x = campo(s, "processadores")) {
    auto n = numero(*x, em(onde, "processadores"), 1024);
    if (!n) return std::unexpected(n.error());
    d.processadores = static_cast<int>(*n);
  }
  if (d.processadores < 1) return falha(em(onde, "processadores") + ": precisa ser pelo menos 1");
  if (auto* x = campo(s, "travaOcupada")) {
    auto b = ler.booleano(*x, em(onde, "travaOcupada"));
    if (!b) return std::unexpected(b.error());
    d.travaOcupada = *b;
  }
  if (auto* x = campo(s, "processador"))
    if (auto f = lerProcessador(*x, em(onde, "processador"), d.processador); !f) return std::unexpected(f.error());
  if (auto* x = campo(s, "superio")) {
    const std::string o = em(onde, "superio");
    if (auto f = ler.lista(*x, o); !f) return std::unexpected(f.error());
    for (std::size_t i = 0; i < x->size(); ++i) {
      auto c = lerChip((*x)[i], em(o, std::to_string(i + 1)));
      if (!c) return std::unexpected(c.error());
      d.chips.push_back(std::move(*c));
    }
  }
  if (auto* x = campo(s, "portasComFalha")) {
    const std::string o = em(onde, "portasComFalha");
    if (auto f = ler.lista(*x, o); !f) return std::unexpected(f.error());
    for (const auto& p : *x) {
      auto n = numero(p, o, 0xFFFF);
      if (!n) return std::unexpected(n.error());
      d.portasComFalha.insert(static_cast<uint16_t>(*n));
    }
  }
  if (auto* x = campo(s, "funcoesComFalha")) {
    const std::string o = em(onde, "funcoesComFalha");
    if (auto f = ler.lista(*x, o); !f) return std::unexpected(f.error());
    for (const auto& p : *x) {
      if (!p.is_string()) return ler.esperava(o, "textos", p);
      d.funcoesComFalha.insert(p.get<std::string>());
    }
  }
  return d;
}

HardwareSimulado::HardwareSimulado(DescricaoHardware d) : e_(std::make_shared<Estado>()) {
  e_->d = std::move(d);
  for (const auto& c : e_->d.chips) e_->chips.emplace_back(c);
  e_->acesso = std::make_shared<AcessoSimulado>(e_->d.processadores, e_->d.travaOcupada);
}

HardwareSimulado::~HardwareSimulado() = default;

std::unique_ptr<Modulo> HardwareSimulado::modulo(TipoModulo tipo) { return std::make_unique<ModuloSimulado>(e_, tipo); }

std::shared_ptr<AcessoHardware> HardwareSimulado::acesso() { return e_->acesso; }

std::vector<ChamadaModulo> HardwareSimulado::chamadas() const {
  std::lock_guard trava(e_->mu);
  return e_->chamadas;
}

std::optional<uint8_t> HardwareSimulado::registro(uint16_t porta, uint16_t r) const {
  std::lock_guard trava(e_->mu);
  for (const auto& c : e_->chips)
    if (c.d.porta == porta) return c.reg(r);
  return std::nullopt;
}

Resultado<std::shared_ptr<HardwareSimulado>> hardwareSimulado(const json& secao) {
  auto d = lerDescricaoHardware(secao);
  if (!d) return std::unexpected(d.error());
  return std::make_shared<HardwareSimulado>(std::move(*d));
}

Resultado<std::unique_ptr<Modulo>> moduloSimulado(const json& secao, TipoModulo tipo) {
  auto h = hardwareSimulado(secao);
  if (!h) return std::unexpected(h.error());
  return (*h)->modulo(tipo);
}

int processadorDaThread() { return processadorAtual; }

}  // namespace simulado
