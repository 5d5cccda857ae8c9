// The surface scan's read rate against a plain reader of the same image:
// one complete scan (varrerDisco on a simulated drive, so the read-only
// direct open, the aligned buffer and the cell loop are all in) and a loop
// of 4 MB direct, synchronous reads from start to end, one request at a
// time, in the same run, taking turns on which goes first. Goal: "razao"
// (geometric mean of scan bytes per second of wall time / reference) of
// 0.95 or more.
// ZR_BENCH_PASTA picks the folder of the image (default: the temporary
// folder; it must be a file system with direct I/O, or both sides read the
// page cache), ZR_BENCH_MB its size (default 800), rounded up to a multiple
// of 800 MB: then every cell is a whole number of 4 MB reads, as the
// reference's are. (On a real disk a cell is gigabytes, and its one shorter
// last read is lost in the noise; on a small image it would be a quarter of
// the reads and measure the device's small-request cost, not the scan.)
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/simulated/armazenamento_simulado.h"
#include "platform/simulated/computador.h"
#include "checks/varredura.h"

namespace {

using Relogio = std::chrono::steady_clock;
constexpr std::size_t bloco = bytesLeituraVarredura;

// Bytes per second of the plain reader; 0 when it failed. Its buffer is
// taken as the scan takes its own, once per pass from the heap, 4 MB from the
// first 4096-byte boundary: how the memory under a direct read is backed
// changes its cost, so both sides get the same kind.
double referencia(const std::string& nome, uint64_t tamanho) {
  std::vector<unsigned char> memoria(bloco + 4096);
  unsigned char* buf = memoria.data() + (4096 - reinterpret_cast<std::uintptr_t>(memoria.data()) % 4096) % 4096;
  int fd = ::open(nome.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECT);
  if (fd < 0 && errno == EINVAL) fd = ::open(nome.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  auto t0 = Relogio::now();
  uint64_t feito = 0;
  while (feito < tamanho) {
    ssize_t r = ::pread(fd, buf, std::min<uint64_t>(bloco, tamanho - feito), static_cast<off_t>(feito));
    if (r <= 0) break;
    feito += static_cast<uint64_t>(r);
  }
  double s = std::chrono::duration<double>(Relogio::now() - t0).count();
  ::close(fd);
  return feito == tamanho && s > 0 ? static_cast<double>(tamanho) / s : 0;
}

void VarreduraDeDisco(benchmark::State& st) {
  const char* pasta = std::getenv("ZR_BENCH_PASTA");
  const char* mb = std::getenv("ZR_BENCH_MB");
  const uint64_t celula = celulasVarredura * bloco;
  const uint64_t pedido = static_cast<uint64_t>(mb ? std::max(1L, std::atol(mb)) : 800) * 1048576;
  const uint64_t tamanho = (pedido + celula - 1) / celula * celula;
  namespace fs = std::filesystem;
  fs::path nome = fs::path(pasta ? pasta : fs::temp_directory_path().string()) /
                  (".varredura-bench-" + std::to_string(::getpid()) + ".img");
  {
    std::ofstream f(nome, std::ios::binary);
    std::vector<char> b(bloco);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i * 131 + 7);
    for (uint64_t feito = 0; feito < tamanho && f; feito += b.size()) f.write(b.data(), b.size());
    if (!f) {
      st.SkipWithError("não deu para gravar a imagem");
      return;
    }
  }
  // The image on the disk before anything is timed.
  if (int fd = ::open(nome.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  struct Apagar {
    fs::path p;
    ~Apagar() {
      std::error_code ec;
      fs::remove(p, ec);
    }
  } apagar{nome};

  auto c = ComputadorSimulado::carregar(R"({"admin": true, "discos": [{"numero": 0, "tamanhoBytes": )" +
                                            std::to_string(tamanho) + R"(, "imagem": ")" + nome.string() + R"("}]})",
                                        {});
  if (!c) {
    st.SkipWithError(c.error().mensagem.c_str());
    return;
  }
  auto armazenamento = armazenamentoSimulado(*c);
  referencia(nome.string(), tamanho);  // untimed: whatever the device caches, both find it so

  std::vector<double> razoes;
  int volta = 0;
  for (auto _ : st) {
    double ref = 0, taxa = 0;
    VarreduraDisco v;
    auto varrerTudo = [&] {
      auto t0 = Relogio::now();
      v = varrerDisco(*armazenamento, 0, true, orcamentoVarredura, {});
      double s = std::chrono::duration<double>(Relogio::now() - t0).count();
      taxa = s > 0 ? static_cast<double>(tamanho) / s : 0;
    };
    if (volta++ % 2 == 0) {
      ref = referencia(nome.string(), tamanho);
      varrerTudo();
    } else {
      varrerTudo();
      ref = referencia(nome.string(), tamanho);
    }
    if (!v.Erro.empty() || !v.Completa || v.Erros > 0 || ref <= 0) {
      st.SkipWithError(!v.Erro.empty() ? v.Erro.c_str() : "a leitura não foi completa");
      return;
    }
    razoes.push_back(std::log(taxa / ref));
    st.counters["varredura_MBs"] = taxa / 1048576;
    st.counters["ref_MBs"] = ref / 1048576;
    st.counters["lentos"] = static_cast<double>(v.Lentos);
  }
  // Each order runs equally often, so whatever the second reader gains
  // from the first cancels out in the geometric mean.
  double soma = 0;
  for (double r : razoes) soma += r;
  if (!razoes.empty()) st.counters["razao"] = std::exp(soma / static_cast<double>(razoes.size()));
  st.counters["MB"] = static_cast<double>(tamanho) / 1048576;
}

BENCHMARK(VarreduraDeDisco)->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
