#include "sensors/pawnio_chamada.h"

#include <gtest/gtest.h>

#include "sensors/teste/pawnio.h"

namespace {

std::unique_ptr<DispositivoDeTeste> dispositivo(std::shared_ptr<DispositivoDeTeste::Registros> reg) {
  auto d = std::make_unique<DispositivoDeTeste>();
  d->reg = std::move(reg);
  return d;
}

// The driver writes `valores` and reports `informados` bytes.
auto responde(std::vector<uint64_t> valores, std::size_t informados) {
  return [valores, informados](std::span<const uint8_t>, std::span<uint8_t> saida) -> Resultado<std::size_t> {
    for (std::size_t i = 0; i < valores.size() && 8 * i + 8 <= saida.size(); ++i)
      for (int b = 0; b < 8; ++b) saida[8 * i + b] = static_cast<uint8_t>(valores[i] >> (8 * b));
    return informados;
  };
}

}  // namespace

TEST(ChamadaPawnIO, NomeEmTrintaEDoisBytesEEntradasLittleEndian) {
  uint64_t entradas[] = {0x19C, 0x0102030405060708ull};
  auto b = entradaDaChamada("ioctl_read_msr", entradas);
  ASSERT_EQ(b.size(), 32u + 16u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data())), "ioctl_read_msr");
  for (std::size_t i = 14; i < 32; ++i) EXPECT_EQ(b[i], 0) << i;
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 32, b.begin() + 40), (std::vector<uint8_t>{0x9C, 0x01, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 40, b.end()),
            (std::vector<uint8_t>{0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}));
  EXPECT_EQ(entradaDaChamada("ioctl_find_bars", {}).size(), 32u);
}

TEST(ChamadaPawnIO, NomeDeTrintaEDoisOuMaisChegaCortadoEmTrintaEUm) {
  auto reg = std::make_shared<DispositivoDeTeste::Registros>();
  ModuloPawnIO m(dispositivo(reg));
  for (std::string nome : {std::string(31, 'a'), std::string(32, 'b'), std::string(40, 'c')}) {
    (void)m.executar(nome, {}, 0);
    const auto& b = reg->entradas.back();
    ASSERT_EQ(b.size(), 32u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), 31), nome.substr(0, 31));
    EXPECT_EQ(b[31], 0) << nome.size();
  }
}

TEST(ChamadaPawnIO, SaidasPelosBytesInformados) {
  struct Caso {
    std::size_t pedidas, informados;
    std::vector<uint64_t> escritas;
    bool curta;
  };
  const Caso casos[] = {
      {1, 8, {0x1122334455667788ull}, false},
      {2, 16, {7, 9}, false},
      {1, 12, {5}, false},          // a partial word beyond the asked one does not count
      {2, 8, {7, 9}, true},         // one value for two asked: short
      {1, 7, {5}, true},            // less than a whole word
      {1, 0, {}, true},
      {1, 64, {3}, false},          // a driver claiming more than the buffer is held to it
      {0, 0, {}, false},
  };
  for (const auto& c : casos) {
    auto reg = std::make_shared<DispositivoDeTeste::Registros>();
    auto d = dispositivo(reg);
    d->resposta = responde(c.escritas, c.informados);
    ModuloPawnIO m(std::move(d));
    uint64_t in[] = {1};
    auto r = m.executar("ioctl_read_smn", in, c.pedidas);
    EXPECT_EQ(reg->tamanhosSaida.back(), 8 * c.pedidas);
    if (c.curta) {
      ASSERT_FALSE(r) << c.informados;
      EXPECT_EQ(r.error().mensagem, "resposta curta");
    } else {
      ASSERT_TRUE(r) << c.informados;
      EXPECT_EQ(*r, std::vector<uint64_t>(c.escritas.begin(), c.escritas.begin() + c.pedidas));
    }
  }
}

TEST(ChamadaPawnIO, ErroDoDispositivoEModuloFechado) {
  auto reg = std::make_shared<DispositivoDeTeste::Registros>();
  auto d = dispositivo(reg);
  d->resposta = [](std::span<const uint8_t>, std::span<uint8_t>) -> Resultado<std::size_t> {
    return falha("O dispositivo não está pronto.", 21);
  };
  ModuloPawnIO m(std::move(d));
  auto r = m.executar("ioctl_pio_inb", {}, 1);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensagem, "O dispositivo não está pronto.");
  EXPECT_EQ(r.error().codigoSistema, 21);
  m.fechar();
  m.fechar();
  EXPECT_EQ(reg->fechados, 1);
  EXPECT_FALSE(m.executar("ioctl_pio_inb", {}, 1));
  EXPECT_EQ(reg->entradas.size(), 1u);   // nothing reaches a closed handle
}
