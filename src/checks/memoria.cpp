#include "checks/memoria.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr int64_t maiorBlocoMB = 1024;
constexpr int64_t maiorBlocoRapidoMB = 128;
constexpr int64_t menorBlocoMB = 32;
constexpr std::size_t bytesPorMB = 1u << 20;
constexpr std::size_t palavrasPorTrecho = 512;  // 4 KiB

// Words from `de` to `ate` that differ from p XOR i.
int64_t contarErradas(const uint64_t* palavras, std::size_t de, std::size_t ate, uint64_t p) {
  int64_t erros = 0;
  for (std::size_t i = de; i < ate; ++i) erros += palavras[i] != (p ^ static_cast<uint64_t>(i));
  return erros;
}

// Hands the block back however the test ends.
class Bloco {
 public:
  Bloco(const RecursosMemoria& r, void* p, std::size_t bytes) : r_(r), p_(p), bytes_(bytes) {}
  ~Bloco() { r_.devolver(p_, bytes_); }
  Bloco(const Bloco&) = delete;
  Bloco& operator=(const Bloco&) = delete;

 private:
  const RecursosMemoria& r_;
  void* p_;
  std::size_t bytes_;
};

}  // namespace

int64_t memoriaLivreMB(Sistema& sistema) {
  return static_cast<int64_t>(sistema.memoria().livreBytes / bytesPorMB);
}

// A plain sequential loop over 64-bit words that the compiler can vectorise.
void escreverPadrao(uint64_t* palavras, std::size_t n, uint64_t p) {
#pragma GCC unroll 4
  for (std::size_t i = 0; i < n; ++i) palavras[i] = p ^ static_cast<uint64_t>(i);
}

// A count per word costs more than the memory read it checks. So the
// differences of each 4 KiB stretch are ORed together, and only a stretch
// with a difference somewhere is counted word by word.
int64_t conferirPadrao(const uint64_t* palavras, std::size_t n, uint64_t p) {
  int64_t erros = 0;
  std::size_t i = 0;
  for (; i + palavrasPorTrecho <= n; i += palavrasPorTrecho) {
    uint64_t diferenca = 0;
#pragma GCC unroll 4
    for (std::size_t j = i; j < i + palavrasPorTrecho; ++j) diferenca |= (palavras[j] ^ p) ^ static_cast<uint64_t>(j);
    if (diferenca != 0) erros += contarErradas(palavras, i, i + palavrasPorTrecho, p);
  }
  return erros + contarErradas(palavras, i, n, p);
}

std::string textoMemoriaNaoTestada(const TesteMemoria& t) {
  if (t.Erro.empty()) return "não deu para testar a memória";
  return "não deu para testar a memória: " + t.Erro;
}

TesteMemoria testarMemoria(Sistema& sistema, bool rapido) { return testarMemoria(sistema, rapido, RecursosMemoria{}); }

TesteMemoria testarMemoria(Sistema& sistema, bool rapido, const RecursosMemoria& recursos) {
  TesteMemoria t;
  int64_t tamanho = std::min(rapido ? maiorBlocoRapidoMB : maiorBlocoMB, memoriaLivreMB(sistema) / 3);
  tamanho = std::max(tamanho, menorBlocoMB);
  t.MBTestados = tamanho;

  const std::size_t bytes = static_cast<std::size_t>(tamanho) * bytesPorMB;
  auto obtido = recursos.obter(bytes);
  if (!obtido || !*obtido) {
    // The run goes on without a memory figure; the reason is kept for the technician.
    t.MBTestados = 0;
    t.Erro = obtido ? "o sistema não deu a memória" : obtido.error().mensagem;
    return t;
  }
  Bloco guarda(recursos, *obtido, bytes);
  auto* palavras = static_cast<uint64_t*>(*obtido);
  const std::size_t n = bytes / sizeof(uint64_t);

  const auto inicio = recursos.agora();
  int64_t mb = 0;
  for (uint64_t p : padroesMemoria) {
    escreverPadrao(palavras, n, p);
    // The check must read the memory back, not what the compiler knows was written.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t.Erros += conferirPadrao(palavras, n, p);
    mb += 2 * tamanho;
  }
  const double segundos = std::chrono::duration<double>(recursos.agora() - inicio).count();
  if (segundos > 0) t.VelMBs = static_cast<double>(mb) / segundos;
  return t;
}
