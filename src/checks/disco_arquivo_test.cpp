// The test on real files: the drive folders of a simulated computer, and the
// computer this build runs on (under Wine, its C: drive).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

#include "base/arquivos.h"
#include "platform/plataforma.h"
#include "reading/teste/discos.h"
#include "checks/disco.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A clock that moves 1 ms each time it is read, so the random phase ends
// after a few thousand reads whatever the disk's speed.
RecursosDisco relogioRapido() {
  auto t = std::make_shared<std::chrono::steady_clock::time_point>();
  return RecursosDisco{[t] { return *t += 1ms; }};
}

std::set<std::string> conteudo(const std::string& pasta) {
  std::set<std::string> r;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(caminho(pasta), ec)) r.insert(textoDoCaminho(e.path().filename()));
  return r;
}

// The real test file, failing its writes from the chosen call on.
class ArquivoQueFalha final : public ArquivoTeste {
 public:
  ArquivoQueFalha(std::unique_ptr<ArquivoTeste> real, int falhaDesde) : real_(std::move(real)), desde_(falhaDesde) {}
  Resultado<std::size_t> gravar(const void* d, std::size_t n) override {
    if (++gravacoes_ >= desde_) return falha("O dispositivo não está pronto.", 21);
    return real_->gravar(d, n);
  }
  Resultado<std::size_t> ler(void* d, std::size_t n) override { return real_->ler(d, n); }
  Falha posicionar(uint64_t d) override { return real_->posicionar(d); }

 private:
  std::unique_ptr<ArquivoTeste> real_;
  int desde_, gravacoes_ = 0;
};

class ArmazenamentoQueFalha final : public Armazenamento {
 public:
  ArmazenamentoQueFalha(std::shared_ptr<Armazenamento> real, int falhaDesde) : real_(std::move(real)), desde_(falhaDesde) {}
  Resultado<std::unique_ptr<DiscoAberto>> abrirDisco(int n) override { return real_->abrirDisco(n); }
  Resultado<std::unique_ptr<ArquivoTeste>> criarArquivoTeste(const std::string& pasta) override {
    auto a = real_->criarArquivoTeste(pasta);
    if (!a) return a;
    return std::unique_ptr<ArquivoTeste>(std::make_unique<ArquivoQueFalha>(std::move(*a), desde_));
  }
  std::optional<uint64_t> bytesLivres(const std::string& raiz) override { return real_->bytesLivres(raiz); }
  std::string pastaTemporaria() override { return real_->pastaTemporaria(); }

 private:
  std::shared_ptr<Armazenamento> real_;
  int desde_;
};

// The real test file on a volume whose sector is 8 KiB: like unbuffered I/O
// there, it refuses a buffer, a length or a position off that boundary.
class ArquivoDeSetorGrande final : public ArquivoTeste {
 public:
  static constexpr std::size_t setor = 8192;
  explicit ArquivoDeSetorGrande(std::unique_ptr<ArquivoTeste> real) : real_(std::move(real)) {}
  Resultado<std::size_t> gravar(const void* d, std::size_t n) override {
    if (!alinhado(d, n)) return falha("O parâmetro está incorreto.", 87);
    return real_->gravar(d, n);
  }
  Resultado<std::size_t> ler(void* d, std::size_t n) override {
    if (!alinhado(d, n)) return falha("O parâmetro está incorreto.", 87);
    return real_->ler(d, n);
  }
  Falha posicionar(uint64_t d) override {
    if (d % setor != 0) return falha("O parâmetro está incorreto.", 87);
    return real_->posicionar(d);
  }
  std::size_t alinhamento() const override { return setor; }

 private:
  static bool alinhado(const void* d, std::size_t n) {
    return reinterpret_cast<std::uintptr_t>(d) % setor == 0 && n % setor == 0;
  }
  std::unique_ptr<ArquivoTeste> real_;
};

class ArmazenamentoDeSetorGrande final : public Armazenamento {
 public:
  explicit ArmazenamentoDeSetorGrande(std::shared_ptr<Armazenamento> real) : real_(std::move(real)) {}
  Resultado<std::unique_ptr<DiscoAberto>> abrirDisco(int n) override { return real_->abrirDisco(n); }
  Resultado<std::unique_ptr<ArquivoTeste>> criarArquivoTeste(const std::string& pasta) override {
    auto a = real_->criarArquivoTeste(pasta);
    if (!a) return a;
    return std::unique_ptr<ArquivoTeste>(std::make_unique<ArquivoDeSetorGrande>(std::move(*a)));
  }
  std::optional<uint64_t> bytesLivres(const std::string& raiz) override { return real_->bytesLivres(raiz); }
  std::string pastaTemporaria() override { return real_->pastaTemporaria(); }

 private:
  std::shared_ptr<Armazenamento> real_;
};

struct DiscoSimulado : ::testing::Test {
  discos_teste::Maquina m = discos_teste::maquina(
      {{"volumes", {{"C:", nlohmann::json::object()}, {"D:", {{"livreMB", 1234}}}}},
       {"ambiente", {{"TEMP", "C:\\Temp"}}}});
  std::string raiz() { return *m.computador->caminhoNoHost("C:\\"); }
};

TEST_F(DiscoSimulado, RunOnTheDriveFolderLeavesNothingBehind) {
  ASSERT_TRUE(m.computador);
  auto antes = conteudo(raiz());
  auto r = testarVolume(*m.plataforma.armazenamento, "C:", 32, 25s, {}, relogioRapido());
  EXPECT_EQ(r.Erro, "");
  EXPECT_EQ(r.Erros, 0);
  EXPECT_GT(r.EscritaMBs, 0);
  EXPECT_GT(r.LeituraMBs, 0);
  EXPECT_GT(r.AleatorioIOPS, 0);
  EXPECT_EQ(conteudo(raiz()), antes);
}

TEST_F(DiscoSimulado, WriteErrorLeavesNothingBehind) {
  ASSERT_TRUE(m.computador);
  auto antes = conteudo(raiz());
  ArmazenamentoQueFalha a(m.plataforma.armazenamento, 3);
  auto r = testarVolume(a, "C:", 64, 25s, {}, relogioRapido());
  EXPECT_EQ(r.Erro, "erro gravando no disco: O dispositivo não está pronto.");
  EXPECT_EQ(r.Erros, 4);
  EXPECT_EQ(conteudo(raiz()), antes);
}

// Buffer, block lengths and random positions follow the volume's sector.
TEST_F(DiscoSimulado, SectorLargerThan4KiBIsFollowed) {
  ASSERT_TRUE(m.computador);
  ArmazenamentoDeSetorGrande a(m.plataforma.armazenamento);
  auto r = testarVolume(a, "C:", 32, 25s, {}, relogioRapido());
  EXPECT_EQ(r.Erro, "");
  EXPECT_EQ(r.Erros, 0);
  EXPECT_GT(r.LeituraMBs, 0);
  EXPECT_GT(r.AleatorioIOPS, 0);
}

TEST_F(DiscoSimulado, MissingDriveCannotHoldTheFile) {
  ASSERT_TRUE(m.computador);
  auto r = testarVolume(*m.plataforma.armazenamento, "Q:", 8, 25s, {}, relogioRapido());
  EXPECT_EQ(r.Erro.rfind("não deu para criar o arquivo de teste: ", 0), 0u) << r.Erro;
  EXPECT_EQ(r.EscritaMBs, 0);
}

TEST_F(DiscoSimulado, FreeSpaceOfTheVolume) {
  ASSERT_TRUE(m.computador);
  auto& a = *m.plataforma.armazenamento;
  EXPECT_EQ(espacoLivreMB(a, "D:"), 1234);
  EXPECT_EQ(espacoLivreMB(a, "d:"), 1234);
  EXPECT_GT(espacoLivreMB(a, "C:"), 0);  // the host folder's own
  EXPECT_EQ(espacoLivreMB(a, "Q:"), 0);  // no folder: the query fails
  EXPECT_EQ(a.pastaTemporaria(), "C:\\Temp");
}

// The facility of the computer this build runs on: the real system drive on
// Windows, the built-in simulated computer elsewhere.
TEST(DiscoDoComputador, SystemDriveRunsAndIsLeftClean) {
  auto p = plataformaDoComputador("", false);
  ASSERT_TRUE(p) << p.error().mensagem;
  std::string letra = "C:";
  // On Windows (under Wine too) the drive is the real one: the two places the
  // file may go are looked at while the test runs and after it.
  const bool real = !aceitaMaquinaSimulada();
  const std::vector<fs::path> lugares = {caminho(letra + "\\" + std::string(nomeArquivoTeste)),
                                         caminho(p->armazenamento->pastaTemporaria() + "\\" +
                                                 std::string(nomeArquivoTeste))};
  auto algumLugar = [&] {
    std::error_code ec;
    for (const auto& l : lugares)
      if (fs::exists(l, ec)) return true;
    return false;
  };
  bool visto = false;
  auto r = testarVolume(
      *p->armazenamento, letra, 8, 25s, [&](const std::string&) { visto = visto || algumLugar(); }, relogioRapido());
  if (real) {
    EXPECT_TRUE(visto) << "o arquivo de teste não apareceu onde devia";
    EXPECT_FALSE(algumLugar()) << "o arquivo de teste ficou no disco";
  }
  EXPECT_EQ(r.Erro, "");
  EXPECT_EQ(r.Erros, 0);
  EXPECT_GT(r.LeituraMBs, 0);
  EXPECT_GT(r.AleatorioIOPS, 0);
  // A second run can create the file again: the first one is gone, not held.
  auto s = testarVolume(*p->armazenamento, letra, 8, 25s, {}, relogioRapido());
  EXPECT_EQ(s.Erro, "");
  if (real) {
    EXPECT_FALSE(algumLugar()) << "o arquivo de teste ficou no disco";
  }
}

}  // namespace
