// Emulated board chips for the Super I/O and board-sensor tests, and the
// helpers the Super I/O tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/simulated/hardware_simulado.h"
#include "sensors/superio.h"

namespace superio_teste {

using json = nlohmann::ordered_json;

// NCT6798D (banked, "novo"), monitor locked until detection unlocks it.
// Slots: SYSTIN 33.5, CPUTIN 45, CPUTIN again (duplicate), AUXTIN0 at −56
// (unconnected), then the dedicated registers give AUXTIN0 38 and the PCH 48.
// Fans: SYS 1000 RPM (count 1350), CPU 1200 RPM (count 1125).
inline json nct6798(const std::string& porta = "2E") {
  return json::parse(R"({"porta": ")" + porta + R"(", "familia": "nuvoton-bancos", "id": "D42B", "base": "295",
    "bloqueado": true,
    "registros": {
      "100": 1, "073": 33, "074": "80",
      "200": 2, "075": 45,
      "300": 2, "077": 50,
      "800": 3, "079": -56,
      "900": 0, "A00": 31,
      "490": 99, "492": 38, "493": 0, "401": 48,
      "4B0": 42, "4B1": 6, "4B2": 35, "4B3": 5
    }})");
}

// NCT6687D (paged). Processador 52.5, Sistema 30, VRM 70, chipset at exactly
// 120 and socket at exactly 5 (both dropped). Fans: CPU 150 RPM, pump
// `bomba` RPM, channel 2 at 900; channels 3 to 15 unconnected (FFFF).
inline json nct6687(int bomba) {
  json j = json::parse(R"({"porta": "2E", "familia": "nuvoton-paginas", "id": "D592", "base": "2A0",
    "registros": {"100": 52, "101": "80", "102": 30, "104": 70, "106": 120, "108": 5,
                  "140": 0, "141": 150, "144": 3, "145": 132}})");
  j["registros"]["142"] = bomba >> 8;
  j["registros"]["143"] = bomba & 0xFF;
  for (int i = 3; i < 16; ++i) {
    char k[8];
    std::snprintf(k, sizeof k, "%X", 0x140 + 2 * i);
    j["registros"][k] = 255;
    std::snprintf(k, sizeof k, "%X", 0x141 + 2 * i);
    j["registros"][k] = 255;
  }
  return j;
}

// IT8686E: inputs 30, 127 (absent), 45, −128, 60, 50, 40. Fans (enable bits
// 0C = 37): 1 at 1000 RPM, 2 unconnected, 3 stopped (FFFF), 4 at 1500, 5
// unconnected, 6 at 879.
inline json it8686() {
  return json::parse(R"({"porta": "2E", "familia": "ite", "id": "8686", "base": "A40",
    "registros": {"29": 30, "2A": 127, "2B": 45, "2C": -128, "2D": 60, "2E": 50, "2F": 40,
                  "0C": "37", "0D": "A3", "18": "02", "0F": "FF", "1A": "FF",
                  "80": "C2", "81": "01", "4C": "00", "4D": "03"}})");
}

// IT8792E as a second chip on 4E, left in configuration mode: two inputs, one fan.
inline json it8792() {
  return json::parse(R"({"porta": "4E", "familia": "ite", "id": "8733", "base": "A60", "modoConfigSempre": true,
    "registros": {"29": 41, "2A": 36, "0C": "01", "0D": "A3", "18": "02"}})");
}

inline std::shared_ptr<simulado::HardwareSimulado> hardware(json chips, json extra = json::object()) {
  json s = std::move(extra);
  s["superio"] = std::move(chips);
  auto h = simulado::hardwareSimulado(s);
  EXPECT_TRUE(h) << (h ? "" : h.error().mensagem);
  return h ? *h : nullptr;
}

inline CarregadorModulo carregador(std::shared_ptr<simulado::HardwareSimulado> h) {
  return [h](TipoModulo t) -> Resultado<std::unique_ptr<Modulo>> { return h->modulo(t); };
}

// Bytes the code wrote to a configuration port itself.
inline std::vector<uint64_t> escritosNaPorta(const simulado::HardwareSimulado& h, uint64_t porta) {
  std::vector<uint64_t> r;
  for (const auto& c : h.chamadas())
    if (c.funcao == "ioctl_pio_outb" && c.entradas.size() == 2 && c.entradas[0] == porta) r.push_back(c.entradas[1]);
  return r;
}

inline std::shared_ptr<portaLPC> porta(const std::shared_ptr<simulado::HardwareSimulado>& h, uint16_t reg) {
  auto p = abrirPortaLPC(carregador(h), reg);
  EXPECT_TRUE(p);
  return p ? std::shared_ptr<portaLPC>(std::move(*p)) : nullptr;
}

inline std::vector<std::pair<std::string, double>> nomesEValores(const std::vector<LeituraPlaca>& l) {
  std::vector<std::pair<std::string, double>> r;
  for (const auto& x : l) r.emplace_back(x.Nome, x.C);
  return r;
}

struct Giro {
  std::string nome;
  int64_t rpm;
  bool cpu, bomba;
  bool operator==(const Giro&) const = default;
};
inline std::vector<Giro> giros(const std::vector<Ventoinha>& v) {
  std::vector<Giro> r;
  for (const auto& x : v) r.push_back({x.Nome, x.RPM, x.CPU, x.Bomba});
  return r;
}

}  // namespace superio_teste
