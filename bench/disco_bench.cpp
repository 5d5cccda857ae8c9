// The disk test's sequential write and read rates against a plain writer and
// reader with the same 1 MB block, the same direct, synchronous flags, one
// request at a time, in the same folder of the same file system. Goal: each
// at 0.9 or more of its reference ("razao" counters). ZR_BENCH_PASTA picks
// the folder (default: a simulated computer's drive under the temporary
// folder).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/simulated/armazenamento_simulado.h"
#include "platform/simulated/computador.h"
#include "checks/disco.h"

namespace {

using Relogio = std::chrono::steady_clock;
constexpr int blocos = 256;

double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

struct Taxas {
  double escrita = 0, leitura = 0;
};

// The reference: open, unlink, write the blocks, seek back, read them.
Taxas referencia(const std::string& pasta, const unsigned char* buf) {
  std::string nome = pasta + "/.referencia-disco.tmp";
  const int modo = O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_SYNC;
  int fd = ::open(nome.c_str(), modo | O_DIRECT, 0600);
  if (fd < 0 && errno == EINVAL) fd = ::open(nome.c_str(), modo, 0600);
  if (fd < 0) return {};
  ::unlink(nome.c_str());
  Taxas t;
  auto t0 = Relogio::now();
  for (int i = 0; i < blocos; ++i)
    if (::write(fd, buf, bytesBlocoDisco) != static_cast<ssize_t>(bytesBlocoDisco)) break;
  t.escrita = blocos / std::chrono::duration<double>(Relogio::now() - t0).count();
  ::lseek(fd, 0, SEEK_SET);
  auto t1 = Relogio::now();
  for (int i = 0; i < blocos; ++i)
    if (::read(fd, const_cast<unsigned char*>(buf), bytesBlocoDisco) <= 0) break;
  t.leitura = blocos / std::chrono::duration<double>(Relogio::now() - t1).count();
  ::close(fd);
  return t;
}

void TesteDeDisco(benchmark::State& st) {
  auto c = ComputadorSimulado::carregar(R"({"volumes": {"C:": {}}})", {});
  if (!c) {
    st.SkipWithError(c.error().mensagem.c_str());
    return;
  }
  auto computador = *c;
  const char* pedida = std::getenv("ZR_BENCH_PASTA");
  std::string pasta = pedida ? std::string(pedida) : *computador->caminhoNoHost("C:\\");
  auto armazenamento = armazenamentoSimulado(computador);

  // The test's own file goes where the reference writes: the C: of the
  // simulated computer, or the folder asked for.
  struct NaPasta final : Armazenamento {
    std::shared_ptr<Armazenamento> base;
    std::string pasta;
    Resultado<std::unique_ptr<DiscoAberto>> abrirDisco(int n) override { return base->abrirDisco(n); }
    Resultado<std::unique_ptr<ArquivoTeste>> criarArquivoTeste(const std::string&) override {
      return abrirArquivoTeste(pasta + "/" + std::string(nomeArquivoTeste));
    }
    std::optional<uint64_t> bytesLivres(const std::string& r) override { return base->bytesLivres(r); }
    std::string pastaTemporaria() override { return base->pastaTemporaria(); }
  } alvo;
  alvo.base = armazenamento;
  alvo.pasta = pasta;

  alignas(4096) static unsigned char buf[bytesBlocoDisco];
  if (!preencherAleatorio(buf, sizeof buf)) {
    st.SkipWithError("sem bytes aleatórios");
    return;
  }

  // Only the sequential phases are compared: once the test announces the
  // random phase its clock jumps past the phase's length.
  std::atomic<bool> aleatorio{false};
  RecursosDisco rec{[&] { return Relogio::now() + (aleatorio ? std::chrono::hours(1) : Relogio::duration{}); }};
  auto progresso = [&](const std::string& t) {
    if (t == "acesso aleatório") aleatorio = true;
  };

  std::vector<double> rEscrita, rLeitura;
  int volta = 0;
  for (auto _ : st) {
    Taxas ref;
    TesteDisco t;
    auto doTeste = [&] {
      aleatorio = false;
      t = testarVolume(alvo, "C:", blocos, std::chrono::seconds(600), progresso, rec);
    };
    if (volta++ % 2 == 0) {
      ref = referencia(pasta, buf);
      doTeste();
    } else {
      doTeste();
      ref = referencia(pasta, buf);
    }
    if (!t.Erro.empty() || ref.escrita <= 0 || ref.leitura <= 0) {
      st.SkipWithError(t.Erro.empty() ? "a referência falhou" : t.Erro.c_str());
      return;
    }
    rEscrita.push_back(t.EscritaMBs / ref.escrita);
    rLeitura.push_back(t.LeituraMBs / ref.leitura);
    st.counters["escrita_MBs"] = t.EscritaMBs;
    st.counters["ref_escrita_MBs"] = ref.escrita;
    st.counters["leitura_MBs"] = t.LeituraMBs;
    st.counters["ref_leitura_MBs"] = ref.leitura;
  }
  st.counters["razao_escrita"] = mediana(rEscrita);
  st.counters["razao_leitura"] = mediana(rLeitura);
}

BENCHMARK(TesteDeDisco)->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
