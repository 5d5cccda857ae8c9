#include "platform/simulated/computador.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <thread>

#include "base/arquivos.h"
#include "base/linha_comando.h"
#include "platform/simulated/contadores_simulado.h"
#include "platform/simulated/limpeza_simulada.h"
#include "platform/simulated/pawnio_simulado.h"

namespace {

std::shared_ptr<ComputadorSimulado> carregar(std::string_view json, OpcoesComputador op = {}) {
  auto c = ComputadorSimulado::carregar(json, std::move(op));
  EXPECT_TRUE(c.has_value()) << (c ? "" : c.error().mensagem);
  return c ? *c : nullptr;
}

// A path inside a JSON string (Windows paths carry backslashes).
std::string jsonTexto(const std::string& s) {
  std::string r;
  for (char ch : s) {
    if (ch == '\\' || ch == '"') r.push_back('\\');
    r.push_back(ch);
  }
  return r;
}

template <typename T>
const T* como(const LinhaWMI& l, const char* nome) {
  const ValorWMI* v = l.achar(nome);
  return v ? std::get_if<T>(v) : nullptr;
}

const char* wmiDeTeste = R"({
  "wmi": {
    "root\\cimv2": {
      "Win32_PnPEntity WHERE ConfigManagerErrorCode <> 0": [ { "Name": "Leitor", "ConfigManagerErrorCode": 28, "PNPClass": null } ],
      "Win32_PnPEntity": [ { "Name": "qualquer" } ],
      "Win32_Battery": { "erro": "0x80041010" },
      "Win32_DiskDrive": { "linhas": [ { "Index": 0 } ], "erro": "falhou no meio" },
      "Win32_Process": { "demora": true },
      "Win32_Valores": [ { "Inteiro": -5, "Grande": 18446744073709551615, "Real": 2.5, "Texto": "ç", "Sim": true,
                           "Nada": null, "Bytes": [1, 2, 255], "Textos": ["a", "b"], "Vazia": [] } ]
    },
    "root\\Microsoft\\Windows\\Storage": {
      "ASSOCIATORS OF {MSFT_PhysicalDisk.ObjectId=\"{1}\\\\\\\\PC\\\\x\"} WHERE ResultClass = MSFT_StorageReliabilityCounter": [ { "Wear": 3 } ]
    }
  }
})";

}  // namespace

TEST(ComputadorSimulado, ConsultaPelaChaveExataDepoisPelaClasse) {
  auto c = carregar(wmiDeTeste);
  ASSERT_TRUE(c);
  struct Caso {
    const char* ns;
    const char* wql;
    const char* nome;   // Name of the only row; nullptr for no rows
  };
  const Caso casos[] = {
      {"root\\cimv2", "SELECT Name, ConfigManagerErrorCode FROM Win32_PnPEntity WHERE ConfigManagerErrorCode <> 0", "Leitor"},
      {"root\\cimv2", "SELECT Name FROM Win32_PnPEntity WHERE Name LIKE '%LPC%'", "qualquer"},
      {"root\\cimv2", "SELECT Name FROM Win32_PnPEntity ", "qualquer"},   // empty condition leaves a blank
      {"ROOT\\CIMV2", "select Name from win32_pnpentity", "qualquer"},    // namespace and class ignore case
      {"root/cimv2", "SELECT Name FROM Win32_PnPEntity", "qualquer"},
      {"root\\cimv2", "SELECT Name FROM Win32_VideoController ", nullptr},  // not in the file: no rows
  };
  for (const auto& caso : casos) {
    auto r = c->consultar(caso.ns, caso.wql);
    EXPECT_FALSE(r.erro) << caso.wql;
    if (!caso.nome) {
      EXPECT_TRUE(r.linhas.empty()) << caso.wql;
      continue;
    }
    ASSERT_EQ(r.linhas.size(), 1u) << caso.wql;
    auto* n = como<std::string>(r.linhas[0], "name");
    ASSERT_TRUE(n) << caso.wql;
    EXPECT_EQ(*n, caso.nome);
  }
  // Only the selected fields come back, as from real WMI.
  auto r = c->consultar("root\\cimv2", "SELECT Name FROM Win32_PnPEntity WHERE ConfigManagerErrorCode <> 0");
  ASSERT_EQ(r.linhas.size(), 1u);
  EXPECT_EQ(r.linhas[0].propriedades.size(), 1u);
  r = c->consultar("root\\cimv2", "SELECT * FROM Win32_PnPEntity WHERE ConfigManagerErrorCode <> 0");
  ASSERT_EQ(r.linhas.size(), 1u);
  EXPECT_EQ(r.linhas[0].propriedades.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(*r.linhas[0].achar("PNPClass")));

  EXPECT_EQ(c->consultasWMI().size(), std::size(casos) + 2);
  EXPECT_EQ(c->consultasWMI()[3].ns, "ROOT\\CIMV2");
}

TEST(ComputadorSimulado, ErrosEAssociadores) {
  auto c = carregar(wmiDeTeste);
  ASSERT_TRUE(c);
  auto r = c->consultar("root\\cimv2", "SELECT Name, EstimatedChargeRemaining FROM Win32_Battery ");
  ASSERT_TRUE(r.erro);
  EXPECT_EQ(r.erro->mensagem, "0x80041010");
  EXPECT_EQ(r.erro->codigoSistema, 0x80041010L);
  EXPECT_TRUE(r.linhas.empty());

  // Rows produced before the failure still arrive.
  r = c->consultar("root\\cimv2", "SELECT Index, Model FROM Win32_DiskDrive ");
  ASSERT_TRUE(r.erro);
  EXPECT_EQ(r.erro->mensagem, "falhou no meio");
  EXPECT_EQ(r.linhas.size(), 1u);

  // A namespace this Windows lacks refuses every query.
  r = c->consultar("root\\SecurityCenter2", "SELECT DisplayName FROM AntiVirusProduct ");
  ASSERT_TRUE(r.erro);
  EXPECT_NE(r.erro->mensagem.find("0x8004100E"), std::string::npos);

  const std::string assoc =
      "ASSOCIATORS OF {MSFT_PhysicalDisk.ObjectId=\"{1}\\\\\\\\PC\\\\x\"} WHERE ResultClass = MSFT_StorageReliabilityCounter";
  r = c->consultar("root\\Microsoft\\Windows\\Storage", assoc);
  EXPECT_FALSE(r.erro);
  ASSERT_EQ(r.linhas.size(), 1u);
  EXPECT_EQ(*como<int64_t>(r.linhas[0], "Wear"), 3);
  r = c->consultar("root\\Microsoft\\Windows\\Storage",
                   "ASSOCIATORS OF {MSFT_PhysicalDisk.ObjectId=\"outro\"} WHERE ResultClass = MSFT_StorageReliabilityCounter");
  EXPECT_FALSE(r.erro);
  EXPECT_TRUE(r.linhas.empty());
}

TEST(ComputadorSimulado, ValoresConvertidos) {
  auto c = carregar(wmiDeTeste);
  ASSERT_TRUE(c);
  auto r = c->consultar("root\\cimv2", "SELECT * FROM Win32_Valores");
  ASSERT_EQ(r.linhas.size(), 1u);
  const auto& l = r.linhas[0];
  EXPECT_EQ(*como<int64_t>(l, "Inteiro"), -5);
  EXPECT_EQ(*como<std::string>(l, "Grande"), "18446744073709551615");   // beyond int64: text, as WMI gives 64-bit values
  EXPECT_EQ(*como<double>(l, "Real"), 2.5);
  EXPECT_EQ(*como<std::string>(l, "Texto"), "ç");
  EXPECT_EQ(*como<bool>(l, "Sim"), true);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(*l.achar("nada")));
  EXPECT_EQ(*como<std::vector<int64_t>>(l, "Bytes"), (std::vector<int64_t>{1, 2, 255}));
  EXPECT_EQ(*como<std::vector<std::string>>(l, "Textos"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(como<std::vector<int64_t>>(l, "Vazia")->empty());
}

TEST(ComputadorSimulado, DatasRelativasAoDiaDeHoje) {
  auto c = carregar(R"({"wmi": {"root\\cimv2": {"X": [{"Hoje": "{{hoje}}", "Zero": "{{hoje-0}}", "Ontem": "{{hoje-1}}T10:00:00Z",
    "Boot": "{{hoje-12:cim}}080112.500000-180", "Outro": "{{amanha}} e {{hoje-x}}"}]}}})");
  ASSERT_TRUE(c);
  auto l = c->consultar("root\\cimv2", "SELECT * FROM X").linhas.at(0);
  auto hoje = *como<std::string>(l, "Hoje");
  ASSERT_EQ(hoje.size(), 10u);
  EXPECT_EQ(hoje[4], '-');
  EXPECT_EQ(*como<std::string>(l, "Zero"), hoje);
  auto ontem = *como<std::string>(l, "Ontem");
  EXPECT_LT(ontem.substr(0, 10), hoje);
  EXPECT_EQ(ontem.substr(10), "T10:00:00Z");
  auto boot = *como<std::string>(l, "Boot");
  EXPECT_EQ(boot.size(), 25u);
  EXPECT_LT(boot.substr(0, 8), hoje.substr(0, 4) + hoje.substr(5, 2) + hoje.substr(8, 2));
  EXPECT_EQ(*como<std::string>(l, "Outro"), "{{amanha}} e {{hoje-x}}");
  EXPECT_EQ(l.achar("Ausente"), nullptr);
}

TEST(ComputadorSimulado, DemoraNuncaRespondeEQuemEsperaDesiste) {
  auto c = carregar(wmiDeTeste);
  ASSERT_TRUE(c);
  // As the reading layer does: the query on its own task, a time limit on the wait.
  auto tarefa = std::async(std::launch::async, [c] {
    return c->consultar("root\\cimv2", "SELECT Name FROM Win32_Process WHERE Name = 'chrome.exe'");
  });
  EXPECT_EQ(tarefa.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  // Meanwhile other queries still answer.
  EXPECT_EQ(c->consultar("root\\cimv2", "SELECT Name FROM Win32_PnPEntity").linhas.size(), 1u);
  c->liberarEsperas();
  auto r = tarefa.get();
  EXPECT_TRUE(r.erro);
  EXPECT_TRUE(r.linhas.empty());
}

TEST(ComputadorSimulado, ConsultasDeVariasTarefas) {
  auto c = carregar(wmiDeTeste);
  ASSERT_TRUE(c);
  std::vector<std::thread> ts;
  std::atomic<int> linhas{0};
  for (int t = 0; t < 8; ++t)
    ts.emplace_back([&] {
      for (int i = 0; i < 200; ++i)
        linhas += static_cast<int>(c->consultar("root\\cimv2", "SELECT Name FROM Win32_PnPEntity").linhas.size());
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(linhas.load(), 1600);
  EXPECT_EQ(c->consultasWMI().size(), 1600u);
}

TEST(ComputadorSimulado, ProgramasPeloNomeEPelosTextos) {
  auto c = carregar(R"({"programas": [
    {"programa": "wevtutil", "contem": ["qe", "WHEA-Logger", "Level=3"], "saida": "<Event a/>", "codigo": 0},
    {"programa": "wevtutil.exe", "contem": ["qe"], "saida": "", "codigo": 0},
    {"programa": "fsutil", "contem": "behavior", "saida": "Acesso negado.\r\n", "codigo": 5},
    {"programa": "powercfg", "saida": "parcial", "demora": true}
  ]})");
  ASSERT_TRUE(c);
  const std::string whea3 = "/q:*[System[Provider[@Name='Microsoft-Windows-WHEA-Logger'] and Level=3 and ]]";
  auto r = c->rodar(std::chrono::seconds(25), "C:\\Windows\\System32\\WEVTUTIL.EXE", {"qe", "System", whea3, "/f:xml"});
  EXPECT_FALSE(r.erro);
  EXPECT_EQ(r.saida, "<Event a/>");
  EXPECT_EQ(r.codigo, 0);
  // The first entry whose texts all occur wins; a broader one catches the rest.
  r = c->rodar(std::chrono::seconds(25), "wevtutil", {"qe", "System", "/q:*[System[Provider[@Name='Microsoft-Windows-WHEA-Logger'] and Level=1]]"});
  EXPECT_FALSE(r.erro);
  EXPECT_EQ(r.saida, "");

  r = c->rodar(std::chrono::seconds(15), "fsutil", {"behavior", "query", "DisableDeleteNotify"});
  ASSERT_TRUE(r.erro);
  EXPECT_EQ(r.erro->mensagem, "fsutil terminou com o código 5");
  EXPECT_EQ(r.saida, "Acesso negado.\r\n");
  EXPECT_EQ(r.codigo, 5);

  r = c->rodar(std::chrono::milliseconds(14500), "powercfg", {"/getactivescheme"});
  ASSERT_TRUE(r.erro);
  EXPECT_EQ(r.erro->mensagem, "powercfg não terminou em 15 s e foi encerrado");
  EXPECT_EQ(r.saida, "parcial");
  EXPECT_EQ(r.codigo, -1);

  for (auto [prog, args] : {std::pair<std::string, std::vector<std::string>>{"xcopy", {}},
                            {"wevtutil", {"el"}}}) {
    r = c->rodar(std::chrono::seconds(5), prog, args);
    ASSERT_TRUE(r.erro) << prog;
    EXPECT_EQ(r.erro->mensagem, "não consegui rodar " + prog + ": o programa não existe neste computador");
    EXPECT_EQ(r.codigo, -1);
  }

  EXPECT_TRUE(c->iniciar("explorer.exe", {"C:\\laudo.html"}));
  auto pedidos = c->programasPedidos();
  ASSERT_EQ(pedidos.size(), 7u);
  EXPECT_EQ(pedidos[0].argumentos[2], whea3);
  EXPECT_EQ(pedidos[0].limite, std::chrono::seconds(25));
  EXPECT_TRUE(pedidos[0].esperou);
  EXPECT_EQ(pedidos[6].programa, "explorer.exe");
  EXPECT_FALSE(pedidos[6].esperou);
}

TEST(ComputadorSimulado, ArquivoDanificadoDizOndeEstaOErro) {
  struct Caso {
    const char* json;
    const char* trecho;
  };
  const Caso casos[] = {
      {"", "o arquivo está vazio"},
      {"{\"wmi\": {", "não é JSON válido"},
      {"[1, 2]", "esperava um objeto JSON no topo, achei uma lista"},
      {"\"texto\"", "esperava um objeto JSON no topo, achei um texto"},
      {R"({"admin": "sim"})", "admin: esperava verdadeiro/falso, achei um texto"},
      {R"({"wmi": []})", "wmi: esperava um objeto, achei uma lista"},
      {R"({"wmi": {"root\\cimv2": {"Win32_BIOS": 5}}})", "wmi → root\\cimv2 → Win32_BIOS: esperava uma lista de linhas"},
      {R"({"wmi": {"root\\cimv2": {"Win32_BIOS": {"linha": []}}}})", "Win32_BIOS: esperava uma lista de linhas"},
      {R"({"wmi": {"root\\cimv2": {"Win32_BIOS": [{"A": {"b": 1}}]}}})", "Win32_BIOS → linha 1 → A: esperava um número"},
      {R"({"wmi": {"root\\cimv2": {"X": [{}, {"L": [1, "a"]}]}}})", "X → linha 2 → L: lista com números e textos misturados"},
      {R"({"wmi": {"root\\cimv2": {"X": {"erro": 404}}}})", "X → erro: esperava um texto, achei um número"},
      {R"({"programas": [{"saida": "x"}]})", "programas → item 1: falta \"programa\""},
      {R"({"programas": [{"programa": "a", "codigo": "0"}]})", "programas → item 1 → codigo: esperava um número inteiro"},
      {R"({"registro": {"HKLM\\X": {"v": {"tipo": "numero", "valor": 1}}}})", "tipo \"numero\" desconhecido"},
      {R"({"registro": {"HKLM\\X": {"v": {"tipo": "dword", "valor": -1}}}})", "-1 está fora da faixa"},
      {R"({"discos": [{"numero": 0, "nvmeLog": "abc"}]})", "discos → item 1 → nvmeLog: número ímpar de dígitos hexadecimais"},
      {R"({"discos": [{"numero": 0}, {"numero": 0}]})", "o disco 0 aparece duas vezes"},
      {R"({"volumes": {"CC": {}}})", "volumes → CC: a chave deve ser uma letra de unidade"},
      {R"({"memoria": {"totalMB": 100, "livreMB": 200}})", "livreMB maior que totalMB"},
      {R"({"arquivos": ["sem\\letra.txt"]})", "não é um caminho com letra de unidade"},
      {R"({"escalaDosLimites": 0})", "escalaDosLimites: esperava um número maior que 0 e até 1"},
      {R"({"escalaDosLimites": 2})", "escalaDosLimites: esperava um número maior que 0 e até 1"},
      {R"({"escalaDosLimites": "0.1"})", "escalaDosLimites: esperava um número maior que 0 e até 1"},
  };
  // Nesting deep enough to overflow the parser's stack is refused before parsing.
  const std::string fundo = "{\"wmi\": " + std::string(200000, '[') + std::string(200000, ']') + "}";
  const std::vector<Caso> todos = [&] {
    std::vector<Caso> v(std::begin(casos), std::end(casos));
    v.push_back({fundo.c_str(), "não é JSON válido (níveis demais, mais de 512)"});
    return v;
  }();
  for (const auto& caso : todos) {
    OpcoesComputador op;
    op.nome = "teste.json";
    auto r = ComputadorSimulado::carregar(caso.json, op);
    ASSERT_FALSE(r.has_value()) << caso.json;
    const auto& m = r.error().mensagem;
    EXPECT_EQ(m.rfind("o computador simulado teste.json está danificado: ", 0), 0u) << m;
    EXPECT_NE(m.find(caso.trecho), std::string::npos) << m;
  }
  auto r = ComputadorSimulado::carregarArquivo("/nao/existe/pc.json", {});
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().mensagem.find("/nao/existe/pc.json"), std::string::npos);
}

// The cleanup, PawnIO and counters sections are read with the rest of the
// file, but a damaged one fails only its own facility, naming the file
// without its folder.
TEST(ComputadorSimulado, SecaoDeUmaFacilidadeDanificadaFalhaSoEla) {
  struct Caso {
    const char* json;
    const char* quem;   // the facility that fails
    const char* erro;
  };
  const Caso casos[] = {
      {R"({"lixeira": 1})", "limpeza", "\"lixeira\": esperava um objeto"},
      {R"({"pawnio": {"instalado": "sim"}})", "pawnio", "pawnio → instalado: esperava verdadeiro/falso, achei um texto"},
      {R"({"hardware": {"processadores": 0}})", "pawnio", "hardware → processadores: precisa ser pelo menos 1"},
      {R"({"contadores": {"pdh": "x"}})", "contadores", "contadores → pdh: esperava \"ok\", \"ausente\" ou \"recusa\""},
  };
  auto pasta = carregar("{}");
  ASSERT_TRUE(pasta);
  const auto arquivo = fs::path(pasta->sandbox()) / "pc.json";
  for (const auto& caso : casos) {
    ASSERT_TRUE(gravarAtomico(arquivo, caso.json));
    auto c = ComputadorSimulado::carregarArquivo(textoDoCaminho(arquivo), {});
    ASSERT_TRUE(c) << c.error().mensagem;
    // Empty where the facility is made.
    auto erro = [](const auto& r) { return r ? std::string() : r.error().mensagem; };
    const std::map<std::string, std::string> erros = {
        {"limpeza", erro(limpezaDoComputador(*c))},
        {"pawnio", erro(pawnioDoComputador(*c, nullptr))},
        {"contadores", erro(contadoresDoComputador(*c))},
    };
    for (const auto& [quem, e] : erros)
      EXPECT_EQ(e, quem == caso.quem ? std::string("o computador simulado pc.json está danificado: ") + caso.erro : "")
          << caso.json << " " << quem;
  }
  auto embutido = carregar(R"({"contadores": []})");
  ASSERT_TRUE(embutido);
  auto ct = contadoresDoComputador(embutido);
  ASSERT_FALSE(ct);
  EXPECT_EQ(ct.error().mensagem, "o computador simulado embutido está danificado: contadores: esperava um objeto");
}

TEST(ComputadorSimulado, SemSecoesComoUmWindowsSemAsFontes) {
  auto c = carregar("{}");
  ASSERT_TRUE(c);
  auto w = c->consultar("root\\cimv2", "SELECT Name FROM Win32_Processor ");
  EXPECT_TRUE(w.erro);
  EXPECT_TRUE(c->rodar(std::chrono::seconds(15), "fsutil", {"behavior", "query", "DisableDeleteNotify"}).erro);
  EXPECT_FALSE(c->elevado());
  EXPECT_FALSE(c->iniciarElevado("/bin/true", "", "."));
  EXPECT_FALSE(c->variavel("SystemRoot"));
  EXPECT_EQ(c->nomeMaquina(), "");
  EXPECT_EQ(c->memoria().totalBytes, 0u);
  EXPECT_EQ(c->energia().linhaAC, 255);
  EXPECT_TRUE(c->discos().empty());
  EXPECT_FALSE(c->disco(0));
  EXPECT_FALSE(c->chaveRegistro("HKLM\\SOFTWARE"));
  EXPECT_FALSE(c->pastaPessoal());
  // Documents and the temporary folder exist, inside the sandbox.
  auto docs = c->pastaDocumentosConhecida();
  ASSERT_TRUE(docs);
  EXPECT_EQ(*docs, *c->caminhoNoHost("C:\\Users\\Usuario\\Documents"));
  EXPECT_TRUE(fs::is_directory(caminho(*docs)));
  EXPECT_TRUE(fs::is_directory(caminho(c->pastaTemporaria())));
  EXPECT_EQ(c->pastaTemporaria(), *c->caminhoNoHost("C:\\Windows\\Temp"));

  // null: the known-folder call fails.
  auto semDocs = carregar(R"({"documentos": null, "ambiente": {"USERPROFILE": "C:\\Users\\Ana", "TEMP": "C:\\Users\\Ana\\AppData\\Local\\Temp"}})");
  ASSERT_TRUE(semDocs);
  EXPECT_FALSE(semDocs->pastaDocumentosConhecida());
  EXPECT_EQ(*semDocs->pastaPessoal(), *semDocs->caminhoNoHost("C:\\Users\\Ana"));
  EXPECT_EQ(semDocs->pastaTemporaria(), *semDocs->caminhoNoHost("C:\\Users\\Ana\\AppData\\Local\\Temp"));
  EXPECT_EQ(*semDocs->variavel("userprofile"), "C:\\Users\\Ana");   // names ignore case, as on Windows
}

TEST(ComputadorSimulado, SistemaDoArquivo) {
  auto c = carregar(R"({"admin": true, "nomeMaquina": "BALCAO-01",
    "memoria": {"totalMB": 16384, "livreMB": 4096}, "energia": {"linhaAC": 0, "bateria": 1, "carga": 64}})");
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->elevado());
  EXPECT_EQ(c->nomeMaquina(), "BALCAO-01");
  EXPECT_EQ(c->memoria().totalBytes, 16384ull << 20);
  EXPECT_EQ(c->memoria().livreBytes, 4096ull << 20);
  EXPECT_EQ(c->memoria().carga, 75u);
  EXPECT_EQ(c->energia().linhaAC, 0);
  EXPECT_EQ(c->energia().carga, 64);
  EXPECT_TRUE(c->temEstadoExecucao());
  EXPECT_EQ(c->estadoExecucao(0x80000041u), 0x80000000u);
  EXPECT_EQ(c->estadoExecucao(0x80000000u), 0x80000041u);
  EXPECT_EQ(c->estadosPedidos(), (std::vector<uint32_t>{0x80000041u, 0x80000000u}));
}

namespace {

// Stands in for the real process runner: records what the relaunch started.
class RelancadorDeTeste : public Programas {
 public:
  bool falhar = false;
  std::string programa;
  std::vector<std::string> argumentos;
  SaidaPrograma rodar(std::chrono::milliseconds, const std::string&, const std::vector<std::string>&) override { return {}; }
  Falha iniciar(const std::string& p, const std::vector<std::string>& a) override {
    programa = p;
    argumentos = a;
    if (falhar) return falha("cancelado");
    return {};
  }
};

}  // namespace

TEST(ComputadorSimulado, ElevacaoRecusadaOuAceita) {
  for (const char* json : {"{}", R"({"elevacao": "recusada"})"}) {
    auto rel = std::make_shared<RelancadorDeTeste>();
    OpcoesComputador op;
    op.relancador = rel;
    auto c = carregar(json, op);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->iniciarElevado("/prog", "-auto", "/pasta"));
    EXPECT_TRUE(rel->programa.empty());
    ASSERT_EQ(c->elevacoes().size(), 1u);
    EXPECT_FALSE(c->elevacoes()[0].aceito);
    EXPECT_EQ(c->elevacoes()[0].argumentos, "-auto");
  }

  auto rel = std::make_shared<RelancadorDeTeste>();
  OpcoesComputador op;
  op.relancador = rel;
  auto c = carregar(R"({"elevacao": "aceita", "nomeMaquina": "NOTE", "volumes": {"D:": {}}})", op);
  ASSERT_TRUE(c);
  const std::string sandbox = c->sandbox();
  auto linha = juntarArgumentos({"-auto", "-maquina", "velho.json", "--maquina=outro.json", "-pasta", "D:\\OS 12\\", "-elevado"});
  EXPECT_TRUE(c->iniciarElevado("/caminho/zelk-raraduzida", linha, "/caminho"));
  EXPECT_EQ(rel->programa, "/caminho/zelk-raraduzida");
  // The old computer file gives way to a copy that names this sandbox.
  ASSERT_EQ(rel->argumentos.size(), 6u);
  EXPECT_EQ((std::vector<std::string>(rel->argumentos.begin(), rel->argumentos.begin() + 4)),
            (std::vector<std::string>{"-auto", "-pasta", "D:\\OS 12\\", "-elevado"}));
  EXPECT_EQ(rel->argumentos[4], "-maquina");
  EXPECT_TRUE(c->elevacoes().back().aceito);

  OpcoesComputador opFilho;
  opFilho.relancadoElevado = true;
  auto filho = ComputadorSimulado::carregarArquivo(rel->argumentos[5], opFilho);
  ASSERT_TRUE(filho.has_value()) << filho.error().mensagem;
  EXPECT_TRUE((*filho)->elevado());
  EXPECT_EQ((*filho)->sandbox(), sandbox);
  EXPECT_EQ((*filho)->nomeMaquina(), "NOTE");
  // The elevated copy now owns the temporary sandbox.
  c.reset();
  EXPECT_TRUE(fs::is_directory(caminho(sandbox)));
  filho->reset();
  EXPECT_FALSE(fs::exists(caminho(sandbox)));

  // A relaunch that fails to start leaves the sandbox with its owner.
  auto falha = std::make_shared<RelancadorDeTeste>();
  falha->falhar = true;
  OpcoesComputador op2;
  op2.relancador = falha;
  auto c2 = carregar(R"({"elevacao": "aceita"})", op2);
  ASSERT_TRUE(c2);
  EXPECT_FALSE(c2->iniciarElevado("/p", "", "."));
  std::string sb2 = c2->sandbox();
  c2.reset();
  EXPECT_FALSE(fs::exists(caminho(sb2)));
}

TEST(ComputadorSimulado, UnidadesSaoPastasDoSandbox) {
  auto c = carregar(R"({"volumes": {"d:": {"livreMB": 10}},
    "arquivos": ["C:\\Program Files\\App\\app.exe", "C:\\Vazia\\",
                 {"caminho": "D:\\Temp\\velho.log", "conteudo": "oi", "idadeHoras": 72},
                 {"caminho": "C:\\grande.bin", "tamanho": 65536}]})");
  ASSERT_TRUE(c);
  fs::path sb = caminho(c->sandbox());
  struct Caso {
    std::string_view janela;
    std::optional<fs::path> host;
  };
  const Caso casos[] = {
      {"C:", sb / "C"},
      {"c:\\Users\\Ana", sb / "C" / "Users" / "Ana"},
      {"D:/x/./y/../z", sb / "D" / "x" / "z"},
      {"C:\\..\\..\\etc\\passwd", sb / "C" / "etc" / "passwd"},   // never above the drive
      {"\\\\?\\C:\\a", sb / "C" / "a"},
      {"\\\\servidor\\pasta", std::nullopt},
      {"relativo\\x", std::nullopt},
      {"1:\\x", std::nullopt},
      {"C:\\x\\D:\\y", std::nullopt},
      {std::string_view("C:\\a\0b", 6), std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& caso : casos) {
    auto h = c->caminhoNoHost(caso.janela);
    EXPECT_EQ(h.has_value(), caso.host.has_value()) << caso.janela;
    if (h && caso.host) {
      EXPECT_EQ(caminho(*h), *caso.host) << caso.janela;
    }
  }
  // The drives of the file and the files it lists are there.
  EXPECT_TRUE(fs::is_directory(sb / "C"));
  EXPECT_TRUE(fs::is_directory(sb / "D"));
  EXPECT_FALSE(fs::exists(sb / "E"));
  EXPECT_TRUE(fs::is_regular_file(sb / "C" / "Program Files" / "App" / "app.exe"));
  EXPECT_TRUE(fs::is_directory(sb / "C" / "Vazia"));
  EXPECT_EQ(*lerArquivo(sb / "D" / "Temp" / "velho.log"), "oi");
  EXPECT_LT(fs::last_write_time(sb / "D" / "Temp" / "velho.log"), fs::file_time_type::clock::now() - std::chrono::hours(71));
  EXPECT_EQ(fs::file_size(sb / "C" / "grande.bin"), 65536u);
  ASSERT_EQ(c->volumes().size(), 1u);
  EXPECT_EQ(c->volumes()[0].letra, "D:");

  // A fresh sandbox goes away with its computer; a named one stays.
  c.reset();
  EXPECT_FALSE(fs::exists(sb));
  fs::path meu = fs::temp_directory_path() / "zr-teste-sandbox-nomeado";
  fs::remove_all(meu);
  std::string json = R"({"sandbox": ")" + jsonTexto(textoDoCaminho(meu)) + R"(", "sandboxTemporario": true})";
  auto nomeado = carregar(json);
  ASSERT_TRUE(nomeado);
  EXPECT_EQ(caminho(nomeado->sandbox()), fs::absolute(meu));
  nomeado.reset();
  // Not a temporary folder of ours, so never removed, whatever the file says.
  EXPECT_TRUE(fs::is_directory(meu / "C"));
  fs::remove_all(meu);
}

TEST(ComputadorSimulado, RegistroIgnoraMaiusculas) {
  auto c = carregar(R"({"registro": {
    "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run": {
      "SecurityHealth": {"tipo": "expandido", "valor": "%windir%\\system32\\SecurityHealthSystray.exe"},
      "Conta": {"tipo": "dword", "valor": 4294967295}},
    "HKEY_USERS\\S-1-5-21-1\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run": {
      "Spotify": {"tipo": "binario", "hex": "03 00 00 00 10 20 30 40 50 60 70 80"},
      "Lista": {"tipo": "multitexto", "valor": ["a", "b"]}},
    "HKEY_USERS\\S-1-5-21-1\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder": {}
  }})");
  ASSERT_TRUE(c);
  auto v = c->valorRegistro("HKEY_LOCAL_MACHINE\\software\\microsoft\\windows\\currentversion\\run\\", "securityhealth");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->tipo, "expandido");
  EXPECT_EQ(v->texto, "%windir%\\system32\\SecurityHealthSystray.exe");
  EXPECT_EQ(c->valorRegistro("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "Conta")->numero, 4294967295u);
  auto b = c->valorRegistro("HKU\\S-1-5-21-1\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run", "Spotify");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->bytes.size(), 12u);
  EXPECT_EQ(b->bytes[0], 3);
  EXPECT_EQ(b->bytes[11], 0x80);
  EXPECT_FALSE(c->valorRegistro("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "OneDrive"));
  EXPECT_EQ(c->subchavesRegistro("HKU\\S-1-5-21-1\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved"),
            (std::vector<std::string>{"Run", "StartupFolder"}));
  EXPECT_EQ(c->subchavesRegistro("HKEY_USERS"), (std::vector<std::string>{"S-1-5-21-1"}));
  EXPECT_TRUE(c->chaveRegistro("HKEY_USERS\\S-1-5-21-1\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder")
                  ->valores.empty());
}
