/*
 * Checks the measurement piece by piece, from the logarithmic scale and the weighted scores to the
 * computer's code, the choice of disk and video figures, the timed runs, the comparison body and
 * the search for an earlier visit. Scores and choices are compared with fixed values, while timed
 * runs are checked for form only, since their figures depend on the machine. A simulated system
 * supplies memory and power status. The search tests write data files into a history folder of
 * their own and set modification times, so that newer files which must be skipped compete with the
 * right one.
 */
#include "checks/desempenho.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "base/sha256.h"
#include "checks/teste/desempenho.h"

namespace {

using namespace std::chrono_literals;

// The scale runs on ratios: 1000 gives 10 × ln(1000/380) / ln(3200/380) = 10 × 0.968 / 2.131 =
// 4.54, so 4.5, and the geometric mean of the ends gives exactly 5. Values outside are clamped to
// 0 or 10. NaN is not above 0 and so counts as not measured.
TEST(NotaLog, PontasDaEscala) {
  struct Caso {
    double v, esperado;
  } casos[] = {
      {380, 0.0}, {3200, 10.0}, {50000, 10.0}, {100, 0.0}, {std::sqrt(380.0 * 3200.0), 5.0},
      {1000, 4.5}, {0, -1}, {-3, -1}, {std::nan(""), -1},
  };
  for (auto c : casos) EXPECT_EQ(notaLog(c.v, 380, 3200), c.esperado) << c.v;
}

// Leaves disk and video unmeasured, so a test can add just the figures it is about.
MedidasDesempenho soCPUEMemoria() {
  MedidasDesempenho m;
  m.CPU1 = 1000;   // 4,5
  m.CPUN = 8000;   // 5,8
  m.MemGBs = 10;   // 4,7
  return m;
}

// The console line of the measurement: a copy rate that was not measured is
// left out, not shown as 0, and it is not scored.
TEST(TextoDesempenho, MemoriaSoQuandoMedida) {
  struct Caso {
    double memGBs;
    std::string linha;
  } casos[] = {
      {14.3, "processador 1.480 pontos (1 núcleo) · 9.800 pontos (8 threads) · memória 14,3 GB/s"},
      {12, "processador 1.480 pontos (1 núcleo) · 9.800 pontos (8 threads) · memória 12 GB/s"},
      {0, "processador 1.480 pontos (1 núcleo) · 9.800 pontos (8 threads)"},
  };
  for (const auto& c : casos) {
    MedidasDesempenho m;
    m.CPU1 = 1480;
    m.CPUN = 9800;
    m.Threads = 8;
    m.MemGBs = c.memGBs;
    EXPECT_EQ(textoDesempenho(m), c.linha);
    calcularNotas(m);
    // A figure of 0 must give -1 and not 0, because a score of 0 would pull the general score
    // down.
    EXPECT_EQ(m.Notas.Memoria >= 0, c.memGBs > 0);
    // Without the memory the general score is the processor's alone.
    if (c.memGBs == 0) {
      // The processor weights 0.3 and 0.2 are divided by their own sum, 0.5, so missing parts do
      // not lower the result.
      EXPECT_EQ(m.Notas.Geral, std::round(10 * (0.3 * m.Notas.CPUN + 0.2 * m.Notas.CPU1) / 0.5) / 10);
    }
  }
}

TEST(CalcularNotas, SemDiscoNemVideoOsPesosSeRepartem) {
  auto m = soCPUEMemoria();
  calcularNotas(m);
  EXPECT_EQ(m.Notas.CPU1, 4.5);
  EXPECT_EQ(m.Notas.CPUN, 5.8);
  EXPECT_EQ(m.Notas.Memoria, 4.7);
  EXPECT_EQ(m.Notas.Disco, -1);
  EXPECT_EQ(m.Notas.Video, -1);
  // (0,3 × 5,8 + 0,2 × 4,5 + 0,1 × 4,7) / 0,6 = 5,18
  EXPECT_EQ(m.Notas.Geral, 5.2);
}

// Works on one object throughout, so each calcularNotas call must also replace the scores of the
// call before.
TEST(CalcularNotas, Disco) {
  auto m = soCPUEMemoria();
  m.DiscoLeitura = 520;  // 5,0
  m.DiscoEscrita = 150;  // 3,0
  m.DiscoIOPS = 9000;    // 7,3
  m.GPUMpix = 250;       // 8,6
  calcularNotas(m);
  EXPECT_EQ(m.Notas.Disco, 5.9);
  EXPECT_EQ(m.Notas.Video, 8.6);
  EXPECT_EQ(m.Notas.Geral, 5.7);

  // Without the random figure the sequential parts count twice.
  m.DiscoIOPS = 0;
  calcularNotas(m);
  // The shares 0.35 and 0.15 doubled: 0.7 × 5.0 + 0.3 × 3.0 = 4.4.
  EXPECT_EQ(m.Notas.Disco, 4.4);

  // A missing write figure is the bottom of its scale, never a negative part.
  m.DiscoEscrita = 0;
  calcularNotas(m);
  // Only the read part is left: 0.7 × 5.0 = 3.5. Using -1 for the write part would give 3.2.
  EXPECT_EQ(m.Notas.Disco, 3.5);

  // No read figure: no disk score, whatever the others say.
  m.DiscoLeitura = 0;
  m.DiscoEscrita = 400;
  m.DiscoIOPS = 9000;
  calcularNotas(m);
  EXPECT_EQ(m.Notas.Disco, -1);
}

TEST(CalcularNotas, NadaMedidoNaoTemNota) {
  MedidasDesempenho m;
  m.Notas.Geral = 7;  // left from an earlier computation
  calcularNotas(m);
  EXPECT_EQ(m.Notas.Geral, -1);
  EXPECT_EQ(m.Notas.CPU1, -1);
}

// The code must stay the same from visit to visit, because earlier measurements are matched by it.
// Serial and model are trimmed or upper-cased before hashing, so spacing and letter case do not
// split one computer in two.
TEST(CodigoDoPC, SerieOuNomeDaMaquina) {
  Ficha f;
  f.Placa.Serie = "  abc123 ";
  f.Placa.Modelo = "Prime B450M-A";
  f.Computador.NomeMaquina = "balcão-01";
  f.CPU.Nome = "AMD Ryzen 5 3600";
  // SHA-256 of "zelk-pc|serie|ABC123|PRIME B450M-A".
  EXPECT_EQ(codigoDoPC(f), "a22e435495c801a3d9e3fe7ec9206f3ace144a7c03a72e5c087b56618002b044");
  // With a serial present the machine name plays no part, so renaming keeps the code.
  f.Computador.NomeMaquina = "OUTRO";
  EXPECT_EQ(codigoDoPC(f), "a22e435495c801a3d9e3fe7ec9206f3ace144a7c03a72e5c087b56618002b044");

  // Without a serial: the machine name, board model and processor, so a
  // renamed computer gets another code.
  f.Placa.Serie = " \t";
  f.Computador.NomeMaquina = "balcão-01";
  // A serial of blanks and tabs counts as missing. Upper-casing must also reach the accented
  // letter, ã to Ã, or the hash differs.
  EXPECT_EQ(codigoDoPC(f), hexSHA256(sha256("zelk-pc|nome|BALCÃO-01|PRIME B450M-A|AMD RYZEN 5 3600")));
  // The literal pins the result itself; the line above would still pass if sha256 changed, since
  // both sides use it.
  EXPECT_EQ(codigoDoPC(f), "99aafb3bc73849e62ef16ce873017e70252022258631d2706e094554b218f666");
  f.Computador.NomeMaquina = "balcao-02";
  EXPECT_NE(codigoDoPC(f), "99aafb3bc73849e62ef16ce873017e70252022258631d2706e094554b218f666");
}

// A negative read figure builds a disk without a test, while 0 builds a test that read nothing.
// Write and random figures are derived as half and ten times the read, so swapped fields show up.
std::shared_ptr<Disco> disco(const std::string& modelo, bool windows, double leitura, std::string erro = "") {
  auto d = std::make_shared<Disco>();
  d->Modelo = modelo;
  d->Windows = windows;
  if (leitura >= 0) {
    d->Teste = std::make_shared<TesteDisco>();
    d->Teste->LeituraMBs = leitura;
    d->Teste->EscritaMBs = leitura / 2;
    d->Teste->AleatorioIOPS = leitura * 10;
    d->Teste->Erro = std::move(erro);
  }
  return d;
}

// In the first case three disks are unusable, A is taken, B replaces it because it holds Windows,
// and C comes too late because B already does. In the second, A holds Windows, so neither the
// faster B nor C displaces it. Speed plays no part in the choice.
TEST(PegarDisco, OPrimeiroQueServeOuOLaterComWindows) {
  struct Caso {
    std::vector<std::shared_ptr<Disco>> discos;
    std::string esperado;
  } casos[] = {
      {{disco("sem teste", true, -1), disco("com erro", true, 900, "sem espaço"), disco("leu 0", true, 0),
        disco("A", false, 300), disco("B", true, 500), disco("C", true, 700)},
       "B"},
      {{disco("A", true, 300), disco("B", false, 3000), disco("C", true, 700)}, "A"},
      {{disco("A", false, 300), disco("B", false, 3000)}, "A"},
      {{disco("com erro", true, 900, "falhou"), disco("sem teste", false, -1)}, ""},
  };
  for (auto& c : casos) {
    Ficha f;
    f.Discos = c.discos;
    MedidasDesempenho m;
    pegarDisco(m, f);
    EXPECT_EQ(m.DiscoNome, c.esperado);
    // Nothing qualified, so the figures must still have their initial values.
    if (c.esperado.empty()) {
      EXPECT_EQ(m.DiscoLeitura, 0);
      continue;
    }
    for (const auto& d : c.discos)
      if (d->Modelo == c.esperado) {
        EXPECT_EQ(m.DiscoLeitura, d->Teste->LeituraMBs);
        EXPECT_EQ(m.DiscoEscrita, d->Teste->EscritaMBs);
        EXPECT_EQ(m.DiscoIOPS, d->Teste->AleatorioIOPS);
      }
  }
}

TEST(PegarVideo, AMelhorFaseSemPerdasNemPaginaEscondida) {
  Ficha f;
  MedidasDesempenho m;
  pegarVideo(m, f);  // no stress test
  EXPECT_EQ(m.GPUMpix, 0);

  f.Estresse = std::make_shared<ResultadoEstresse>();
  auto fase = [](std::string gpu, double mpix, int64_t perdas, int64_t escondida) {
    FaseEstresse x;
    x.GPUNome = std::move(gpu);
    x.MpixSustentado = mpix;
    x.PerdasDriver = perdas;
    x.SegEscondida = escondida;
    return x;
  };
  // 900 is out for one driver loss and 800 for being hidden 5 s, the first value past the limit.
  // 300 was hidden 4 s, still counts, and beats 200.
  f.Estresse->Fases = {fase("", 0, 0, 0), fase("perdeu", 900, 1, 0), fase("escondida", 800, 0, 5),
                       fase("GTX", 300, 0, 4), fase("Intel", 200, 0, 0)};
  pegarVideo(m, f);
  EXPECT_EQ(m.GPUNome, "GTX");
  EXPECT_EQ(m.GPUMpix, 300);
}

TEST(Energia, MemoriaTotalENaBateria) {
  SistemaDeDesempenho s;
  EXPECT_EQ(memoriaTotalMB(s), 0);  // the query failed
  s.mem.totalBytes = 17052856320ull;
  // 17052856320 / 1048576 = 16262.87; the fraction is cut off, not rounded up to 16263.
  EXPECT_EQ(memoriaTotalMB(s), 16262);

  // Only ac 0 means off line; 255 does not count as running on battery. Battery values 128 and 255
  // are refused even when off line.
  struct Caso {
    int ac, bateria;
    bool esperado;
  } casos[] = {{0, 1, true}, {0, 8, true}, {0, 128, false}, {0, 255, false}, {1, 1, false}, {255, 1, false}};
  for (auto c : casos) {
    s.luz = {c.ac, c.bateria, 50};
    EXPECT_EQ(naBateria(s), c.esperado) << c.ac << " " << c.bateria;
  }
  s.luz = StatusEnergia{};  // the call failed
  EXPECT_FALSE(naBateria(s));
}

// Short runs: the figures are whatever this machine gives; only their form
// is checked.
TEST(Medir, ProcessadorEMemoriaEmTemposCurtos) {
  double um = medirCPU(1, 200ms);
  EXPECT_GT(um, 0);
  EXPECT_EQ(um, std::round(um));
  double dois = medirCPU(2, 200ms);
  EXPECT_GT(dois, 0);
  EXPECT_EQ(dois, std::round(dois));
  EXPECT_GT(medirCPU(0, 200ms), 0);  // counts as one worker
  // Past the deadline before the first cycle: nothing counted.
  EXPECT_EQ(medirCPU(3, 0ms), 0);

  SistemaDeDesempenho s;  // memory status unknown: 64 MB
  double gbs = medirMemoria(s, 150ms);
  EXPECT_GT(gbs, 0);
  // One decimal at most, so ten times the figure is a whole number.
  EXPECT_EQ(gbs * 10, std::round(gbs * 10));
  EXPECT_EQ(medirMemoria(s, 0ms), 0);
}

// medirDesempenho only gathers figures. Scoring is left to fecharDesempenho, so the general score
// must still be -1 and the earlier visit and the comparison absent.
TEST(Medir, MedirDesempenhoSemNotas) {
  SistemaDeDesempenho s;
  Ficha f;
  f.Placa.Serie = "XYZ";
  f.Discos = {disco("WD Blue", false, 400), disco("Samsung 980", true, 3000)};
  // The two clock readings bracket the call, so Medido must fall between them, ends included.
  auto antes = Tempo::agora();
  Desempenho d = medirDesempenho(f, s, DuracoesDesempenho{100ms, 100ms, 100ms});
  auto depois = Tempo::agora();
  EXPECT_FALSE(d.Medido < antes);
  EXPECT_FALSE(depois < d.Medido);
  EXPECT_EQ(d.PC, codigoDoPC(f));
  EXPECT_EQ(d.Threads, processadoresLogicos());
  EXPECT_GT(d.CPU1, 0);
  EXPECT_GT(d.CPUN, 0);
  EXPECT_GT(d.MemGBs, 0);
  // The second disk is chosen because it holds Windows and the first does not.
  EXPECT_EQ(d.DiscoNome, "Samsung 980");
  EXPECT_EQ(d.DiscoLeitura, 3000);
  EXPECT_EQ(d.Notas.Geral, -1);
  EXPECT_FALSE(d.Antes);
  EXPECT_FALSE(d.Base);
}

TEST(Comparacao, CorpoEmOrdemAlfabeticaComANotaDoDisco) {
  Desempenho d;
  d.PC = std::string(64, 'f');
  d.CPU1 = 1500;
  d.CPUN = 9000;
  d.MemGBs = 12.5;
  d.DiscoLeitura = 520;  // a raw figure: never sent
  d.GPUMpix = 0;
  d.Notas.Disco = 6.1;
  d.Notas.Geral = -1;
  // ordered_json keeps the keys as they stand in the text. The plain json type sorts them while
  // parsing and would hide a wrong order.
  auto j = nlohmann::ordered_json::parse(corpoDaComparacao(d));
  std::vector<std::string> chaves;
  for (auto it = j.begin(); it != j.end(); ++it) chaves.push_back(it.key());
  EXPECT_EQ(chaves, (std::vector<std::string>{"cpu1", "cpun", "disco", "geral", "gpu", "mem", "pc", "versao"}));
  EXPECT_EQ(j["disco"], 6.1);
  // A missing score is -1 in the record but must travel as 0.
  EXPECT_EQ(j["geral"], 0.0);
  EXPECT_EQ(j["cpu1"], 1500.0);
  EXPECT_EQ(j["mem"], 12.5);
  EXPECT_EQ(j["pc"], d.PC);
  EXPECT_EQ(j["versao"], "1.6.0");
  d.Notas.Disco = -1;
  EXPECT_EQ(nlohmann::json::parse(corpoDaComparacao(d))["disco"], 0.0);
}

// --- earlier measurement ------------------------------------------------------

class Anterior : public ::testing::Test {
 protected:
  static constexpr const char* pc = "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0";

  static Tempo em(int dia, int hora) { return *Tempo::deRFC3339(formatar("2026-03-%02dT%02d:00:00-03:00", dia, hora)); }

  // CPUN is six times CPU1, so a found record can be traced to its file by either figure: 1300
  // goes with 7800.
  static Desempenho medida(const Tempo& quando, double cpu1, std::string quem = pc) {
    Desempenho d;
    d.Medido = quando;
    d.PC = std::move(quem);
    d.CPU1 = cpu1;
    d.CPUN = cpu1 * 6;
    d.MemGBs = 9.5;
    d.Notas.Geral = 4.2;
    return d;
  }

  // Data file with a given modification time (older files walked later).
  fs::path gravar(const std::string& atendimento, const std::string& nome, const std::string& conteudo,
                  int horasAtras) {
    fs::path p = h_.gravar(atendimento, nome, conteudo);
    // Sets the age on disk apart from the measuring time inside the file, so a test can place a
    // file early or late in the walk.
    fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(horasAtras));
    return p;
  }

  PastaHistorico h_;
};

TEST_F(Anterior, OMaisNovoDoMesmoComputadorEEstritamenteAntes) {
  const Tempo agora = em(20, 10);
  gravar("Ana - OS 3", "dados 2026-03-10 09h00.json", textoDeDados(medida(em(10, 9), 1100)), 10);
  gravar("Ana - OS 5", "dados 2026-03-15 09h00.json", textoDeDados(medida(em(15, 9), 1300)), 5);
  // Newer on disk, but not candidates: another computer, the same instant,
  // a damaged file, a file of another name, a data file straight in the root.
  gravar("Bia - OS 7", "dados 2026-03-18 09h00.json", textoDeDados(medida(em(18, 9), 2000, std::string(64, 'a'))), 2);
  gravar("Bia - OS 8", "dados 2026-03-20 10h00.json", textoDeDados(medida(agora, 2100)), 1);
  // Cut to 300 characters, the JSON is incomplete and must be skipped without an error.
  gravar("Bia - OS 9", "dados 2026-03-19 10h00.json", textoDeDados(medida(em(19, 9), 2200)).substr(0, 300), 1);
  gravar("Bia - OS 9", "Laudo 2026-03-19 10h00.json", textoDeDados(medida(em(19, 9), 2300)), 1);
  gravar("Bia - OS 9", "dados 2026-03-19 11h00.txt", textoDeDados(medida(em(19, 9), 2400)), 1);
  // Written straight to the root, since h_.gravar puts files in a visit's folder.
  gravarAtomico(caminho(h_.raiz()) / "dados 2026-03-19 12h00.json", textoDeDados(medida(em(19, 9), 2500)));

  // The measuring times inside the files decide: March 15 beats March 10, and the later ones all
  // fail some condition.
  auto a = procurarAnterior(h_.raiz(), pc, agora);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Atendimento, "Ana - OS 5");
  EXPECT_EQ(a->Quando, em(15, 9));
  EXPECT_EQ(a->CPU1, 1300);
  EXPECT_EQ(a->CPUN, 7800);
  EXPECT_EQ(a->MemGBs, 9.5);
  EXPECT_EQ(a->Notas.Geral, 4.2);

  // Measured at the very instant of the only file: not an earlier visit.
  EXPECT_FALSE(procurarAnterior(h_.raiz(), pc, em(10, 9)));
  // An empty code, an empty root and a missing folder each give no result instead of a failure.
  EXPECT_FALSE(procurarAnterior(h_.raiz(), "", agora));
  EXPECT_FALSE(procurarAnterior("", pc, agora));
  EXPECT_FALSE(procurarAnterior(h_.raiz() + "/não existe", pc, agora));
}

TEST_F(Anterior, DadosSemDesempenhoOuComOutroFormatoSaoPulados) {
  gravar("Ana - OS 1", "dados 2026-03-01 09h00.json", textoDeDados(medida(em(1, 9), 900)), 30);
  std::string p = pc;
  // Every text contains the right code, so finding the code in a file is not enough; its structure
  // and measuring time have to be valid too.
  const std::string ruins[] = {
      "{\"Ficha\": {\"Desempenho\": null, \"PC\": \"" + p + "\"}}", "{\"Ficha\": \"" + p + "\"}",
      "[\"" + p + "\"]", "{\"Ficha\": {\"Desempenho\": [\"" + p + "\"]}}", "\xEF\xBB\xBF{\"x\": \"" + p + "\"",
      // The right computer, but no usable measuring time.
      "{\"Ficha\": {\"Desempenho\": {\"PC\": \"" + p + "\", \"Medido\": 5, \"CPU1\": 4000}}}",
      "{\"Ficha\": {\"Desempenho\": {\"PC\": \"" + p + "\", \"CPU1\": 4000}}}"};
  // Newer than the good file, so each is read and skipped first.
  for (int i = 0; i < static_cast<int>(std::size(ruins)); ++i)
    gravar("Ruim " + std::to_string(i), "dados ruim.json", ruins[i], i + 1);
  auto a = procurarAnterior(h_.raiz(), pc, em(20, 9));
  // The good file is 30 hours old against 1 to 7 for the others, so a bad file must not end the
  // search.
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Atendimento, "Ana - OS 1");
}

TEST_F(Anterior, ArquivoDeVinteMBOuMaisEIgnorado) {
  // Valid JSON padded with blanks to the size under test.
  auto comTamanho = [&](std::uintmax_t tamanho, double cpu1) {
    // Blanks after the closing brace leave the JSON valid, so size is the only reason to refuse
    // the file.
    std::string t = textoDeDados(medida(em(5, 9), cpu1));
    t.resize(tamanho, ' ');
    return t;
  };
  // Exactly 20971520 bytes is already too large. Its measurement (March 5) is later than the small
  // file's (March 2), so it would win if it were read.
  gravar("Grande", "dados grande.json", comTamanho(tetoArquivoDados, 3000), 1);
  gravar("Antigo", "dados antigo.json", textoDeDados(medida(em(2, 9), 800)), 50);
  auto a = procurarAnterior(h_.raiz(), pc, em(20, 9));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Atendimento, "Antigo");

  // One byte less and it counts.
  gravar("Grande", "dados grande.json", comTamanho(tetoArquivoDados - 1, 3000), 1);
  a = procurarAnterior(h_.raiz(), pc, em(20, 9));
  ASSERT_TRUE(a);
  // The same measurement is now under the limit and wins by its later date.
  EXPECT_EQ(a->Atendimento, "Grande");
  EXPECT_EQ(a->CPU1, 3000);
}

}  // namespace
