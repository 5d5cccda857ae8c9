// The whole preparation and clean-up on a simulated computer: the carried
// installer really written and run there, the uninstall entry, service,
// driver packages and program folder really appearing and going, and the
// processor read through the emulated hardware.
#include <gtest/gtest.h>

#include "base/arquivos.h"
#include "platform/simulated/computador.h"
#include "platform/simulated/pawnio_simulado.h"
#include "platform/simulated/registro_simulado.h"
#include "sensors/pawnio_abertura.h"
#include "sensors/pawnio_temperatura.h"

namespace {

const char* computador = R"({
  "admin": true,
  "ambiente": { "SystemRoot": "C:\\Windows", "ProgramFiles": "C:\\Program Files", "TEMP": "C:\\Windows\\Temp" },
  "wmi": { "root\\cimv2": {
    "Win32_Processor": [ { "Manufacturer": "AuthenticAMD", "Name": "AMD Ryzen 5 5600X 6-Core Processor",
                           "Caption": "AMD64 Family 25 Model 33 Stepping 0" } ],
    "Win32_BaseBoard": [ { "Manufacturer": "ASUSTeK COMPUTER INC." } ] } },
  "pawnio": { "instalado": false, "versao": "2.0.1", "infs": ["oem7.inf"] },
  "hardware": { "processadores": 2, "processador": { "smn": { "59800": "32000000" } } }
})";

struct Computador {
  std::shared_ptr<ComputadorSimulado> c;
  std::shared_ptr<RegistroSimulado> reg;
  std::shared_ptr<PawnIOSimulado> pw;
  FacilidadesPawnIO f;

  explicit Computador(const std::string& json) {
    c = *ComputadorSimulado::carregar(json, {});
    reg = registroSimulado(c);
    pw = *pawnioSimulado(c, reg, json, "teste.json");
    f = {reg, c, pw, {}};
    f.dados.instalador = "instalador";
    f.dados.amd17 = "modulo amd17";
    f.dados.lpc = "modulo lpc";
  }
  bool existe(const std::string& w) const { return fs::exists(caminho(*c->caminhoNoHost(w))); }
};

}  // namespace

TEST(PawnIONoComputador, InstaladoParaARodadaLidoERemovidoNoFim) {
  Computador pc(computador);
  Temperatura t;
  auto acesso = pc.pw->hardware()->acesso();
  EXPECT_EQ(t.preparar(pc.f, pc.c, aberturaDosSensores(pc.c, acesso)), "processador 50 °C · placa-mãe sem sensores");
  ASSERT_EQ(pc.pw->instaladoresRodados().size(), 1u);
  auto r = pc.pw->instaladoresRodados()[0];
  EXPECT_TRUE(r.arquivoExistia);
  EXPECT_TRUE(r.arquivoPreso);
  EXPECT_EQ(r.argumentos, (std::vector<std::string>{"-install", "-silent"}));
  EXPECT_FALSE(fs::exists(caminho(r.caminho).parent_path()));   // its folder is gone already
  EXPECT_TRUE(pc.existe("C:\\Windows\\INF\\oem7.inf"));
  EXPECT_TRUE(pc.existe("C:\\Program Files\\PawnIO"));
  EXPECT_EQ(pawnioVersao(pc.f), "2.0.1");
  EXPECT_TRUE(fomosNosQueInstalamos(pc.f));
  ASSERT_TRUE(sensorDoProcessador());
  EXPECT_EQ(sensorDoProcessador()->lerTemperatura(), 50.0);

  t.limpar();
  EXPECT_EQ(sensorDoProcessador(), nullptr);
  EXPECT_FALSE(pc.pw->servicoInstalado());
  EXPECT_FALSE(pc.existe("C:\\Windows\\INF\\oem7.inf"));
  EXPECT_FALSE(pc.existe("C:\\Program Files\\PawnIO"));
  EXPECT_EQ(pawnioVersao(pc.f), "");
  EXPECT_FALSE(pc.reg->existe(chaveDoPrograma));
  EXPECT_EQ(pc.pw->instaladoresRodados().back().argumentos, (std::vector<std::string>{"-uninstall", "-silent"}));
}

TEST(PawnIONoComputador, DesinstaladorQueFalhaERestosRemovidosPassoAPasso) {
  // Installed by an interrupted earlier run; its uninstaller fails.
  std::string json = computador;
  json.replace(json.find("\"instalado\": false"), 18, "\"instalado\": true, \"desinstalar\": \"falha\"");
  json.replace(json.find("\"admin\": true,"), 14,
               "\"admin\": true, \"registro\": { \"HKLM\\\\SOFTWARE\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\"
               "Uninstall\\\\PawnIO\": { \"DisplayVersion\": { \"tipo\": \"texto\", \"valor\": \"2.0.1\" } }, "
               "\"HKLM\\\\SOFTWARE\\\\ZelkRaraduzida\": { \"PawnIOInstaladoPeloRaraduzidao\": { \"tipo\": \"dword\", "
               "\"valor\": 1 } } },");
  Computador pc(json);
  ASSERT_TRUE(fomosNosQueInstalamos(pc.f));
  EXPECT_EQ(removerPawnIO(pc.f), (std::vector<std::string>{"serviço PawnIO", "driver oem7.inf"}));
  EXPECT_FALSE(pc.existe("C:\\Program Files\\PawnIO"));
  EXPECT_FALSE(fomosNosQueInstalamos(pc.f));
  EXPECT_TRUE(removerPawnIO(pc.f).empty());   // what is left (the entry of the failed uninstaller) lists nothing
}
