#include "sensors/cpu.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/formato.h"
#include "platform/simulated/hardware_simulado.h"

namespace {

using json = nlohmann::ordered_json;

class WMIFixo : public WMI {
 public:
  WMIFixo(std::string fabricante, std::string caption, std::string nome) {
    LinhaWMI l;
    l.propriedades = {{"Manufacturer", fabricante}, {"Caption", caption}, {"Name", nome}};
    linhas.push_back(l);
  }
  RespostaWMI consultar(const std::string&, const std::string&) override { return {linhas, erro}; }
  std::vector<LinhaWMI> linhas;
  std::optional<Erro> erro;
};

// Wraps the emulated modules to see which one was loaded and whether it was closed.
struct Carga {
  std::shared_ptr<simulado::HardwareSimulado> hw;
  std::vector<TipoModulo> carregados;
  int fechados = 0;

  explicit Carga(const json& secao) {
    auto h = simulado::hardwareSimulado(secao);
    EXPECT_TRUE(h) << (h ? "" : h.error().mensagem);
    hw = h ? *h : nullptr;
  }

  CarregadorModulo carregador() {
    return [this](TipoModulo t) -> Resultado<std::unique_ptr<Modulo>> {
      carregados.push_back(t);
      struct Espiao : Modulo {
        std::unique_ptr<Modulo> m;
        int* fechados;
        Resultado<std::vector<uint64_t>> executar(std::string_view f, std::span<const uint64_t> e,
                                                  std::size_t n) override {
          return m->executar(f, e, n);
        }
        void fechar() override {
          ++*fechados;
          m->fechar();
        }
      };
      auto e = std::make_unique<Espiao>();
      e->m = hw->modulo(t);
      e->fechados = &fechados;
      return std::unique_ptr<Modulo>(std::move(e));
    };
  }
};

// An Intel thermal-status value: the valid bit and the degrees below Tj max.
std::string termico(bool valido, int abaixo) {
  uint64_t v = (valido ? 1ull << 31 : 0) | (static_cast<uint64_t>(abaixo) << 16) | 0x1234;
  return formatar("%X", v);
}

std::string alvo(int tjmax) { return formatar("%X", static_cast<uint64_t>(tjmax) << 16 | 0x0A00); }

// A family-23 SMN value with the temperature field and some flag bits.
std::string smn(int campo, uint32_t flags = 0) { return formatar("%X", (static_cast<uint32_t>(campo) << 21) | flags); }

Resultado<std::shared_ptr<SensorCPU>> abrir(Carga& c, const std::string& fab, int familia, const std::string& nome) {
  auto wmi = std::make_shared<WMIFixo>(fab, formatar("x64 Family %d Model 33 Stepping 0", familia), nome);
  return abrirSensorCPU(c.carregador(), wmi, c.hw->acesso());
}

TEST(SensorCPU, EscolheOModuloEOOffsetPeloFabricanteFamiliaENome) {
  struct Caso {
    std::string fab;
    int familia;
    std::string nome;
    TipoModulo modulo;
    std::string tipo;
    double offset;
  } casos[] = {
      {"GenuineIntel", 6, "Intel(R) Core(TM) i5-10400", TipoModulo::intel, "intel", 0},
      {"AuthenticAMD", 25, "AMD Ryzen 5 5600X 6-Core Processor", TipoModulo::amd17, "amd17", 0},
      {"AuthenticAMD", 23, "AMD Ryzen 7 1700X Eight-Core Processor", TipoModulo::amd17, "amd17", -20},
      {"AuthenticAMD", 23, "AMD Ryzen Threadripper 2950X 16-Core Processor", TipoModulo::amd17, "amd17", -27},
      {"AuthenticAMD", 23, "AMD Ryzen 7 2700X Eight-Core Processor", TipoModulo::amd17, "amd17", -10},
      {"AuthenticAMD", 21, "AMD FX(tm)-8350 Eight-Core Processor", TipoModulo::amd10, "amd10", 0},
      {"AuthenticAMD", 16, "AMD Phenom(tm) II X4 965", TipoModulo::amd10, "amd10", 0},
  };
  for (const auto& c : casos) {
    Carga carga(json::parse(R"({"processadores": 2, "processador": {
      "msr": {"1B1": ")" + termico(true, 40) + R"("},
      "smn": {"59800": ")" + smn(600) + R"("}, "miscctl": {"A4": ")" + smn(400) + R"("}}})"));
    auto s = abrir(carga, c.fab, c.familia, c.nome);
    ASSERT_TRUE(s) << c.nome << ": " << s.error().mensagem;
    ASSERT_EQ(carga.carregados.size(), 1u);
    EXPECT_EQ(carga.carregados[0], c.modulo) << c.nome;
    EXPECT_EQ((*s)->tipo(), c.tipo) << c.nome;
    EXPECT_EQ((*s)->offset(), c.offset) << c.nome;
    EXPECT_EQ((*s)->familia(), c.familia);
    EXPECT_EQ((*s)->nucleos(), 2);
  }
}

TEST(SensorCPU, RecusaFabricanteDesconhecidoEAMDAntigoSemCarregarModulo) {
  for (auto [fab, familia] : {std::pair<std::string, int>{"AuthenticAMD", 15}, {"CentaurHauls", 6}}) {
    Carga carga(json::object());
    auto s = abrir(carga, fab, familia, "x");
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().mensagem, formatar("processador sem leitura conhecida (%s família %d)", fab, familia));
    EXPECT_TRUE(carga.carregados.empty());
  }
  // Without an answer from WMI there is nothing to go on either.
  Carga carga(json::object());
  auto wmi = std::make_shared<WMIFixo>("GenuineIntel", "Family 6 Model 1", "x");
  wmi->erro = Erro("0x80041010");
  auto s = abrirSensorCPU(carga.carregador(), wmi, carga.hw->acesso());
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().mensagem, "processador sem leitura conhecida ( família 0)");
}

TEST(SensorCPU, ErroDoCarregadorVoltaComoEsta) {
  auto wmi = std::make_shared<WMIFixo>("GenuineIntel", "Intel64 Family 6 Model 165", "i5");
  CarregadorModulo recusa = [](TipoModulo) -> Resultado<std::unique_ptr<Modulo>> {
    return falha("o PawnIO recusou o módulo: Acesso negado.", 5);
  };
  auto s = abrirSensorCPU(recusa, wmi, nullptr);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().mensagem, "o PawnIO recusou o módulo: Acesso negado.");
  EXPECT_EQ(s.error().codigoSistema, 5);
}

TEST(SensorCPU, IntelUsaOTjmaxDoProcessadorSoQuandoPlausivel) {
  for (auto [informado, esperado] : {std::pair{95, 95.0}, {60, 100.0}, {125, 125.0}, {126, 100.0}}) {
    Carga carga(json::parse(R"({"processador": {"msr": {"1A2": ")" + alvo(informado) + R"(", "1B1": ")" +
                            termico(true, 30) + R"("}}})"));
    auto s = abrir(carga, "GenuineIntel", 6, "Intel");
    ASSERT_TRUE(s) << s.error().mensagem;
    EXPECT_EQ((*s)->tjmax(), esperado) << informado;
    auto l = (*s)->ler();
    EXPECT_TRUE(l.valida);
    EXPECT_EQ(l.C, esperado - 30);
  }
  // A processor that refuses the target register keeps 100.
  Carga carga(json::parse(R"({"processador": {"msr": {"1B1": ")" + termico(true, 30) + R"("}}})"));
  auto s = abrir(carga, "GenuineIntel", 6, "Intel");
  ASSERT_TRUE(s);
  EXPECT_EQ((*s)->tjmax(), 100);
}

TEST(SensorCPU, IntelSemPacoteValidoUsaOMaiorNucleoENaoMexeNaAfinidadeDeQuemChama) {
  // Package bit clear; per core: 60, refused, 72 (hottest), countdown to 5 °C (not believable).
  Carga carga(json::parse(R"({"processadores": 5, "processador": {"msr": {
      "1A2": ")" + alvo(100) + R"(", "1B1": ")" + termico(false, 10) + R"(",
      "19C": [")" + termico(true, 40) + R"(", ")" + termico(false, 5) + R"(", ")" + termico(true, 28) + R"(", ")" +
                            termico(true, 95) + R"("]}}})"));
  auto acesso = carga.hw->acesso();
  auto antes = acesso->fixarNoProcessador(3);
  ASSERT_TRUE(antes);
  auto s = abrir(carga, "GenuineIntel", 6, "Intel");
  ASSERT_TRUE(s) << s.error().mensagem;
  auto l = (*s)->ler();
  EXPECT_TRUE(l.valida);
  EXPECT_EQ(l.C, 72);
  // The reading went through every core and put this thread back on processor 3.
  EXPECT_EQ(simulado::processadorDaThread(), 3);
  EXPECT_EQ(acesso->fixarNoProcessador(0), std::optional<uint64_t>(1ull << 3));
  acesso->restaurarAfinidade(*antes);

  auto msrLidos = 0;
  for (const auto& c : carga.hw->chamadas())
    if (c.funcao == "ioctl_read_msr" && c.entradas == std::vector<uint64_t>{0x19C}) ++msrLidos;
  EXPECT_EQ(msrLidos, 2 * 5);   // the opening's reading and this one, five processors each
}

TEST(SensorCPU, IntelSemLeituraCrivelFalhaAoAbrirEFechaOModulo) {
  // 100 − 95 = 5 °C exactly: not a reading.
  Carga carga(json::parse(R"({"processadores": 2, "processador": {"msr": {
      "1B1": ")" + termico(true, 95) + R"(", "19C": ")" + termico(true, 95) + R"("}}})"));
  auto s = abrir(carga, "GenuineIntel", 6, "Intel");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().mensagem, "o processador não respondeu à leitura de temperatura");
  EXPECT_EQ(carga.fechados, 1);
}

TEST(SensorCPU, AMDFamilia17ComOffsetEFaixaEstendida) {
  struct Caso {
    std::string nome;
    int familia;
    int campo;
    uint32_t flags;
    double esperado;
  } casos[] = {
      {"AMD Ryzen 7 1700X", 23, 600, 0, 55},              // 75 − 20
      {"AMD Ryzen 7 1700X", 23, 800, 1u << 19, 31},       // 100 − 49 − 20
      {"AMD Ryzen 5 5600X", 25, 400, 0x30000, 1},         // 50 − 49: not believable
      {"AMD Ryzen 5 5600X", 25, 401, 1u << 17, 50.125},   // one flag alone does nothing
  };
  for (const auto& c : casos) {
    const uint32_t bruto = (static_cast<uint32_t>(c.campo) << 21) | c.flags;
    EXPECT_EQ(temperaturaAMD17(bruto, offsetAMD17(c.nome)), c.esperado) << c.nome << " " << c.campo;
  }
  Carga carga(json::parse(R"({"processador": {"smn": {"59800": ")" + smn(600) + R"("}}})"));
  auto s = abrir(carga, "AuthenticAMD", 23, "AMD Ryzen 7 1700X Eight-Core Processor");
  ASSERT_TRUE(s) << s.error().mensagem;
  auto l = (*s)->ler();
  EXPECT_TRUE(l.valida);
  EXPECT_EQ(l.C, 55);
  EXPECT_EQ((*s)->lerTemperatura(), std::optional<double>(55));
}

TEST(SensorCPU, AMDFamilias16a22SoAs21e22DescontamOs49Graus) {
  const uint32_t comFlags = (560u << 21) | 0x30000;   // 70 °C, both range bits
  EXPECT_EQ(temperaturaAMD10(comFlags, 21), 21);
  EXPECT_EQ(temperaturaAMD10(comFlags, 22), 21);
  EXPECT_EQ(temperaturaAMD10(comFlags, 16), 70);
  EXPECT_EQ(temperaturaAMD10(560u << 21, 21), 70);

  Carga carga(json::parse(R"({"processador": {"miscctl": {"A4": ")" + formatar("%X", (560u << 21) | 0x30000) +
                          R"("}}})"));
  auto s = abrir(carga, "AuthenticAMD", 21, "AMD FX-8350");
  ASSERT_TRUE(s) << s.error().mensagem;
  EXPECT_EQ((*s)->ler().C, 21);
}

TEST(SensorCPU, PlausivelExcluiOsLimites) {
  EXPECT_FALSE(plausivel(5));
  EXPECT_FALSE(plausivel(125));
  EXPECT_TRUE(plausivel(5.125));
  EXPECT_TRUE(plausivel(124.875));
  EXPECT_FALSE(plausivel(-10));
}

TEST(SensorCPU, FechadoNaoLeMaisEFecharDuasVezesNaoQuebra) {
  Carga carga(json::parse(R"({"processador": {"smn": {"59800": ")" + smn(400) + R"("}}})"));
  auto s = abrir(carga, "AuthenticAMD", 25, "AMD Ryzen 5 5600X");
  ASSERT_TRUE(s);
  (*s)->fechar();
  (*s)->fechar();
  EXPECT_EQ(carga.fechados, 1);
  auto l = (*s)->ler();
  EXPECT_FALSE(l.valida);
  EXPECT_EQ(l.C, 0);
  EXPECT_EQ((*s)->lerTemperatura(), std::nullopt);
}

TEST(SensorCPU, RegistroQueFalhaDuranteALeituraDaLeituraInvalida) {
  Carga carga(json::parse(R"({"processador": {"smn": {"59800": ")" + smn(400) + R"("}}})"));
  auto s = abrir(carga, "AuthenticAMD", 25, "AMD Ryzen 5 5600X");
  ASSERT_TRUE(s);
  auto quebrado = simulado::hardwareSimulado(json::parse(R"({"funcoesComFalha": ["ioctl_read_smn"]})"));
  ASSERT_TRUE(quebrado);
  SensorCPU falho((*quebrado)->modulo(TipoModulo::amd17), "amd17", 25, 1, 100, 0, nullptr);
  EXPECT_FALSE(falho.ler().valida);
  EXPECT_EQ(falho.ler().C, 0);
}

TEST(NoNucleo, RodaNoProcessadorPedidoEDevolveAAfinidade) {
  auto h = simulado::hardwareSimulado(json::parse(R"({"processadores": 8})"));
  ASSERT_TRUE(h);
  auto a = (*h)->acesso();
  int onde = -1;
  noNucleo(*a, 6, [&] { onde = simulado::processadorDaThread(); });
  EXPECT_EQ(onde, 6);
  EXPECT_EQ(simulado::processadorDaThread(), 0);
  // Past 64 (and past the computer's own) the system refuses: the action still runs.
  bool rodou = false;
  noNucleo(*a, 64, [&] { rodou = true; });
  EXPECT_TRUE(rodou);
}

TEST(IdentificarCPU, FamiliaEModeloDoCaptionOuZero) {
  auto wmi = std::make_shared<WMIFixo>("AuthenticAMD", "AMD64 Family 25 Model 33 Stepping 0", "AMD Ryzen 5 5600X");
  auto id = identificarCPU(wmi);
  EXPECT_EQ(id.Fabricante, "AuthenticAMD");
  EXPECT_EQ(id.Familia, 25);
  EXPECT_EQ(id.Modelo, 33);
  EXPECT_EQ(id.Nome, "AMD Ryzen 5 5600X");
  wmi->linhas[0].propriedades[1].second = std::string("Intel64 Family 99999999999999 Model 1");
  EXPECT_EQ(identificarCPU(wmi).Familia, 0);
  wmi->linhas[0].propriedades[1].second = std::string("x86");
  EXPECT_EQ(identificarCPU(wmi).Familia, 0);
  wmi->linhas.clear();
  EXPECT_EQ(identificarCPU(wmi).Fabricante, "");
}

}  // namespace
