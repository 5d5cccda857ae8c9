// Memory test: the size rules, the passes, the block always handed back.
#include "checks/memoria.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/formato.h"
#include "platform/simulated/computador.h"

namespace {

using Relogio = std::chrono::steady_clock;

std::shared_ptr<ComputadorSimulado> computadorComLivre(int64_t livreMB) {
  auto c = ComputadorSimulado::carregar(
      formatar(R"({"memoria": {"totalMB": 16384, "livreMB": %d}})", livreMB), {});
  EXPECT_TRUE(c) << (c ? "" : c.error().mensagem);
  return *c;
}

// Records what the test asked of the system and hands real blocks on, or
// refuses every block.
struct SistemaDeBlocos {
  bool recusar = false;
  std::vector<std::size_t> pedidos;
  std::vector<std::pair<void*, std::size_t>> obtidos, devolvidos;

  RecursosMemoria recursos() {
    RecursosMemoria r;
    r.obter = [this](std::size_t bytes) -> Resultado<void*> {
      pedidos.push_back(bytes);
      if (recusar) return falha("sem memória");
      auto p = obterBlocoMemoria(bytes);
      if (p) obtidos.emplace_back(*p, bytes);
      return p;
    };
    r.devolver = [this](void* p, std::size_t bytes) {
      devolvidos.emplace_back(p, bytes);
      devolverBlocoMemoria(p, bytes);
    };
    return r;
  }
};

struct CasoTamanho {
  int64_t livreMB;
  bool rapido;
  int64_t esperadoMB;
};

TEST(TestarMemoria, TamanhoDoBlocoPelaMemoriaLivre) {
  const CasoTamanho casos[] = {
      {90, false, 32},     // 90 / 3 = 30, raised to the smallest block
      {2000, true, 128},   // the quick run's largest block
      {2000, false, 666},  // a third, integer division
      {6000, false, 1024}, // the largest block
      {0, false, 32},      // the system did not say: still the smallest block
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(formatar("livre %d MB, rapido %v", c.livreMB, c.rapido));
    auto pc = computadorComLivre(c.livreMB);
    EXPECT_EQ(memoriaLivreMB(*pc), c.livreMB);
    // The block is refused: the size asked shows the rule, and the quiet
    // failure path gives an empty figure with nothing to hand back.
    SistemaDeBlocos s;
    s.recusar = true;
    TesteMemoria t = testarMemoria(*pc, c.rapido, s.recursos());
    ASSERT_EQ(s.pedidos.size(), 1u);
    EXPECT_EQ(s.pedidos[0], static_cast<std::size_t>(c.esperadoMB) << 20);
    EXPECT_EQ(t.MBTestados, 0);
    EXPECT_EQ(t.Erros, 0);
    EXPECT_EQ(t.VelMBs, 0);
    EXPECT_TRUE(s.devolvidos.empty());
  }
}

TEST(TestarMemoria, TestaOBlocoEODevolve) {
  auto pc = computadorComLivre(90);
  SistemaDeBlocos s;
  RecursosMemoria r = s.recursos();
  // Half a second from the start of the passes to their end.
  std::vector<Relogio::time_point> horas = {Relogio::time_point{} + std::chrono::seconds(10),
                                            Relogio::time_point{} + std::chrono::milliseconds(10500)};
  std::size_t lidas = 0;
  r.agora = [&] { return horas.at(lidas++); };

  TesteMemoria t = testarMemoria(*pc, false, r);
  EXPECT_EQ(t.MBTestados, 32);
  EXPECT_EQ(t.Erros, 0);
  // Four patterns, each 32 MB written and 32 MB read, in 0.5 s.
  EXPECT_DOUBLE_EQ(t.VelMBs, 4 * 2 * 32 / 0.5);
  ASSERT_EQ(s.obtidos.size(), 1u);
  EXPECT_EQ(s.devolvidos, s.obtidos);
}

// A block the system will not give: nothing tested, and the line says so
// with the system's reason instead of a clean result.
TEST(TestarMemoria, BlocoRecusadoDizPorQue) {
  auto pc = computadorComLivre(90);
  struct Caso {
    const char* nome;
    std::function<Resultado<void*>(std::size_t)> obter;
    std::string linha;
    bool seguidoDoMotivo;  // the system's own words follow
  };
  const Caso casos[] = {
      {"recusado com motivo", [](std::size_t) -> Resultado<void*> { return falha("sem memória"); },
       "não deu para testar a memória: sem memória", false},
      {"sem bloco nem motivo", [](std::size_t) -> Resultado<void*> { return nullptr; },
       "não deu para testar a memória: o sistema não deu a memória", false},
      // The real facility asked for more than any computer has.
      {"o sistema de verdade", [](std::size_t) { return obterBlocoMemoria(std::size_t{1} << 60); },
       "não deu para testar a memória: não consegui reservar 1099511627776 MB de memória: ", true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    RecursosMemoria r;
    r.obter = c.obter;
    r.devolver = [](void*, std::size_t) { ADD_FAILURE() << "nada a devolver"; };
    TesteMemoria t = testarMemoria(*pc, false, r);
    EXPECT_EQ(t.MBTestados, 0);
    EXPECT_EQ(t.Erros, 0);
    EXPECT_EQ(t.VelMBs, 0);
    const std::string linha = textoMemoriaNaoTestada(t);
    if (c.seguidoDoMotivo) {
      EXPECT_EQ(linha.substr(0, c.linha.size()), c.linha);
      EXPECT_GT(linha.size(), c.linha.size()) << linha;
    } else {
      EXPECT_EQ(linha, c.linha);
    }
  }

  SistemaDeBlocos s;
  EXPECT_EQ(testarMemoria(*pc, true, s.recursos()).Erro, "");
}

TEST(TestarMemoria, SemTempoMedidoNaoHaVelocidade) {
  auto pc = computadorComLivre(90);
  SistemaDeBlocos s;
  RecursosMemoria r = s.recursos();
  r.agora = [] { return Relogio::time_point{}; };
  TesteMemoria t = testarMemoria(*pc, true, r);
  EXPECT_EQ(t.MBTestados, 32);
  EXPECT_EQ(t.VelMBs, 0);
  EXPECT_EQ(s.devolvidos, s.obtidos);
}

TEST(PassesDeMemoria, EscreveOPadraoComOIndiceEContaCadaPalavraErrada) {
  // Two whole 4 KiB stretches and a piece of one.
  constexpr std::size_t n = 2 * 512 + 100;
  std::vector<uint64_t> bloco(n);
  for (uint64_t p : padroesMemoria) {
    SCOPED_TRACE(formatar("padrão %016x", p));
    escreverPadrao(bloco.data(), n, p);
    EXPECT_EQ(bloco[0], p);
    EXPECT_EQ(bloco[5], p ^ 5);
    EXPECT_EQ(bloco[n - 1], p ^ (n - 1));
    EXPECT_EQ(conferirPadrao(bloco.data(), n, p), 0);

    // Flipped bits: two words side by side, one in the second stretch, the
    // very last word.
    bloco[0] ^= 1;
    bloco[1] ^= uint64_t{1} << 63;
    bloco[700] ^= uint64_t{1} << 31;
    bloco[n - 1] ^= uint64_t{1} << 17;
    EXPECT_EQ(conferirPadrao(bloco.data(), n, p), 4);
    // Another pattern's contents are wrong everywhere under this one.
    escreverPadrao(bloco.data(), n, ~p);
    EXPECT_EQ(conferirPadrao(bloco.data(), n, p), static_cast<int64_t>(n));
  }
}

}  // namespace
