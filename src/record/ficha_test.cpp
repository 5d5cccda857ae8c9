/*
 * Checks the computer record in two halves: the record's own queries and defaults, then its trip
 * to JSON text and back. The helpers build records by hand; fichaCheia fills one with data
 * throughout, and both the round-trip test and the stored-file test start from it. The JSON tests
 * push a record through fichaParaJSON, then read it with fichaDeJSON or as a bare JSON tree, so
 * that the writer, the reader and the key layout are each pinned separately. Lenient reading is
 * tested with hand-written JSON. Tests share no state, each building its own records, but the
 * stored-file test also needs the testdata folder.
 */
#include "record/ficha.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "base/arquivos.h"
#include "base/json.h"
#include "record/ficha_json.h"

using nlohmann::ordered_json;
using namespace std::chrono;

namespace {

// Takes the clock time in UTC and carries the offset beside it, so quando(7, 12, 5, 250, -180) is
// 12:05:00.250 UTC on 7 March 2026, which reads 09:05 at three hours behind. Year and month are
// fixed to keep the stored text the same on each run.
Tempo quando(int dia, int hora, int minuto, int ms, int deslocamentoMin) {
  auto utc = sys_days{year{2026} / 3 / dia} + hours{hora} + minutes{minuto} + milliseconds{ms};
  // The sum above has millisecond precision, while Tempo takes nanoseconds.
  return Tempo(time_point_cast<nanoseconds>(utc), deslocamentoMin);
}

// Returns a shared pointer because Ficha::Discos holds its disks that way. Fields not passed here
// keep their initial values, which the empty-record test relies on for its -1 checks.
std::shared_ptr<Disco> disco(int64_t indice, bool windows, bool externo, std::string pnp = "") {
  auto d = std::make_shared<Disco>();
  d->Indice = indice;
  d->Windows = windows;
  d->Externo = externo;
  d->PNP = std::move(pnp);
  return d;
}

// The base value makes two sets of measures tell apart: 1500 gives CPUN 12000 and 1400 gives
// 11200, while the other fields are equal in both. The record under test uses the first for its
// current measures and the second for the earlier ones.
MedidasDesempenho medidas(double base) {
  MedidasDesempenho m;
  m.CPU1 = base;
  m.CPUN = base * 8;
  m.Threads = 8;
  m.MemGBs = 12.5;
  m.DiscoNome = "Samsung SSD 980";
  m.DiscoLeitura = 2950.25;
  m.DiscoEscrita = 1800.5;
  m.DiscoIOPS = 18000;
  m.GPUNome = "Intel Iris Xe";
  m.GPUMpix = 180.3;
  // Positional: the fourth note, 8.4, is Disco, and the round-trip test looks for it there.
  m.Notas = {6.1, 5.2, 4.3, 8.4, 3.5, 5.9};
  return m;
}

// Every record and sub-record present, every list with at least one element.
Ficha fichaCheia() {
  // The values are chosen to differ from the initial ones where possible, since a field left at
  // its default would pass the round trip even if the reader skipped it. A field added to the
  // record should get a value here too, and testdata/ficha/cheia.json must then change with it.
  Ficha f;
  f.Coletado = quando(7, 12, 5, 250, -180);
  f.Admin = true;
  // The brace lists here go by member order in ficha.h. Swapping two members of the same type
  // there still compiles and still survives a round trip; it is the comparison with cheia.json
  // that shows the values under the wrong keys.
  f.Computador = {"Dell", "Latitude 3420", "BALCAO-07", true};
  f.Windows = {"Windows 11 Pro", "10.0.22631", "22631", "64 bits", quando(1, 10, 0, 0, -180),
               quando(7, 11, 0, 0, -180), 22631};
  f.CPU = {"Intel Core i5-1135G7", 4, 8, 2419};
  f.Memoria.TotalGB = 15.7;
  f.Memoria.Pentes = {{8, 3200, "DDR4", "Samsung", "M471A1K43DB1-CWE", "DIMM 0", false},
                      {8, 3200, "DDR4", "", "", "Onboard", true}};
  f.Memoria.Slots = 1;
  f.Memoria.MaxGB = 64;
  f.Memoria.Tipo = "DDR4";
  f.Memoria.Formato = "SODIMM";
  f.Memoria.Velocidade = 3200;
  f.Memoria.SoldadaGB = 8;
  f.Placa = {"Dell Inc.", "0X5D7T", "1.21.0", "Dell Inc.", "7XK2KL3", quando(2, 0, 0, 0, 0)};
  f.Videos = {{"Intel(R) Iris(R) Xe Graphics", 1024, true, "1920 × 1080"}};

  auto d = disco(0, true, false, "SCSI\\DISK&VEN_NVME&PROD_SAMSUNG\\4&1A2B&0&000000");
  d->Modelo = "Samsung SSD 980 500GB";
  d->Serie = "S64DNX0R123456";
  d->TamanhoGB = 500.1;
  d->Barramento = "NVMe";
  d->SSD = true;
  d->TipoSabido = true;
  d->Saude.Fontes = {"NVMe", "Windows"};
  d->Saude.PrevFalha = true;
  d->Saude.Realocados = 1;
  d->Saude.Pendentes = 2;
  d->Saude.Incorrigiveis = 3;
  d->Saude.HorasLigado = 4123;
  d->Saude.Temperatura = 41;
  d->Saude.Desgaste = 7;
  d->Saude.ReservaDisp = 100;
  d->Saude.ErrosMidia = 0;
  d->Saude.AvisoCritico = 0;
  d->Saude.TBGravados = 12.75;
  d->Saude.StatusWindows = "OK";
  d->Teste = std::make_shared<TesteDisco>(TesteDisco{"C:", 1800.5, 2950.25, 18000, 0.055, "", 2});
  d->Varredura = std::make_shared<VarreduraDisco>(
      VarreduraDisco{false, 42.5, 212.6, 300.5, 674.2, 3, 1, std::string(200, 'o'), "tempo esgotado", ""});
  d->ErrosRegistro = 4;
  // The second disk stays almost bare, so one list holds both a disk with test results and one
  // whose Teste and Varredura must be written as null.
  f.Discos = {d, disco(1, false, true)};
  f.Discos[1]->Modelo = "Pendrive";

  f.Volumes = {{"C:", "Windows", "NTFS", 499.5, 120.25, 0, true, false}, {"E:", "PEN", "FAT32", 32, 31, -1, false, true}};
  f.Bateria = std::make_shared<Bateria>(Bateria{54000, 43200, 20, 312, 87, "DELL 1VX1H"});
  f.TempACPI = {45.5, 51};
  f.TempCPU = 48.3;
  f.TempPlaca = {{"Sistema", 38.5}};
  f.ChipPlaca = "Nuvoton NCT6798D + ITE IT8792E";
  f.Ventoinhas = {{"CPU", 1250, true, false}, {"Bomba", 2800, false, true}};
  f.Sensores = "processador e placa lidos";
  f.Antivirus = {{"Windows Defender", true, true}};
  f.WiFi = {"Intel(R) Wi-Fi 6 AX201 160MHz"};
  // The map has a one-digit and a two-digit key, because JSON keys are text and the numbers must
  // come back from "0" and "12" as 0 and 12.
  f.Eventos = {true, 1, 2, 3, 4, 5, {{0, 5}, {12, 2}}, "02/03/2026"};

  f.Historico = std::make_shared<Historico>();
  f.Historico->Lido = true;
  f.Historico->Dias = {{"2026-03-06", true, 1, 0, {{"09:15", "tela_azul", "Tela azul (0x0000007e)"}}},
                       {"2026-03-07", true, 0, 1, {{"08:01", "forcado", "Desligamento forçado"}}}};
  f.Historico->TotalTelaAzul = 1;
  f.Historico->TotalForcados = 1;
  f.Historico->DiasLigado = 2;
  f.Historico->DiasComProblema = 2;

  f.Testes.Memoria = std::make_shared<TesteMemoria>(TesteMemoria{1024, 0, 9876.5, ""});
  f.Testes.Internet = std::make_shared<TesteInternet>(TesteInternet{true, 25.125, 100, ""});
  f.Pecas = std::make_shared<TestePecas>();
  f.Pecas->Teclado = TesteTeclado{98, {"F5"}, {"Espaço"}, "tecla F5 solta"};
  f.Pecas->Tela = TesteTela{{"pixel morto"}, "canto superior"};
  f.Inicializacao = {{"Spotify", "Spotify", "\"C:\\Users\\a\\Spotify.exe\" /minimized",
                      "HKU\\S-1-5-21-1\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", true,
                      "C:\\Users\\a\\Spotify.exe"}};
  f.TRIM = 1;
  f.Dispositivos = {{"Dispositivo desconhecido", 28, "driver não instalado", "Other"}};
  f.Chipset = std::make_shared<InfoChipset>(
      InfoChipset{"B550", "amd", "AM4", "DDR4", 128, "sempre", "Ryzen 7 5700X3D", "", true});

  f.Modelo = std::make_shared<ModeloBase>();
  f.Modelo->Nome = "Dell Latitude 3420";
  f.Modelo->M2 = "nvme";
  // Zero is a real answer here, different from the initial -1, and must survive writing.
  f.Modelo->SoldadaGB = 0;
  f.Modelo->MaxGB = 64;
  f.Modelo->Obs = "uma observação";
  f.Modelo->Atualizado = quando(5, 15, 30, 0, -180);
  f.Modelo->Origem = "ia";
  f.Modelo->Confianca = "alta";
  f.Modelo->MemoriaTipo = "DDR4 SO-DIMM";
  f.Modelo->Slots = 2;
  f.Modelo->MaxMHz = 3200;
  f.Modelo->M2Detalhe = {"1x M.2 2280 NVMe"};
  f.Modelo->Sata25 = true;
  f.Modelo->Soquete = "BGA1449";
  f.Modelo->CPUMax = "Core i7-1165G7";
  f.Modelo->Dicas = {"abrir pela tampa de baixo"};
  f.Modelo->Fonte = "https://exemplo.invalid/manual";

  f.Estresse = std::make_shared<ResultadoEstresse>();
  f.Estresse->Minutos = 12;
  f.Estresse->Inicio = quando(7, 13, 0, 0, -180);
  FaseEstresse fase;
  fase.Nome = "Tudo junto";
  fase.Segundos = 180;
  fase.Resultado = "atencao";
  fase.Motivos = {"clock caiu 30%"};
  fase.Erros = 1;
  fase.ClockInicioMHz = 4100;
  fase.ClockFimMHz = 2900;
  fase.ClockMinMHz = 2800;
  fase.ClockMedioMHz = 3100.5;
  fase.UsoMedio = 99.5;
  fase.TempMaxCPU = 95;
  fase.MBTestados = 2048;
  fase.MBTotal = 16000;
  fase.MBps = 15000.5;
  fase.GPUNome = "Intel Iris Xe";
  fase.FPSInicio = 60;
  fase.FPSFim = 45;
  fase.FPSMedio = 50.5;
  fase.MpixSustentado = 180.3;
  // These two lower-case members are working values. They are set to nonzero numbers so that
  // reading back 0 proves they were left out of the text.
  fase.mpixAntes = 181;
  fase.mpixFim = 179;
  fase.TempMaxGPU = 80;
  fase.PerdasDriver = 0;
  // Larger than 4294967295, so any step that squeezed the count into 32 bits would change it.
  fase.QuadrosGPU = 9000000000LL;
  fase.SegEscondida = 2;
  fase.PlacaMax = {{"Sistema", 55}};
  fase.VentMax = {{"CPU", 3100, true, false}};
  fase.CoolerParado = true;
  fase.ClockSustentado = 3000;
  fase.FPSSustentado = 48;
  fase.WHEA = 1;
  f.Estresse->Fases = {fase};
  f.Estresse->Resultado = "atencao";
  f.Estresse->WHEAGraves = 0;
  f.Estresse->WHEACorrig = 1;
  f.Estresse->NaBateria = true;

  f.Desempenho = std::make_shared<Desempenho>();
  // The cast assigns only the inherited measures and leaves the members Desempenho adds itself,
  // which are set one by one below.
  static_cast<MedidasDesempenho&>(*f.Desempenho) = medidas(1500);
  f.Desempenho->Medido = quando(7, 12, 40, 125, -180);
  f.Desempenho->PC = std::string(64, 'a');
  f.Desempenho->Base = ComparacaoBase{1200, 50, {{"cpu1", 55.5}, {"geral", 61}}};
  DesempenhoAntes antes;
  static_cast<MedidasDesempenho&>(antes) = medidas(1400);
  antes.Quando = quando(1, 9, 0, 0, -180);
  antes.Atendimento = "Maria - OS 17";
  f.Desempenho->Antes = antes;

  f.EstresseAnterior = "o teste de estresse anterior parou no meio";
  f.Limpeza = std::make_shared<ResultadoLimpeza>(ResultadoLimpeza{
      true, false, {{"Cache do Google Chrome", 52428800, 1200, 3, "3 arquivos em uso ficaram"}}, 62428800, "C:",
      120.25, 122.5, 10000000, "feito"});
  f.Otimizacao = std::make_shared<ResultadoOtimizacao>(ResultadoOtimizacao{
      false, {"Spotify"}, {"Steam"}, "Economia de energia", "Equilibrado", true, {"Programa velho"}, "Windows Registry"});
  f.Avisos = {"Não li a bateria: acesso negado"};
  return f;
}

// Lists the keys in the order the JSON object holds them. ordered_json keeps insertion order, so
// this shows the order the writer used.
std::vector<std::string> chaves(const ordered_json& o) {
  std::vector<std::string> r;
  for (auto it = o.begin(); it != o.end(); ++it) r.push_back(it.key());
  return r;
}

// Goes through the finished text instead of converting the record directly, so escaping and number
// formatting are part of what the tests look at. The parse result is used without a check, as the
// text comes straight from the writer.
ordered_json dump(const Ficha& f) { return *jsonLer(fichaParaJSON(f)); }

// A file of testdata/ficha: the writer's exact text with a final newline.
// The test runner gives the source folder; by hand, the folder this file
// was compiled from.
std::string guardado(const char* nome) {
  const char* fonte = std::getenv("ZR_FONTE");
  // From src/record, two steps up reach the source root that holds testdata.
  fs::path pasta = fonte ? caminho(fonte) / "testdata" : caminho(__FILE__).parent_path() / ".." / ".." / "testdata";
  auto texto = lerArquivo(pasta / "ficha" / nome);
  // A missing file is recorded as a failure but does not stop the test. The empty string returned
  // then fails in the caller as well: it equals no written record and is not valid JSON.
  EXPECT_TRUE(texto) << "não li testdata/ficha/" << nome;
  return texto ? *texto : std::string();
}

}  // namespace

// --- the record and its operations ------------------------------------------------

TEST(Ficha, ValoresIniciaisDizemQueNadaFoiLido) {
  Ficha f;
  // Where 0 can be a true reading, such as no media errors or no reallocated sectors, -1 stands
  // for "not read". Initial values of 0 would report a disk nobody asked as healthy.
  EXPECT_EQ(f.TRIM, -1);
  EXPECT_EQ(f.Bateria, nullptr);  // no battery is an empty reference, not zeros
  EXPECT_TRUE(f.Coletado.ehZero());
  Disco d;
  for (int64_t n : {d.Saude.Realocados, d.Saude.Pendentes, d.Saude.Incorrigiveis, d.Saude.HorasLigado,
                    d.Saude.Temperatura, d.Saude.Desgaste, d.Saude.ReservaDisp, d.Saude.ErrosMidia,
                    d.Saude.AvisoCritico})
    EXPECT_EQ(n, -1);
  EXPECT_EQ(d.Saude.TBGravados, -1.0);
  EXPECT_TRUE(d.Saude.Fontes.empty());
  EXPECT_EQ(Volume{}.Disco, -1);
  EXPECT_EQ(Bateria{}.Desgaste, -1);
  EXPECT_EQ(NotasDesempenho{}.Geral, -1);
}

// Each call adds one line at the end of Avisos. %v takes an error, shown by its message, or a
// string, and %d takes a number; a text without values goes in as it is.
TEST(Ficha, AvisoFormataEAcrescentaNaOrdem) {
  Ficha f;
  f.aviso("Não li a bateria: %v", Erro("acesso negado"));
  f.aviso("Não li %d discos: %v", 2, std::string("tempo esgotado"));
  f.aviso("sem valores");
  EXPECT_EQ(f.Avisos, (std::vector<std::string>{"Não li a bateria: acesso negado", "Não li 2 discos: tempo esgotado",
                                                 "sem valores"}));
}

// The choice runs in two steps: the first disk marked Windows wins, even if it is external or
// comes after an internal one; with none marked, the first disk that is not external is taken. If
// neither step finds one, the result is null.
TEST(Ficha, DiscoWindows) {
  struct Caso {
    const char* nome;
    std::vector<std::shared_ptr<Disco>> discos;
    int64_t esperado;  // Indice, or -1 for none
  };
  const Caso casos[] = {
      {"sem discos", {}, -1},
      {"todos externos", {disco(0, false, true), disco(1, false, true)}, -1},
      {"nenhum marcado: o primeiro interno", {disco(0, false, true), disco(1, false, false), disco(2, false, false)}, 1},
      {"o marcado vence o interno anterior", {disco(0, false, false), disco(1, true, false)}, 1},
      {"marcado mesmo sendo externo", {disco(0, false, false), disco(1, true, true)}, 1},
      {"o primeiro marcado", {disco(0, true, false), disco(1, true, false)}, 0},
  };
  for (const auto& c : casos) {
    Ficha f;
    f.Discos = c.discos;
    const Ficha& constante = f;
    const Disco* d = f.DiscoWindows();
    // The const and non-const forms must return the same disk, not merely equal ones, so addresses
    // are compared.
    EXPECT_EQ(d, constante.DiscoWindows()) << c.nome;
    EXPECT_EQ(d ? d->Indice : -1, c.esperado) << c.nome;
    if (d) {
      // The expected Indice also serves as the position in the list. This holds because each case
      // numbers its disks from 0 in list order; a new case must do the same.
      EXPECT_EQ(d, f.Discos[c.esperado].get()) << c.nome;
    }
  }
}

// Unlike the disk search, there is no fallback: an internal volume without the Windows mark, like
// D: here, still gives null. With two marked volumes, C: and F:, the first one wins.
TEST(Ficha, VolumeWindows) {
  Ficha f;
  EXPECT_EQ(f.VolumeWindows(), nullptr);
  f.Volumes = {{"E:", "", "", 0, 0, -1, false, true}, {"D:", "", "", 0, 0, 0, false, false}};
  EXPECT_EQ(f.VolumeWindows(), nullptr);
  f.Volumes.push_back({"C:", "", "", 0, 0, 0, true, false});
  f.Volumes.push_back({"F:", "", "", 0, 0, 1, true, false});
  ASSERT_NE(f.VolumeWindows(), nullptr);
  // Asked for again after the last push_back, since a growing vector may move its elements and
  // leave earlier pointers dangling.
  EXPECT_EQ(f.VolumeWindows(), &f.Volumes[2]);
  f.VolumeWindows()->LivreGB = 10;  // the element itself, not a copy
  EXPECT_EQ(f.Volumes[2].LivreGB, 10);
}

// A disk matches when its PNP id is the beginning of the instance text, ignoring case; what
// follows the id, such as "_0", does not matter. Disks are tried in list order, so
// "USBSTOR\DISK&VEN_KINGSTON&PROD_DT_0" goes to disk 2, whose shorter id already fits, and not to
// disk 3, whose id fits more of it.
TEST(Ficha, DiscoPorInstancia) {
  Ficha f;
  f.Discos = {disco(0, false, false, ""),  // no id: must not match everything
              disco(1, false, false, "SCSI\\Disk&Ven_NVMe&Prod_Samsung_SSD_980\\5&2c3d&0&000000"),
              disco(2, false, false, "USBSTOR\\DISK&VEN_KINGSTON"),
              disco(3, false, false, "USBSTOR\\DISK&VEN_KINGSTON&PROD_DT")};
  struct Caso {
    const char* instancia;
    int64_t esperado;
  };
  const Caso casos[] = {
      {"SCSI\\DISK&VEN_NVME&PROD_SAMSUNG_SSD_980\\5&2C3D&0&000000_0", 1},  // case and "_0" differ
      {"scsi\\disk&ven_nvme&prod_samsung_ssd_980\\5&2c3d&0&000000", 1},
      {"USBSTOR\\DISK&VEN_KINGSTON&PROD_DT_0", 2},  // first match in list order
      {"SCSI\\DISK&VEN_NVME", -1},                   // shorter than the id
      {"", -1},
      {"IDE\\OUTRO_0", -1},
  };
  for (const auto& c : casos) {
    const Disco* d = f.discoPorInstancia(c.instancia);
    EXPECT_EQ(d ? d->Indice : -1, c.esperado) << c.instancia;
  }
}

TEST(Ficha, Utilidades) {
  ModeloBase m;
  EXPECT_FALSE(m.util());  // a new entry knows nothing yet
  m.SoldadaGB = 0;         // "no soldered memory" is knowledge
  EXPECT_TRUE(m.util());
  // Reset before each step, so that a true answer can come only from the field set next.
  m = {};
  m.Dicas = {"x"};
  EXPECT_TRUE(m.util());
  m = {};
  m.Obs = "só uma observação";
  // Neither a note nor a slot count makes the entry useful, even with both present. Compare the
  // soldered memory and the tips above, each of which is enough alone.
  m.Slots = 2;
  EXPECT_FALSE(m.util());

  TesteTeclado t;
  EXPECT_FALSE(t.comDefeito());
  // A stuck key counts as a defect on its own, with the rest of the keyboard result still empty.
  t.Presas = {"A"};
  EXPECT_TRUE(t.comDefeito());
  TesteTela tela;
  EXPECT_FALSE(tela.comDefeito());
  tela.Defeitos = {"mancha"};
  EXPECT_TRUE(tela.comDefeito());
}

// --- JSON ---------------------------------------------------------------------------

TEST(FichaJSON, IdaEVoltaDeUmaFichaCompleta) {
  const Ficha f = fichaCheia();
  // Comparing the two texts covers the whole record without needing an equality operator on each
  // type. It cannot show a field that the writer forgets, since both texts would lack it, hence
  // the checks on single values further down.
  std::string texto = fichaParaJSON(f);
  auto lida = fichaDeJSON(texto);
  ASSERT_TRUE(lida) << lida.error().mensagem;
  // Written again, the record gives the very same text.
  EXPECT_EQ(fichaParaJSON(*lida), texto);

  // And the values are the ones put in, not only the same on both sides.
  const Ficha& l = *lida;
  EXPECT_EQ(l.Coletado, f.Coletado);
  // Checked apart from the time itself, because two Tempo values are equal when they name the same
  // instant, whatever their offsets. A reader that turned times into UTC would pass the line above
  // and fail here.
  EXPECT_EQ(l.Coletado.deslocamento(), -180);
  EXPECT_TRUE(l.Admin);
  EXPECT_EQ(l.Windows.LigadoDesde, f.Windows.LigadoDesde);
  EXPECT_EQ(l.Memoria.Pentes.at(1).Local, "Onboard");
  EXPECT_TRUE(l.Memoria.Pentes.at(1).Soldada);
  ASSERT_EQ(l.Discos.size(), 2u);
  EXPECT_EQ(l.Discos[0]->Saude.TBGravados, 12.75);
  EXPECT_EQ(l.Discos[0]->Saude.Fontes, (std::vector<std::string>{"NVMe", "Windows"}));
  ASSERT_TRUE(l.Discos[0]->Teste && l.Discos[0]->Varredura);
  EXPECT_EQ(l.Discos[0]->Teste->LatenciaMs, 0.055);
  EXPECT_EQ(l.Discos[0]->Varredura->Parou, "tempo esgotado");
  // The absent test comes back as a null pointer, not as a test result full of zeros.
  EXPECT_EQ(l.Discos[1]->Teste, nullptr);
  EXPECT_EQ(l.Volumes[1].Disco, -1);
  EXPECT_EQ(l.Eventos.ErrosPorDisco, (std::map<int64_t, int64_t>{{0, 5}, {12, 2}}));
  EXPECT_EQ(l.Historico->Dias.at(0).Ocorr.at(0).Texto, "Tela azul (0x0000007e)");
  EXPECT_EQ(l.Pecas->Teclado->Presas, std::vector<std::string>{"Espaço"});
  EXPECT_EQ(l.Modelo->Slots, std::optional<int64_t>(2));
  EXPECT_EQ(l.Modelo->Sata25, std::optional<bool>(true));
  EXPECT_EQ(l.Modelo->Atualizado, f.Modelo->Atualizado);
  EXPECT_EQ(l.Estresse->Fases.at(0).QuadrosGPU, 9000000000LL);
  EXPECT_EQ(l.Estresse->Fases.at(0).mpixAntes, 0);  // working value, not stored
  // 1500 times 8, from medidas.
  EXPECT_EQ(l.Desempenho->CPUN, 12000);
  EXPECT_EQ(l.Desempenho->Notas.Disco, 8.4);
  EXPECT_EQ(l.Desempenho->Base->Percentil.at("cpu1"), 55.5);
  EXPECT_EQ(l.Desempenho->Antes->Atendimento, "Maria - OS 17");
  // The current and the earlier measures use the same key names at different levels. 1400 here,
  // not 1500, shows that the nested object was read from its own members.
  EXPECT_EQ(l.Desempenho->Antes->CPU1, 1400);
  EXPECT_EQ(l.Desempenho->Antes->Quando, f.Desempenho->Antes->Quando);
  EXPECT_EQ(l.Otimizacao->Restaurar, "Windows Registry");
}

// Written again, the stored records of testdata/ficha give their very text:
// a renamed, dropped or moved key, or a value written another way, shows here.
TEST(FichaJSON, EscreveComoOsArquivosGuardados) {
  // The writer ends without a newline and the stored files have one, so it is added before
  // comparing. After an intended change of format or of fichaCheia, cheia.json has to be updated
  // in the same change.
  EXPECT_EQ(fichaParaJSON(fichaCheia()) + "\n", guardado("cheia.json"));
  // The comparison above exercises only the writer; this loop adds the reader. The second file
  // does not come from fichaCheia, so it brings combinations of values that the hand-built record
  // lacks.
  for (const char* nome : {"cheia.json", "notebook-nvme-win11.json"}) {
    const std::string texto = guardado(nome);
    auto f = fichaDeJSON(texto);
    ASSERT_TRUE(f) << nome << ": " << f.error().mensagem;
    EXPECT_EQ(fichaParaJSON(*f) + "\n", texto) << nome;
  }

  const ordered_json j = dump(fichaCheia());
  // A few values as they stand in the file.
  EXPECT_EQ(j["Coletado"], fichaCheia().Coletado.rfc3339());
  EXPECT_EQ(j["Discos"][0]["Saude"]["TBGravados"], 12.75);
  // The map's numeric key 12 is the text "12" in JSON.
  EXPECT_EQ(j["Eventos"]["ErrosPorDisco"]["12"], 2);
  EXPECT_EQ(j["Desempenho"]["Base"]["percentil"]["geral"], 61.0);
  EXPECT_EQ(j["Estresse"]["Fases"][0]["QuadrosGPU"], 9000000000LL);
  EXPECT_EQ(j["TRIM"], 1);
}

TEST(FichaJSON, FichaVaziaEscreveNuloEZero) {
  const ordered_json j = dump(Ficha{});
  EXPECT_EQ(j["Coletado"], "0001-01-01T00:00:00Z");
  EXPECT_EQ(j["Windows"]["Instalado"], "0001-01-01T00:00:00Z");
  EXPECT_EQ(j["TRIM"], -1);
  for (const char* k : {"Videos", "Discos", "Volumes", "Bateria", "TempACPI", "TempPlaca", "Ventoinhas", "Antivirus",
                        "WiFi", "Historico", "Pecas", "Inicializacao", "Dispositivos", "Chipset", "Modelo", "Estresse",
                        "Desempenho", "Limpeza", "Otimizacao", "Avisos"})
    EXPECT_TRUE(j[k].is_null()) << k;
  EXPECT_TRUE(j["Memoria"]["Pentes"].is_null());
  EXPECT_TRUE(j["Testes"]["Memoria"].is_null());
  EXPECT_TRUE(j["Testes"]["Internet"].is_null());
  // An empty map is written as {}, whereas empty lists are written as null. The reader accepts
  // null for both.
  EXPECT_EQ(j["Eventos"]["ErrosPorDisco"], ordered_json::object());

  // A disk no health source answered keeps -1 and no sources, written and read back.
  Ficha f;
  f.Discos = {disco(0, true, false)};
  const ordered_json d = dump(f)["Discos"][0];
  EXPECT_TRUE(d["Saude"]["Fontes"].is_null());
  EXPECT_EQ(d["Saude"]["Realocados"], -1);
  EXPECT_EQ(d["Saude"]["TBGravados"], -1.0);
  EXPECT_TRUE(d["Teste"].is_null());
  auto lida = fichaDeJSON(fichaParaJSON(f));
  ASSERT_TRUE(lida);
  // Hours still at -1 after the trip show that the reader does not turn "not read" into zero.
  EXPECT_EQ(lida->Discos.at(0)->Saude.HorasLigado, -1);
  EXPECT_TRUE(lida->Discos.at(0)->Saude.Fontes.empty());
  EXPECT_EQ(lida->Bateria, nullptr);
  EXPECT_EQ(lida->TRIM, -1);
}

TEST(FichaJSON, MenorMaiorEComercialEscapados) {
  Ficha f;
  f.Computador.Modelo = "<script>alert(1)</script> & \"aspas\"";
  f.Avisos = {"a<b", "c>d&e"};
  std::string texto = fichaParaJSON(f);
  // Searches the whole text, so a raw character in any key or value fails the test.
  EXPECT_EQ(texto.find_first_of("<>&"), std::string::npos);
  EXPECT_NE(texto.find(R"("Modelo": "\u003cscript\u003ealert(1)\u003c/script\u003e \u0026 \"aspas\"")"),
            std::string::npos);
  EXPECT_NE(texto.find(R"("c\u003ed\u0026e")"), std::string::npos);
  // Sixteen characters cover the brace, the newline, two blanks, the ten characters of "Coletado"
  // with its quotes, the colon and a blank. This also pins Coletado as the first key.
  EXPECT_EQ(texto.substr(0, 16), "{\n  \"Coletado\": ");  // two blanks per level
  auto lida = fichaDeJSON(texto);
  ASSERT_TRUE(lida);
  EXPECT_EQ(lida->Computador.Modelo, f.Computador.Modelo);
  EXPECT_EQ(lida->Avisos, f.Avisos);
}

TEST(FichaJSON, LeituraTolerante) {
  // null and [] alike, unknown keys, missing keys: the initial values stand.
  auto f = fichaDeJSON(R"({
    "Versao": "9.9", "Admin": true, "Avisos": [], "Videos": null, "Discos": [{"Indice": 2, "Futuro": {"x": [1]}}],
    "Volumes": [{"Letra": "C:"}], "Bateria": null, "Testes": {"Memoria": null}
  })");
  ASSERT_TRUE(f) << f.error().mensagem;
  EXPECT_TRUE(f->Admin);
  EXPECT_TRUE(f->Avisos.empty());
  EXPECT_TRUE(f->Videos.empty());
  // A disk with one known key is still a disk: it stays in the list, and the fields it does not
  // mention keep their initial values.
  ASSERT_EQ(f->Discos.size(), 1u);
  EXPECT_EQ(f->Discos[0]->Indice, 2);
  EXPECT_EQ(f->Discos[0]->Saude.Temperatura, -1);
  EXPECT_EQ(f->Discos[0]->Saude.TBGravados, -1.0);
  // Must be -1 and not 0, because 0 is a number a volume can really carry, as C: does in
  // fichaCheia.
  EXPECT_EQ(f->Volumes.at(0).Disco, -1);
  EXPECT_EQ(f->Bateria, nullptr);
  EXPECT_EQ(f->Testes.Memoria, nullptr);
  EXPECT_EQ(f->TRIM, -1);
  EXPECT_TRUE(f->Coletado.ehZero());
}

// Damage stays local: the bad value is passed over and its neighbours are still read, as with
// Nucleos "4" left at 0 beside Threads 8. An integer field accepts 1.0, which is whole, but not
// 1.5, and a boolean does not accept 1. Each case pairs a text with the check its record must
// pass.
TEST(FichaJSON, TipoErradoFicaComOValorInicial) {
  struct Caso {
    const char* json;
    std::function<bool(const Ficha&)> certo;
  };
  // Containers differ from single fields: a bad list element or map entry is dropped, not replaced
  // by a default. So [1, null, "x", {"Indice": 3}] gives one disk, and of the keys "x", "2" and
  // "3" only 3 remains, as the first is no number and the second has a text for its value.
  const Caso casos[] = {
      {R"({"TRIM": "ligado"})", [](const Ficha& f) { return f.TRIM == -1; }},
      {R"({"TRIM": 1.5})", [](const Ficha& f) { return f.TRIM == -1; }},
      {R"({"TRIM": 1.0})", [](const Ficha& f) { return f.TRIM == 1; }},
      {R"({"Admin": 1})", [](const Ficha& f) { return !f.Admin; }},
      {R"({"Coletado": "ontem à tarde"})", [](const Ficha& f) { return f.Coletado.ehZero(); }},
      {R"({"Coletado": 1741338300})", [](const Ficha& f) { return f.Coletado.ehZero(); }},
      {R"({"Discos": {"0": {}}})", [](const Ficha& f) { return f.Discos.empty(); }},
      {R"({"Discos": [1, null, "x", {"Indice": 3}]})",
       [](const Ficha& f) { return f.Discos.size() == 1 && f.Discos[0]->Indice == 3; }},
      {R"({"Bateria": [], "Historico": 5, "Desempenho": "x"})",
       [](const Ficha& f) { return !f.Bateria && !f.Historico && !f.Desempenho; }},
      {R"({"Memoria": "16 GB", "CPU": {"Nucleos": "4", "Threads": 8}})",
       [](const Ficha& f) { return f.Memoria.TotalGB == 0 && f.CPU.Nucleos == 0 && f.CPU.Threads == 8; }},
      {R"({"Eventos": {"ErrosPorDisco": {"x": 1, "2": "três", "3": 4}}})",
       [](const Ficha& f) { return f.Eventos.ErrosPorDisco == std::map<int64_t, int64_t>{{3, 4}}; }},
      {R"({"TempACPI": [40, "x", 50.5], "WiFi": ["a", 7]})",
       [](const Ficha& f) {
         // The readings around the dropped "x" close up in their old order, giving 40 and 50.5
         // with no placeholder between them.
         return f.TempACPI == std::vector<double>{40, 50.5} && f.WiFi == std::vector<std::string>{"a"};
       }},
      {R"({"Discos": [{"Saude": {"Realocados": 18446744073709551615, "TBGravados": "muito"}}]})",
       [](const Ficha& f) { return f.Discos[0]->Saude.Realocados == -1 && f.Discos[0]->Saude.TBGravados == -1.0; }},
      {R"({"Pecas": {"Teclado": [], "Tela": {"Defeitos": null}}})",
       [](const Ficha& f) { return !f.Pecas->Teclado && f.Pecas->Tela && f.Pecas->Tela->Defeitos.empty(); }},
      {R"({"Modelo": {"slots": "dois", "sata25": 1, "soldada_gb": null}})",
       [](const Ficha& f) { return !f.Modelo->Slots && !f.Modelo->Sata25 && f.Modelo->SoldadaGB == -1; }},
  };
  for (const auto& c : casos) {
    auto f = fichaDeJSON(c.json);
    // Even a record full of wrong types must be read successfully; the test ends here otherwise,
    // before the record is used.
    ASSERT_TRUE(f) << c.json;
    EXPECT_TRUE(c.certo(*f)) << c.json;
  }
}

// Two kinds of failure meet here: text that is not valid JSON, and valid JSON whose top level is a
// list, null or a string. Both return an error with a message, where a wrong type further inside
// would only be passed over.
TEST(FichaJSON, TextoQueNaoServeDaErro) {
  for (const char* t : {"", "{", "{\"Discos\": [", "[1, 2]", "null", "\"Ficha\"", "{\"a\":}"}) {
    auto f = fichaDeJSON(t);
    ASSERT_FALSE(f) << t;
    EXPECT_FALSE(f.error().mensagem.empty());
  }
  EXPECT_EQ(fichaDeJSON("[]").error().mensagem, "os dados do computador não são um objeto JSON");
  // The brackets balance and the top level is an object, so the nesting depth alone makes the
  // reader refuse this text. The error comes back as an ordinary result.
  EXPECT_FALSE(fichaDeJSON("{\"Discos\":" + std::string(5000, '[') + std::string(5000, ']') + "}"));
}

// A data file of an earlier visit, as an earlier version wrote it: whole
// numbers without a decimal point, fractions of a second, keys it no longer has.
TEST(FichaJSON, DesempenhoDeUmArquivoAntigo) {
  auto j = jsonLer(R"({
    "Medido": "2025-11-03T10:20:30.123456789-03:00", "PC": "abc", "CPU1": 1500, "CPUN": 9000, "Threads": 8,
    "MemGBs": 12.5, "DiscoNome": "WD Blue", "DiscoLeitura": 520, "DiscoEscrita": 480, "DiscoIOPS": 9000,
    "GPUNome": "", "GPUMpix": 0, "Notas": {"CPU1": 6.2, "CPUN": 5, "Memoria": 5.3, "Disco": 6, "Video": -1,
    "Geral": 5.8}, "Base": {"total": 830, "minimo": 50, "percentil": null}, "Antes": null, "Obsoleto": 1
  })");
  ASSERT_TRUE(j);
  // Converts the object straight into the sub-record, using its from_json without a Ficha around
  // it.
  Desempenho d = j->get<Desempenho>();
  // 10:20:30 at -03:00 is 13:20:30 UTC. All nine digits of the fraction must be kept for the two
  // to be equal.
  EXPECT_EQ(d.Medido, *Tempo::deRFC3339("2025-11-03T13:20:30.123456789Z"));
  EXPECT_EQ(d.PC, "abc");
  EXPECT_EQ(d.CPU1, 1500);
  EXPECT_EQ(d.Threads, 8);
  EXPECT_EQ(d.DiscoLeitura, 520);
  EXPECT_EQ(d.Notas.Video, -1);
  EXPECT_EQ(d.Notas.CPUN, 5);
  ASSERT_TRUE(d.Base);
  EXPECT_EQ(d.Base->Total, 830);
  EXPECT_TRUE(d.Base->Percentil.empty());
  EXPECT_FALSE(d.Antes);

  // Written back, the measures stand among the record's own members.
  ordered_json escrito = d;
  // The offset and the nanoseconds come back as they were read, with no change to UTC and no
  // rounding.
  EXPECT_EQ(escrito["Medido"], "2025-11-03T10:20:30.123456789-03:00");
  EXPECT_EQ(escrito["CPU1"], 1500.0);
  EXPECT_FALSE(escrito.contains("MedidasDesempenho"));
  // Read as null and held as an empty map, it is written as {}, so an old file need not give its
  // exact text when saved again.
  EXPECT_EQ(escrito["Base"]["percentil"], ordered_json::object());
  EXPECT_TRUE(escrito["Antes"].is_null());
}

TEST(FichaJSON, ModeloBaseDeixaDeForaOsOpcionaisVazios) {
  ModeloBase m;
  m.Nome = "Positivo Stilo";
  m.SoldadaGB = 4;
  ordered_json j = m;
  // The indent of -1 puts the JSON on one line. Five keys are written even when empty or zero; the
  // others, such as slots and sata25, appear only when they hold something.
  EXPECT_EQ(jsonTexto(j, -1),
            R"({"nome":"Positivo Stilo","m2":"","soldada_gb":4,"max_gb":0,"atualizado":"0001-01-01T00:00:00Z"})");
  // Present but zero or false is still said.
  m.Slots = 0;
  m.Sata25 = false;
  j = m;
  EXPECT_EQ(j["slots"], 0);
  EXPECT_EQ(j["sata25"], false);
  ModeloBase volta = j.get<ModeloBase>();
  // An optional holding 0 is not the same as an empty one: 0 says there are no slots, empty says
  // the number is unknown.
  EXPECT_EQ(volta.Slots, std::optional<int64_t>(0));
  EXPECT_EQ(volta.Sata25, std::optional<bool>(false));
  EXPECT_EQ(volta.SoldadaGB, 4);
}

TEST(FichaJSON, BaseDeModelos) {
  auto j = jsonLer(R"({"gerado": "2025-10-01T00:00:00Z", "modelos": {
    "dell latitude 3420": {"nome": "Dell Latitude 3420", "m2": "nvme", "soldada_gb": 0, "max_gb": 64,
                           "slots": 2, "dicas": ["a", "b"], "atualizado": "2025-10-01T00:00:00Z"},
    "quebrado": 5, "vazio": {}}})");
  ASSERT_TRUE(j);
  BaseModelos b = j->get<BaseModelos>();
  // Three keys go in and two entries come out: "quebrado" is dropped because 5 is not an object,
  // while "vazio" is kept as an entry at its initial values.
  ASSERT_EQ(b.Modelos.size(), 2u);
  const ModeloBase& m = b.Modelos.at("dell latitude 3420");
  EXPECT_EQ(m.MaxGB, 64);
  EXPECT_EQ(m.Dicas, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(m.util());
  EXPECT_FALSE(b.Modelos.at("vazio").util());

  ordered_json vazio = BaseModelos{};
  // An empty base still writes its "modelos" key, with an empty object and not null.
  EXPECT_EQ(jsonTexto(vazio, -1), R"({"modelos":{}})");
  ordered_json escrito = b;
  EXPECT_EQ(chaves(escrito["modelos"]), (std::vector<std::string>{"dell latitude 3420", "vazio"}));
  EXPECT_EQ(escrito["modelos"]["dell latitude 3420"]["dicas"], ordered_json::array({"a", "b"}));
}
