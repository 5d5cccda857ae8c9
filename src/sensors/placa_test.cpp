#include "sensors/placa.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <thread>

#include "sensors/teste/superio.h"

namespace {

using namespace superio_teste;
using namespace std::chrono_literals;

std::vector<std::string> nomes(const std::vector<LeituraPlaca>& l) {
  std::vector<std::string> r;
  for (const auto& x : l) r.push_back(x.Nome);
  return r;
}

TEST(AbrirSensoresPlaca, DoisChipsOSegundoComSufixoESemVentoinhaDoProcessador) {
  auto h = hardware(json::array({nct6798(), it8792()}));
  auto s = abrirSensoresPlaca(carregador(h), "ASUSTeK COMPUTER INC.", h->acesso());
  ASSERT_TRUE(s) << s.error().mensagem;
  EXPECT_EQ((*s)->nomesDosChips(), (std::vector<std::string>{"Nuvoton NCT6798D", "ITE IT8792E"}));
  EXPECT_EQ(nomes((*s)->ler()),
            (std::vector<std::string>{"Placa-mãe (SYSTIN)", "Soquete do processador (CPUTIN)", "Chipset (PCH)",
                                      "Auxiliar 0", "Sensor 1 (2º chip)", "Sensor 2 (2º chip)"}));
  auto v = (*s)->lerVentoinhas();
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[1].Nome, "CPU_FAN (processador)");
  EXPECT_TRUE(v[1].CPU);
  EXPECT_EQ(v[2].Nome, "Ventoinha 1 (normalmente a do processador) (2º chip)");
  EXPECT_EQ(v[2].RPM, 1000);
  EXPECT_FALSE(v[2].CPU);
}

TEST(AbrirSensoresPlaca, SoOSegundoPortoTemChip) {
  auto h = hardware(json::array({it8792()}));
  auto s = abrirSensoresPlaca(carregador(h), "", h->acesso());
  ASSERT_TRUE(s) << s.error().mensagem;
  // Alone, it is the first chip: no suffix, and its fan 1 is the processor's.
  EXPECT_EQ(nomes((*s)->ler()), (std::vector<std::string>{"Sensor 1", "Sensor 2"}));
  EXPECT_TRUE((*s)->lerVentoinhas().at(0).CPU);
}

TEST(AbrirSensoresPlaca, NaGigabyteOsNomesVemDaListaDela) {
  auto h = hardware(json::array({it8686()}));
  auto s = abrirSensoresPlaca(carregador(h), "Gigabyte Technology Co., Ltd.", h->acesso());
  ASSERT_TRUE(s) << s.error().mensagem;
  // Sorted: system, socket, the two VRM readings, then the unnamed one.
  EXPECT_EQ(nomes((*s)->ler()),
            (std::vector<std::string>{"Sistema", "Soquete do processador", "VRM (MOS)", "VSOC (MOS)", "Sensor 7"}));
}

TEST(AbrirSensoresPlaca, SemChipConhecidoOuComEntradaQueFalha) {
  // Nothing behind the ports (a notebook), and a board whose configuration reads fail.
  for (auto extra : {json::object(), json::parse(R"({"funcoesComFalha": ["ioctl_superio_inw"]})")}) {
    auto h = hardware(extra.contains("funcoesComFalha") ? json::array({nct6798(), it8792()}) : json::array(), extra);
    int fechados = 0;
    CarregadorModulo contar = [&](TipoModulo t) -> Resultado<std::unique_ptr<Modulo>> {
      struct M : Modulo {
        std::unique_ptr<Modulo> m;
        int* f;
        Resultado<std::vector<uint64_t>> executar(std::string_view fn, std::span<const uint64_t> e,
                                                  std::size_t n) override {
          return m->executar(fn, e, n);
        }
        void fechar() override {
          ++*f;
          m->fechar();
        }
      };
      auto m = std::make_unique<M>();
      m->m = h->modulo(t);
      m->f = &fechados;
      return std::unique_ptr<Modulo>(std::move(m));
    };
    auto s = abrirSensoresPlaca(contar, "MSI", h->acesso());
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().mensagem, "a placa não tem chip de sensores conhecido (notebook costuma não ter)");
    EXPECT_EQ(fechados, 2);   // both port handles
  }
}

TEST(AbrirSensoresPlaca, ErroAoCarregarOModuloVoltaComoEsta) {
  auto h = hardware(json::array({nct6798()}));
  int chamadas = 0;
  CarregadorModulo segundoFalha = [&](TipoModulo t) -> Resultado<std::unique_ptr<Modulo>> {
    if (++chamadas == 2) return falha("o PawnIO recusou o módulo: Acesso negado.", 5);
    return h->modulo(t);
  };
  auto s = abrirSensoresPlaca(segundoFalha, "", h->acesso());
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().mensagem, "o PawnIO recusou o módulo: Acesso negado.");
  // The mutex was let go on the way out.
  EXPECT_TRUE(h->acesso()->pegarTravaISA(0ms));
  h->acesso()->soltarTravaISA();
}

// Records how the board code uses the system-wide mutex, and can hold the
// first reading inside it.
class TravaEspia : public AcessoHardware {
 public:
  int processadoresLogicos() override { return 1; }
  std::optional<uint64_t> fixarNoProcessador(int) override { return std::nullopt; }
  void restaurarAfinidade(uint64_t) override {}

  bool pegarTravaISA(std::chrono::milliseconds limite) override {
    std::unique_lock l(mu);
    limites.push_back(limite);
    if (!livre) return false;
    if (++dentro > maximo) maximo = dentro;
    if (segurar) {
      segurar = false;
      segurando = true;
      cv.notify_all();
      cv.wait(l, [&] { return soltarPrimeira; });
    }
    return true;
  }
  void soltarTravaISA() override {
    std::lock_guard l(mu);
    --dentro;
  }

  std::mutex mu;
  std::condition_variable cv;
  bool livre = true, segurar = false, segurando = false, soltarPrimeira = false;
  int dentro = 0, maximo = 0;
  std::vector<std::chrono::milliseconds> limites;
};

TEST(SensoresPlaca, TravaDaPlacaAntesDoMutexDoSistema) {
  auto h = hardware(json::array({nct6798()}));
  auto espia = std::make_shared<TravaEspia>();
  auto s = abrirSensoresPlaca(carregador(h), "", espia);
  ASSERT_TRUE(s);
  espia->segurar = true;
  auto primeira = std::async(std::launch::async, [&] { return (*s)->ler().size(); });
  {
    std::unique_lock l(espia->mu);
    espia->cv.wait(l, [&] { return espia->segurando; });
  }
  // While the first reading is inside the mutex, a second one must wait on
  // the board lock and never reach the mutex.
  auto segunda = std::async(std::launch::async, [&] { return (*s)->lerVentoinhas().size(); });
  EXPECT_EQ(segunda.wait_for(50ms), std::future_status::timeout);
  {
    std::lock_guard l(espia->mu);
    EXPECT_EQ(espia->maximo, 1);
    espia->soltarPrimeira = true;
  }
  espia->cv.notify_all();
  EXPECT_EQ(primeira.get(), 4u);
  EXPECT_EQ(segunda.get(), 2u);
  EXPECT_EQ(espia->maximo, 1);
  EXPECT_EQ(espia->dentro, 0);
  EXPECT_EQ(espia->limites, (std::vector<std::chrono::milliseconds>{200ms, 50ms, 50ms}));
}

TEST(SensoresPlaca, MutexOcupadoDaErroNaAberturaEListaVaziaNaLeitura) {
  auto h = hardware(json::array({nct6798()}));
  auto espia = std::make_shared<TravaEspia>();
  espia->livre = false;
  bool carregou = false;
  CarregadorModulo c = [&](TipoModulo t) -> Resultado<std::unique_ptr<Modulo>> {
    carregou = true;
    return h->modulo(t);
  };
  auto s = abrirSensoresPlaca(c, "", espia);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().mensagem, "outro programa está usando o chip da placa");
  EXPECT_FALSE(carregou);

  espia->livre = true;
  auto aberto = abrirSensoresPlaca(c, "", espia);
  ASSERT_TRUE(aberto);
  espia->livre = false;
  EXPECT_TRUE((*aberto)->ler().empty());
  EXPECT_TRUE((*aberto)->lerVentoinhas().empty());
  EXPECT_EQ(espia->dentro, 0);
}

TEST(SensoresPlaca, FechadoNaoLeEFecharDuasVezesNaoQuebra) {
  auto h = hardware(json::array({nct6798()}));
  auto s = abrirSensoresPlaca(carregador(h), "", h->acesso());
  ASSERT_TRUE(s);
  (*s)->fechar();
  (*s)->fechar();
  EXPECT_TRUE((*s)->ler().empty());
  EXPECT_TRUE((*s)->lerVentoinhas().empty());
  EXPECT_TRUE((*s)->nomesDosChips().empty());
}

TEST(OrdemSensor, Faixas) {
  struct Caso {
    std::string nome;
    int ordem;
  } casos[] = {{"Placa-mãe (SYSTIN)", 0}, {"SISTEMA", 0},       {"Soquete do processador", 1}, {"VRM (MOS)", 2},
               {"VSOC (MOS)", 2},         {"Chipset (PCH)", 3}, {"Chipset (máx. do processador)", 3},
               {"Processador (pelo chipset)", 4}, {"Sensor 7", 5}, {"PCIe x16", 5}, {"Memória DIMM 0", 5}};
  for (const auto& c : casos) EXPECT_EQ(ordemSensor(c.nome), c.ordem) << c.nome;
}

}  // namespace
