// The load workers with their stops counted rather than timed, and faults
// injected into the cycles and into the memory between the passes.
#include "checks/estresse_trabalho.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Stops at the (n + 1)-th look: n cycles or chunks run.
Prazo depoisDe(int n) {
  auto vistos = std::make_shared<std::atomic<int>>(0);
  return Prazo([vistos, n] { return vistos->fetch_add(1) >= n; });
}

TEST(TrabalhadorCPU, CiclosDaCargaRealBatemComAReferencia) {
  contadores c;
  trabalhadorCPU(cicloDeReferencia(), depoisDe(3), c);
  EXPECT_EQ(c.ciclos.load(), 3);
  EXPECT_EQ(c.erros.load(), 0);
}

TEST(TrabalhadorCPU, CadaCicloDiferenteContaUmErro) {
  const ResultadoCiclo ref = cicloDeReferencia();
  // Every third cycle comes back disturbed, in turn in the sum's lowest bit,
  // in the digest, and as the sum with the other zero sign.
  int n = 0;
  CicloCPU perturbado = [&] {
    ResultadoCiclo r = ref;
    ++n;
    if (n % 3 == 0) {
      switch ((n / 3) % 3) {
        case 0: r.S = std::bit_cast<double>(std::bit_cast<uint64_t>(r.S) ^ 1); break;
        case 1: r.D[31] ^= 0x80; break;
        case 2: r.S = -r.S; break;
      }
    }
    return r;
  };
  contadores c;
  trabalhadorCPU(ref, depoisDe(10), c, perturbado);
  EXPECT_EQ(c.ciclos.load(), 10);
  EXPECT_EQ(c.erros.load(), 3);

  // Two workers share the counters.
  contadores dois;
  n = 0;
  const Prazo prazo = depoisDe(4);
  CicloCPU sempreErrado = [&] {
    ResultadoCiclo r = ref;
    r.D[0] ^= 1;
    return r;
  };
  std::thread t([&] { trabalhadorCPU(ref, prazo, dois, sempreErrado); });
  trabalhadorCPU(ref, prazo, dois, sempreErrado);
  t.join();
  EXPECT_EQ(dois.ciclos.load(), 4);
  EXPECT_EQ(dois.erros.load(), 4);
}

TEST(TrabalhadorMemoria, PadraoExatoComRotacaoPorPasse) {
  // Pass 1 of worker 1 at index 0 is just K; index 1 is G rotated by 1.
  const uint64_t k1 = douradoEstresse + passoEstresse;
  EXPECT_EQ(esperadoMemoria(0, 1, 1), k1);
  EXPECT_EQ(esperadoMemoria(1, 1, 1), std::rotl(douradoEstresse, 1) ^ k1);
  // Pass 64 has no rotation; worker 2 has its own base.
  EXPECT_EQ(esperadoMemoria(3, 1, 64), (3 * douradoEstresse) ^ (douradoEstresse + 64 * passoEstresse));
  EXPECT_EQ(esperadoMemoria(3, 2, 5), std::rotl(3 * douradoEstresse, 5) ^ (2 * douradoEstresse + 5 * passoEstresse));
}

TEST(TrabalhadorMemoria, TresPassesDeixamOComplementoDoUltimo) {
  // Two whole chunks and a short one: three chunks per pass.
  const std::size_t n = 2 * palavrasPorTrecho + 100;
  std::vector<uint64_t> parte(n, 0);
  contadores c;
  trabalhadorMemoria(parte.data(), n, 3, depoisDe(9), c);
  EXPECT_EQ(c.erros.load(), 0);
  EXPECT_EQ(c.bytes.load(), static_cast<int64_t>(3 * n * 32));
  std::size_t diferentes = 0;
  for (std::size_t i = 0; i < n; ++i) diferentes += parte[i] != ~esperadoMemoria(i, 3, 3);
  EXPECT_EQ(diferentes, 0u);

  // Stopped after the first chunk of pass 2: that chunk holds pass 2, the rest pass 1.
  std::fill(parte.begin(), parte.end(), 0);
  contadores d;
  trabalhadorMemoria(parte.data(), n, 3, depoisDe(4), d);
  EXPECT_EQ(parte[10], ~esperadoMemoria(10, 3, 2));
  EXPECT_EQ(parte[palavrasPorTrecho + 10], ~esperadoMemoria(palavrasPorTrecho + 10, 3, 1));
  EXPECT_EQ(d.bytes.load(), static_cast<int64_t>((n + palavrasPorTrecho) * 32));
}

TEST(TrabalhadorMemoria, PalavraTrocadaContaNaLeituraSeguinte) {
  const std::size_t n = palavrasPorTrecho + 7;
  std::vector<uint64_t> parte(n, 0);
  // After every write of the pattern one bit of word 5 flips; after the
  // complement of pass 2, word n - 1 (in the short chunk) changes too.
  GanchoMemoria gancho = [pass = 0](int etapa, uint64_t* t, std::size_t m, std::size_t inicio) mutable {
    if (etapa == 1 && inicio == 0) {
      ++pass;
      t[5] ^= 1ull << 40;
    }
    if (etapa == 2 && pass == 2 && inicio + m == palavrasPorTrecho + 7) t[m - 1] = 0;
  };
  contadores c;
  trabalhadorMemoria(parte.data(), n, 1, depoisDe(6), c, gancho);  // three passes of two chunks
  EXPECT_EQ(c.erros.load(), 3 + 1);
  // The complement written after the check is right again.
  EXPECT_EQ(parte[5], ~esperadoMemoria(5, 1, 3));
}

// The variant the program runs, without hooks: a word that another thread
// keeps changing (as a failing cell would) is seen between the write and the
// check. The outside writes race with the worker on purpose: that is what a
// fault looks like to it.
TEST(TrabalhadorMemoria, VarianteDoProgramaContaPalavraMudadaPorOutraThread) {
  const std::size_t n = 2 * palavrasPorTrecho;
  std::vector<uint64_t> parte(n, 0);
  const std::size_t alvo = palavrasPorTrecho + 12345;  // inside the second chunk
  constexpr uint64_t estranho = 0x0F0F0F0F0F0F0F0Full;
  std::atomic<bool> fim{false}, comecou{false};
  std::thread vizinho([&] {
    std::atomic_ref<uint64_t> palavra(parte[alvo]);
    while (!fim.load(std::memory_order_relaxed)) {
      palavra.store(estranho, std::memory_order_relaxed);
      comecou.store(true, std::memory_order_relaxed);
    }
  });
  while (!comecou.load()) std::this_thread::yield();

  contadores c;
  // Until the first error is counted; a worker that never reads the memory
  // back stops after many passes and fails below.
  auto vistos = std::make_shared<std::atomic<int>>(0);
  Prazo prazo([&c, vistos] { return c.erros.load() > 0 || vistos->fetch_add(1) >= 200000; });
  trabalhadorMemoria(parte.data(), n, 1, prazo, c);
  fim = true;
  vizinho.join();
  EXPECT_GE(c.erros.load(), 1);
  // At most the two checks of that one word in the pass that saw it.
  EXPECT_LE(c.erros.load(), 2);
  EXPECT_LT(vistos->load(), 200000);
}

TEST(TrabalhadorMemoria, ParteVaziaNaoFazNada) {
  contadores c;
  trabalhadorMemoria(nullptr, 0, 1, depoisDe(5), c);
  EXPECT_EQ(c.bytes.load(), 0);
}

}  // namespace
