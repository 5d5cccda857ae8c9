#include "sensors/pawnio_chamada.h"

#include <algorithm>

namespace {

void gravarLE64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint64_t lerLE64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}

}  // namespace

std::vector<uint8_t> entradaDaChamada(std::string_view funcao, std::span<const uint64_t> entradas) {
  std::vector<uint8_t> b(tamanhoNomeFuncaoPawnIO + 8 * entradas.size(), 0);
  std::size_t n = std::min(funcao.size(), tamanhoNomeFuncaoPawnIO - 1);
  std::copy_n(funcao.begin(), n, b.begin());
  for (std::size_t i = 0; i < entradas.size(); ++i) gravarLE64(b.data() + tamanhoNomeFuncaoPawnIO + 8 * i, entradas[i]);
  return b;
}

std::vector<uint64_t> saidasDaChamada(std::span<const uint8_t> saida, std::size_t informados) {
  // A driver that claims more than the buffer holds is believed only up to the buffer.
  std::size_t n = std::min(informados, saida.size()) / 8;
  std::vector<uint64_t> r(n);
  for (std::size_t i = 0; i < n; ++i) r[i] = lerLE64(saida.data() + 8 * i);
  return r;
}

ModuloPawnIO::ModuloPawnIO(std::unique_ptr<DispositivoPawnIO> dispositivo) : d_(std::move(dispositivo)) {}

ModuloPawnIO::~ModuloPawnIO() { fechar(); }

Resultado<std::vector<uint64_t>> ModuloPawnIO::executar(std::string_view funcao, std::span<const uint64_t> entradas,
                                                        std::size_t saidas) {
  if (!d_) return falha("o módulo do PawnIO já foi fechado");
  auto entrada = entradaDaChamada(funcao, entradas);
  std::vector<uint8_t> saida(8 * saidas, 0);
  auto n = d_->executar(entrada, saida);
  if (!n) return std::unexpected(n.error());
  auto valores = saidasDaChamada(saida, *n);
  if (valores.size() < saidas) return falha(erroRespostaCurta);
  valores.resize(saidas);
  return valores;
}

void ModuloPawnIO::fechar() {
  if (!d_) return;
  d_->fechar();
  d_.reset();
}
