// The NVMe health log: the page taken out of the property-query reply with
// bounds checks, then its fields applied.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "reading/teste/discos.h"
#include "reading/smart.h"

namespace az = armazenamento;

namespace {

// A reply as the driver writes it: descriptor, protocol data, then the page.
std::vector<uint8_t> resposta(const std::vector<uint8_t>& pagina, uint32_t deslocamento = 40,
                              std::optional<uint32_t> comprimento = std::nullopt) {
  std::vector<uint8_t> r(8 + deslocamento + pagina.size(), 0);
  az::gravarLE32(r, 0, 48);
  az::gravarLE32(r, 4, 48);
  az::gravarLE32(r, 8, az::protocoloNVMe);
  az::gravarLE32(r, 12, az::dadoPaginaDeLog);
  az::gravarLE32(r, 24, deslocamento);
  az::gravarLE32(r, 28, comprimento.value_or(static_cast<uint32_t>(pagina.size())));
  std::copy(pagina.begin(), pagina.end(), r.begin() + 8 + deslocamento);
  return r;
}

TEST(SmartNVMe, PaginaDeUmSSDDeVerdade) {
  auto pagina = discos_teste::bytesDe("nvme-samsung-970evoplus-1tb.hex");
  ASSERT_EQ(pagina.size(), 512u);
  auto lida = paginaDoNVMe(resposta(pagina));
  ASSERT_TRUE(lida.has_value()) << lida.error().mensagem;
  EXPECT_EQ(*lida, pagina);

  SaudeDisco s;
  s.Fontes = {"SMART"};
  s.HorasLigado = 10;  // the drive's own log overwrites earlier sources
  aplicarNVMe(s, *lida);
  EXPECT_EQ(s.Fontes, (std::vector<std::string>{"SMART", "NVMe"}));
  EXPECT_EQ(s.AvisoCritico, 0);
  EXPECT_FALSE(s.PrevFalha);
  EXPECT_EQ(s.Temperatura, 39);
  EXPECT_EQ(s.ReservaDisp, 100);
  EXPECT_EQ(s.Desgaste, 2);
  EXPECT_NEAR(s.TBGravados, 15.9921, 1e-4);
  EXPECT_EQ(s.HorasLigado, 6543);
  EXPECT_EQ(s.ErrosMidia, 0);
  EXPECT_EQ(s.Realocados, -1);  // not an NVMe field
}

TEST(SmartNVMe, TemperaturaEAvisoCritico) {
  auto base = discos_teste::bytesDe("nvme-samsung-970evoplus-1tb.hex");
  struct Caso {
    uint16_t kelvin;
    uint8_t aviso;
    int64_t temperatura;
    bool prevFalha;
  };
  const Caso casos[] = {
      {310, 0x00, 37, false}, {0, 0x00, -1, false},   // not reported: left unknown
      {200, 0x00, -1, false}, {330, 0x04, 57, true},  // bit 2: reliability degraded
      {330, 0x08, 57, true},                          // bit 3: read-only
      {330, 0x01, 57, false},                         // spare below threshold only
      {330, 0x02, 57, false},                         // temperature only
  };
  for (const auto& c : casos) {
    auto p = base;
    p[0] = c.aviso;
    p[1] = static_cast<uint8_t>(c.kelvin);
    p[2] = static_cast<uint8_t>(c.kelvin >> 8);
    SaudeDisco s;
    aplicarNVMe(s, p);
    EXPECT_EQ(s.Temperatura, c.temperatura) << c.kelvin;
    EXPECT_EQ(s.AvisoCritico, c.aviso);
    EXPECT_EQ(s.PrevFalha, c.prevFalha) << int(c.aviso);
  }
  // A failure predicted by SMART stays predicted.
  SaudeDisco s;
  s.PrevFalha = true;
  aplicarNVMe(s, base);
  EXPECT_TRUE(s.PrevFalha);
}

TEST(SmartNVMe, PaginaCurtaOuContadoresNoMaximo) {
  auto p = discos_teste::bytesDe("nvme-samsung-970evoplus-1tb.hex");
  SaudeDisco s;
  aplicarNVMe(s, std::span(p).first(175));
  EXPECT_TRUE(s.Fontes.empty());
  EXPECT_EQ(s.Temperatura, -1);
  aplicarNVMe(s, std::span(p).first(176));
  EXPECT_EQ(s.ErrosMidia, 0);
  EXPECT_EQ(s.HorasLigado, 6543);

  std::fill(p.begin() + 48, p.begin() + 64, 0xff);
  std::fill(p.begin() + 128, p.begin() + 144, 0xff);
  std::fill(p.begin() + 160, p.begin() + 176, 0xff);
  SaudeDisco m;
  aplicarNVMe(m, p);
  EXPECT_EQ(m.HorasLigado, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(m.ErrosMidia, std::numeric_limits<int64_t>::max());
  EXPECT_TRUE(std::isfinite(m.TBGravados));
  EXPECT_GT(m.TBGravados, 0);
}

TEST(SmartNVMe, RespostasQueApontamParaForaSaoRecusadas) {
  std::vector<uint8_t> pagina(512, 0x11);
  const auto inteira = resposta(pagina);
  auto curta = paginaDoNVMe(std::span(inteira).first(47));
  ASSERT_FALSE(curta.has_value());
  EXPECT_EQ(curta.error().mensagem, "resposta curta do NVMe");

  // Offset and length as the reply claims them, over a reply of 560 bytes.
  auto alegando = [&](uint32_t deslocamento, uint32_t comprimento) {
    auto r = inteira;
    az::gravarLE32(r, 24, deslocamento);
    az::gravarLE32(r, 28, comprimento);
    return r;
  };
  const std::vector<uint8_t> invalidas[] = {
      resposta(std::vector<uint8_t>(199, 1)),  // reports fewer than 200 bytes
      alegando(40, 513),                       // one byte past the reply
      alegando(41, 512),
      alegando(40, 0xFFFFFFFF),   // length near the top
      alegando(0xFFFFFFF0, 512),  // offset that would wrap in 32 bits
      alegando(0xFFFFFFFF, 0xFFFFFFFF),
  };
  for (const auto& r : invalidas) {
    auto x = paginaDoNVMe(r);
    ASSERT_FALSE(x.has_value());
    EXPECT_EQ(x.error().mensagem, "resposta inválida do NVMe");
  }

  // Another offset is followed, and a page of exactly 200 bytes is taken.
  auto r = paginaDoNVMe(resposta(std::vector<uint8_t>(200, 7), 56));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, std::vector<uint8_t>(200, 7));
}

TEST(SmartNVMe, PedidoAoDiscoPeloArmazenamento) {
  auto pagina = discos_teste::bytesDe("nvme-samsung-970evoplus-1tb.hex");
  auto m = discos_teste::maquina({{"discos",
                                   {{{"numero", 0}, {"barramento", 17}, {"nvmeLog", discos_teste::hex(pagina)}},
                                    {{"numero", 1}, {"barramento", 11}}}}});
  auto r = smartNVMe(m.plataforma, 0);
  ASSERT_TRUE(r.has_value()) << r.error().mensagem;
  EXPECT_EQ(*r, pagina);
  EXPECT_FALSE(smartNVMe(m.plataforma, 1).has_value());  // the drive refuses the log
  EXPECT_FALSE(smartNVMe(m.plataforma, 2).has_value());  // no such drive
  EXPECT_FALSE(smartNVMe(m.plataforma, int64_t{1} << 40).has_value());
  EXPECT_FALSE(smartNVMe(Plataforma{}, 0).has_value());
}

}  // namespace
