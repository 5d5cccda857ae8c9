/*
 * Checks the disk scan from the opening of a drive through to the console lines and the report
 * page, including the time estimate and the question put to the technician. Many tests script a
 * fake storage with positions that fail, come short or take long, and pass its `recursos()` to the
 * scan, so counts, seconds and speeds come out exact. The image-file tests read real files with
 * the default clock, so they tolerate slow cells. The dialogue fixtures change settings that
 * outlive a test (auto mode, window, console) and put them back afterwards. Scripted positions are
 * cell starts computed by `inicio`, which has to agree with the cell layout of `varrer`.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/arquivos.h"
#include "base/teste/pasta_temporaria.h"
#include "platform/simulated/armazenamento_simulado.h"
#include "platform/simulated/computador.h"
#include "report/avaliacao.h"
#include "report/laudo.h"
#include "dialogo/dialogo.h"
#include "dialogo/teste/console.h"
#include "record/atendimento.h"
#include "shop/loja.h"
#include "checks/varredura.h"
#include "checks/teste/varredura.h"

namespace {

using namespace varredura_teste;
using std::chrono::seconds;

constexpr uint64_t GB = 1000000000;

// First byte of cell `i`: the size is cut to whole 4096-byte blocks, and 819200 is 200 cells times
// 4096. The order of the operations matters, because the last division drops the fraction of a
// block before the multiplication restores bytes. For 1 GB the cut size is 999,997,440; cell 1
// gives 1220 blocks, so it starts at 4,997,120 and not at 5,000,000.
uint64_t inicio(uint64_t s, int i) { return s / 4096 * 4096 * static_cast<uint64_t>(i) / 819200 * 4096; }

// Without the optional arguments this is an internal HD with no bus given, which the estimate
// counts at 120 MB/s.
std::shared_ptr<Disco> disco(int64_t indice, std::string modelo, double gb, bool ssd = false,
                             std::string barramento = "", bool externo = false) {
  auto d = std::make_shared<Disco>();
  d->Indice = indice;
  d->Modelo = std::move(modelo);
  d->TamanhoGB = gb;
  d->SSD = ssd;
  d->Barramento = std::move(barramento);
  d->Externo = externo;
  return d;
}

// The search resumes one character after each match, so overlapping occurrences would count
// separately.
std::size_t contar(const std::string& s, const std::string& parte) {
  std::size_t n = 0;
  for (auto p = s.find(parte); p != std::string::npos; p = s.find(parte, p + 1)) ++n;
  return n;
}

TEST(VarrerDisco, ReadsTheWholeDriveThroughOneAlignedBufferAndClosesIt) {
  ArmazenamentoVarredura a;
  // 16,387 whole blocks, so nothing is cut off and the bytes asked for must equal `s` exactly. A
  // cell is about 82 blocks, well under 4 MB, so the chunks here are limited by the cell and not
  // by the buffer.
  const uint64_t s = 64 * 1048576 + 3 * 4096;
  a.e->discos[2].tamanho = s;
  auto v = varrerDisco(a, 2, true, orcamentoVarredura, {}, a.recursos());
  EXPECT_TRUE(v.Completa);
  EXPECT_EQ(v.Mapa, std::string(200, 'o'));
  EXPECT_EQ(a.e->abertos, std::vector<int>{2});
  EXPECT_EQ(a.e->fechados, 1);
  const auto& d = a.e->discos[2];
  ASSERT_FALSE(d.destinos.empty());
  for (auto p : d.destinos) EXPECT_EQ(p, d.destinos[0]);  // one buffer for the whole scan
  EXPECT_EQ(d.destinos[0] % 4096, 0u);
  EXPECT_EQ(d.roteiro.bytesPedidos(), s);
  // The clock measured each call: 2 ms apiece.
  EXPECT_DOUBLE_EQ(v.Segundos, 0.002 * static_cast<double>(d.roteiro.chamadas.size()));
}

TEST(VarrerDisco, OpenAndLengthFailures) {
  struct Caso {
    const char* nome;
    int64_t numero;
    // Length that drive 0 reports; with no value, the length query itself fails.
    std::optional<uint64_t> tamanho;
    std::optional<Erro> recusa;  // why drive 7 does not open
    const char* erro;
    // Closes expected: 1 for the cases that get past opening (drive 0), 0 where the open is
    // refused, as there is nothing to close.
    int fechados;
  };
  const std::vector<Caso> casos = {
      {"access denied", 5, std::nullopt, std::nullopt, "não deu para abrir o disco (precisa do administrador)", 0},
      // Already administrator, another cause: the system's reason, not a call for rights.
      {"a drive that is not ready", 7, std::nullopt, Erro("O dispositivo não está pronto.", 21),
       "não deu para abrir o disco: O dispositivo não está pronto.", 0},
      {"a drive the system does not know", 7, std::nullopt,
       Erro("O sistema não pode encontrar o arquivo especificado.", 2),
       "não deu para abrir o disco: O sistema não pode encontrar o arquivo especificado.", 0},
      {"a refusal without words", 7, std::nullopt, Erro("", 1117), "não deu para abrir o disco", 0},
      {"a number no drive can have", -1, std::nullopt, std::nullopt,
       "não deu para abrir o disco: número de disco inválido", 0},
      {"the length query fails", 0, std::nullopt, std::nullopt, "não deu para saber o tamanho do disco", 1},
      {"the length is 0", 0, 0, std::nullopt, "não deu para saber o tamanho do disco", 1},
  };
  for (const auto& c : casos) {
    ArmazenamentoVarredura a;
    // Set in every case, so drive 0 exists even when another number is scanned; the last check of
    // the loop then also shows that it was not read in place of the requested drive.
    a.e->discos[0].tamanho = c.tamanho;
    if (c.recusa) a.e->recusas[7] = *c.recusa;
    auto v = varrerDisco(a, c.numero, false, orcamentoVarredura, {}, a.recursos());
    EXPECT_EQ(v.Erro, c.erro) << c.nome;
    EXPECT_EQ(a.e->fechados, c.fechados) << c.nome;
    EXPECT_TRUE(a.e->discos[0].roteiro.chamadas.empty()) << c.nome;
  }
}

TEST(VarrerDisco, AShortReadIsAReadError) {
  ArmazenamentoVarredura a;
  const uint64_t s = 1 * GB;
  a.e->discos[0].tamanho = s;
  // The first chunk of cell 42 brings only 4096 bytes. A 1 GB disk has cells of about 5 MB, so two
  // chunks each: the second chunk of this cell still reads well, yet the cell stays 'e' because an
  // error outranks a good read.
  a.e->discos[0].roteiro.curtas[inicio(s, 42)] = 4096;
  auto v = varrerDisco(a, 0, false, orcamentoVarredura, {}, a.recursos());
  EXPECT_EQ(v.Erros, 1);
  EXPECT_EQ(v.Mapa[42], 'e');
  EXPECT_EQ(std::count(v.Mapa.begin(), v.Mapa.end(), 'o'), 199);
}

// A simulated computer whose drives read from image files in a fresh folder.
class ImagensVarredura : public ::testing::Test {
 protected:
  PastaTemporaria pasta{"zr-varredura-"};

  // Writes in 1 MiB pieces, the last one cut to what remains. The stream closes on return, so the
  // whole image is on disk before a drive opens it.
  void imagem(const std::string& nome, uint64_t bytes) {
    std::ofstream f(pasta / nome, std::ios::binary);
    std::vector<char> bloco(1048576, '\x5a');
    for (uint64_t feito = 0; feito < bytes; feito += bloco.size())
      f.write(bloco.data(), static_cast<std::streamsize>(std::min<uint64_t>(bloco.size(), bytes - feito)));
  }
  // Image names in the JSON are relative, hence the temporary folder given as the folder of the
  // file. Tests must create their images there with `imagem`.
  std::shared_ptr<Armazenamento> computador(const std::string& json) {
    OpcoesComputador op;
    op.pastaDoArquivo = textoDoCaminho(pasta);
    auto c = ComputadorSimulado::carregar(json, op);
    // An EXPECT and not an ASSERT: the fatal macros return without a value and cannot be used in a
    // function that returns one. After a failed load the code goes on with a null computer.
    EXPECT_TRUE(c.has_value()) << (c ? "" : c.error().mensagem);
    return armazenamentoSimulado(c ? *c : nullptr);
  }
};

TEST_F(ImagensVarredura, ASimulatedDriveIsReadFromItsImage) {
  // Both images hold 16 MiB. Drive 0 declares that same length, while drive 1 declares 20 MiB and
  // so runs out of image.
  imagem("inteiro.img", 16 * 1048576);
  imagem("curto.img", 16 * 1048576);
  auto a = computador(R"({"admin": true, "discos": [
      {"numero": 0, "tamanhoBytes": 16777216, "imagem": "inteiro.img"},
      {"numero": 1, "tamanhoBytes": 20971520, "imagem": "curto.img"},
      {"numero": 2, "tamanhoBytes": 20971520},
      {"numero": 3, "tamanhoBytes": 20971520, "imagem": "falta.img"}]})");
  auto v = varrerDisco(*a, 0, true, orcamentoVarredura, {});
  EXPECT_TRUE(v.Erro.empty()) << v.Erro;
  EXPECT_TRUE(v.Completa);
  // Real reads on a busy machine may be slow ('l'); only the errors are fixed here.
  auto semLentas = [](std::string m) {
    for (auto& c : m)
      if (c == 'l') c = 'o';
    return m;
  };
  EXPECT_EQ(semLentas(v.Mapa), std::string(200, 'o'));
  EXPECT_DOUBLE_EQ(v.GBLidos, 16777216 / 1e9);

  // Past the end of its image the drive reads short: errors from cell 160 on
  // (16 of 20 MB), and the scan stops at the twentieth.
  v = varrerDisco(*a, 1, true, orcamentoVarredura, {});
  EXPECT_EQ(v.Erros, 20);
  // 20 MiB is 5120 blocks, so cell 160 starts at block 4096, exactly 16 MiB, and no cell straddles
  // the end of the image. Each cell is about 26 blocks, a single chunk and so a single error:
  // cells 160 to 179 use up the 20 errors and the last 20 stay unread.
  EXPECT_EQ(semLentas(v.Mapa), std::string(160, 'o') + std::string(20, 'e') + std::string(20, '-'));
  EXPECT_EQ(v.Parou, "parou depois de 20 erros de leitura");

  // No image, or a missing one: the drive cannot be opened for raw reads,
  // and the reason is not the administrator's rights (this computer has them).
  for (int n : {2, 9})
    EXPECT_EQ(varrerDisco(*a, n, true, orcamentoVarredura, {}).Erro,
              "não deu para abrir o disco: O sistema não pode encontrar o arquivo especificado.")
        << n;
  // The image is named but does not exist. Only the prefix and the absence of the administrator
  // hint are required, so the wording of the system's reason may vary.
  const std::string semImagem = varrerDisco(*a, 3, true, orcamentoVarredura, {}).Erro;
  EXPECT_EQ(semImagem.rfind("não deu para abrir o disco: ", 0), 0u) << semImagem;
  EXPECT_EQ(semImagem.find("administrador"), std::string::npos) << semImagem;
}

// The build's own uncached read-only file reads, which the simulated drives use.
TEST_F(ImagensVarredura, PositionedReadsOfAFile) {
  {
    // The inner scope closes the stream, which flushes the data before the file is opened again
    // for reading.
    std::ofstream f(pasta / "p.img", std::ios::binary);
    // Each byte holds its block number plus one, so the first byte of a read tells where it came
    // from: blocks of 1, 2 and 3, then a tail of 100 bytes of 4.
    for (int i = 0; i < 3 * 4096 + 100; ++i) f.put(static_cast<char>(i / 4096 + 1));
  }
  auto a = abrirArquivoLeitura(textoDoCaminho(pasta / "p.img"));
  ASSERT_TRUE(a) << a.error().mensagem;
  // One block more than the largest read, to leave room for moving the start up to an aligned
  // address.
  std::vector<unsigned char> bloco(2 * 4096 + 4096);
  const auto p = reinterpret_cast<std::uintptr_t>(bloco.data());
  // Uncached reads need an aligned buffer. With `p % 4096` equal to 16 this skips 4080 bytes; when
  // the address is already aligned, the outer modulo turns a skip of 4096 into 0.
  unsigned char* b = bloco.data() + (4096 - p % 4096) % 4096;
  auto r = (*a)->lerEm(4096, b, 2 * 4096);  // a position, not the start
  ASSERT_TRUE(r) << r.error().mensagem;
  EXPECT_EQ(*r, 2u * 4096);
  EXPECT_EQ(b[0], 2);
  EXPECT_EQ(b[4096], 3);
  r = (*a)->lerEm(0, b, 4096);
  ASSERT_TRUE(r);
  EXPECT_EQ(b[0], 1);
  // The request stays a whole block, as uncached reads require; only the returned count shows that
  // 12,388 - 12,288 = 100 bytes were there.
  r = (*a)->lerEm(3 * 4096, b, 4096);  // the tail: short
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 100u);
  EXPECT_EQ(b[0], 4);
  r = (*a)->lerEm(8 * 4096, b, 4096);  // past the end
  // Either an error or a count of zero is accepted as the end of the file.
  EXPECT_TRUE(!r || *r == 0u);

  auto falta = abrirArquivoLeitura(textoDoCaminho(pasta / "falta.img"));
  ASSERT_FALSE(falta);
  EXPECT_FALSE(std::filesystem::exists(pasta / "falta.img"));  // never created
}

TEST_F(ImagensVarredura, RawReadsNeedTheAdministrator) {
  imagem("d.img", 1048576);
  auto a = computador(R"({"admin": false, "discos": [{"numero": 0, "tamanhoBytes": 1048576, "imagem": "d.img"}]})");
  auto d = a->abrirDiscoLeitura(0);
  ASSERT_FALSE(d);
  // Access denied on Windows; through `varrerDisco` the same refusal becomes the message that asks
  // for the administrator.
  EXPECT_EQ(d.error().codigoSistema, 5);
  EXPECT_EQ(varrerDisco(*a, 0, true, orcamentoVarredura, {}).Erro,
            "não deu para abrir o disco (precisa do administrador)");
  // A drive opened for the property queries does not read raw.
  auto q = a->abrirDisco(0);
  ASSERT_TRUE(q);
  std::vector<unsigned char> b(4096);
  EXPECT_FALSE((*q)->lerEm(0, b.data(), b.size()));
}

TEST(MinutosEstimados, ByKindOfDiskCappedAtFifteen) {
  struct Caso {
    const char* nome;
    std::vector<std::shared_ptr<Disco>> discos;
    int64_t minutos;
    bool grande;
  };
  // Sizes are converted to MB of 1,048,576 bytes and the minutes round up: 90 GB is 85,831 MB, 57
  // s at 1500 MB/s, so 1 minute. In the last case 5.4 minutes and an HD capped at 15 give 20.4,
  // hence 21, and the one capped disk is enough to set `grande`.
  const std::vector<Caso> casos = {
      {"no disk", {}, 0, false},
      {"NVMe 90 GB: 0.95 min", {disco(0, "a", 90, true, "NVMe")}, 1, false},
      {"NVMe 512 GB: 5.4 min", {disco(0, "a", 512, true, "NVMe")}, 6, false},
      {"SATA SSD 240 GB: 8.5 min", {disco(0, "a", 240, true, "SATA")}, 9, false},
      {"HD 1 TB is capped", {disco(0, "a", 1000)}, 15, true},
      {"HD 100 GB: 13.2 min", {disco(0, "a", 100)}, 14, false},
      {"external disks do not count", {disco(0, "a", 512, true, "NVMe"), disco(1, "b", 4000, false, "USB", true)},
       6, false},
      {"the sum", {disco(0, "a", 512, true, "NVMe"), disco(1, "b", 1000)}, 21, true},
  };
  for (const auto& c : casos) {
    auto e = minutosEstimados(c.discos);
    EXPECT_EQ(e.minutos, c.minutos) << c.nome;
    EXPECT_EQ(e.grande, c.grande) << c.nome;
  }
}

struct PerguntaVarredura : ::testing::Test {
  std::shared_ptr<ConsoleFalso> con = std::make_shared<ConsoleFalso>();
  std::shared_ptr<JanelaFalsa> janela = std::make_shared<JanelaFalsa>();
  // Starts with no window, so a test that wants its questions recorded has to install `janela`
  // itself.
  void SetUp() override {
    definirAuto(false);
    definirJanela(nullptr);
    usarConsole(con);
  }
  // Undoes the settings even when a test fails, so the next one does not inherit auto mode or the
  // fake window and console.
  void TearDown() override {
    definirAuto(false);
    definirJanela(nullptr);
    usarConsole(nullptr);
  }
};

TEST_F(PerguntaVarredura, TheQuestionAndItsHint) {
  struct Caso {
    const char* nome;
    std::vector<std::shared_ptr<Disco>> discos;
    const char* dica;
  };
  // The estimate rounds up, so 100 GB (64 s) already reads as 2 minutes, while 90 GB (57 s) gives
  // 1 and gets the "less than a minute" wording.
  const std::vector<Caso> casos = {
      {"1 minute", {disco(0, "a", 90, true, "NVMe")}, "menos de 1 minuto · só lê, não grava nem apaga nada"},
      {"2 minutes", {disco(0, "a", 100, true, "NVMe")}, "uns 2 minutos · só lê, não grava nem apaga nada"},
      {"a big disk", {disco(0, "a", 512, true, "NVMe"), disco(1, "b", 1000)},
       "uns 21 minutos · só lê, não grava nem apaga nada · disco grande: lê uma amostra espalhada pelo disco "
       "inteiro"},
  };
  definirJanela(janela);
  for (const auto& c : casos) {
    Ficha f;
    f.Discos = c.discos;
    // The window is shared by all the cases; without this the count of one question would fail
    // from the second case on.
    janela->perguntas.clear();
    janela->respostas = {"sim"};
    EXPECT_TRUE(perguntarVarredura(f, false)) << c.nome;
    ASSERT_EQ(janela->perguntas.size(), 1u) << c.nome;
    const auto& p = janela->perguntas[0];
    EXPECT_EQ(p.tipo, "escolha");
    EXPECT_EQ(p.titulo, "Leitura completa do disco");
    EXPECT_EQ(p.texto,
              "Lê o SSD ou HD do começo ao fim atrás de trecho que não dá pra ler ou que está lento. Sai um mapa no "
              "laudo.");
    // The default is to skip, since the scan can take many minutes.
    EXPECT_EQ(p.padrao, "nao");
    ASSERT_EQ(p.opcoes.size(), 2u);
    EXPECT_EQ(p.opcoes[0].Valor, "sim");
    EXPECT_EQ(p.opcoes[0].Rotulo, "Fazer a leitura completa");
    EXPECT_EQ(p.opcoes[0].Dica, c.dica) << c.nome;
    EXPECT_EQ(p.opcoes[1].Valor, "nao");
    EXPECT_EQ(p.opcoes[1].Rotulo, "Pular");
    EXPECT_EQ(p.opcoes[1].Dica, "a saúde e a velocidade do disco são testadas do mesmo jeito");
  }
  Ficha f;
  f.Discos = {disco(0, "a", 90, true, "NVMe")};
  for (const char* r : {"nao", ""}) {
    janela->respostas = {r};
    EXPECT_FALSE(perguntarVarredura(f, false)) << r;
  }
}

TEST_F(PerguntaVarredura, WhenNotToAsk) {
  definirJanela(janela);
  Ficha so_externo;
  so_externo.Discos = {disco(0, "pendrive", 32, false, "USB", true)};
  EXPECT_FALSE(perguntarVarredura(so_externo, false));
  Ficha f;
  f.Discos = {disco(0, "a", 512, true, "NVMe")};
  EXPECT_TRUE(perguntarVarredura(f, true));  // the option answers
  definirAuto(true);
  EXPECT_FALSE(perguntarVarredura(f, false));
  EXPECT_TRUE(perguntarVarredura(f, true));  // the option wins over auto
  // The fake window was installed throughout, so a question from any of the four calls would have
  // been recorded here.
  EXPECT_TRUE(janela->perguntas.empty());
}

// Five disks: a clean SSD, an HD with one bad area, an external one (left
// alone), one that does not open, and one with five slow reads.
struct FazerVarredura : PerguntaVarredura {
  ArmazenamentoVarredura a;
  Ficha f;
  void SetUp() override {
    // The base goes first: it installs the fake console that `rodar` prints to.
    PerguntaVarredura::SetUp();
    f.Discos = {disco(0, "Samsung SSD 970 EVO Plus 1TBx", 1, true, "NVMe"), disco(1, "WDC WD10EZEX-08WN4A0", 1),
                disco(2, "SanDisk Cruzer Blade", 1, false, "USB", true), disco(3, "Disco travado", 1),
                disco(4, "ST1000LM035", 1)};
    const uint64_t s = 1 * GB;
    // Drive 3 is left out, which makes its opening fail. The external drive 2 gets a length, so it
    // could be scanned, and its absence from the opened drives comes from the choice of disks.
    for (int n : {0, 1, 2, 4}) a.e->discos[n].tamanho = s;
    a.e->discos[1].roteiro.ruins = {inicio(s, 73)};
    // Cells 20, 40, 60, 80 and 100. Two seconds exceeds both the 400 ms limit of an HD and 8 times
    // the 2 ms mean.
    for (int k = 1; k <= 5; ++k) a.e->discos[4].roteiro.demoras[inicio(s, 20 * k)] = seconds(2);
  }
  void rodar(bool console) {
    // Set before `iniciarConsole`, so the kind of output is already decided when the console
    // starts.
    con->saidaEhConsole = console;
    iniciarConsole();
    fazerVarredura(f, a, a.recursos());
  }
};

TEST_F(FazerVarredura, RedirectedOutputShowsOnlyTheFinalLines) {
  rodar(false);
  auto rotulo = [](const std::string& r) { return "  Leitura completa do disco " + r; };
  // The label is printed before the scan and again after it; the carriage return goes back to the
  // start of the line and the 40 blanks wipe what the progress left there.
  auto fim = [&](const std::string& r) { return rotulo(r) + "\r" + rotulo(r) + std::string(40, ' ') + "\r\n"; };
  // A clean 1 GB disk takes 400 reads (200 cells of two chunks) of 2 ms, which is 0.8 s: shown as
  // 0:01, and 953.7 MB / 0.8 s gives 1,192 MB/s. The slow disk takes 395 × 2 ms + 5 × 2 s = 10.79
  // s, hence 88 MB/s. Disk numbers are shown from 1, and the 29-character model is cut to 28,
  // ellipsis included.
  EXPECT_EQ(con->saida(), "\r\nLEITURA COMPLETA DOS DISCOS (só lê, não grava nada)\r\n" +
                              fim("1 (Samsung SSD 970 EVO Plus 1T…)") +
                              "    disco inteiro lido sem erro · 1 GB em 0:01 · média 1.192 MB/s\r\n" +
                              fim("2 (WDC WD10EZEX-08WN4A0)") +
                              "    1 trecho que não deu pra ler de leitura em 1 GB lidos\r\n" +
                              fim("4 (Disco travado)") +
                              "    não deu para abrir o disco (precisa do administrador)\r\n" +
                              fim("5 (ST1000LM035)") + "    5 trechos lentos em 1 GB lidos · média 88 MB/s\r\n");
  EXPECT_EQ(a.e->abertos, (std::vector<int>{0, 1, 4}));  // never the external one
  EXPECT_FALSE(f.Discos[2]->Varredura);
  // Disk 3 counts too: a drive that does not open still gets a result, carrying the error. The
  // ASSERT guards the dereferences below.
  for (int n : {0, 1, 3, 4}) ASSERT_TRUE(f.Discos[static_cast<std::size_t>(n)]->Varredura) << n;
  EXPECT_EQ(f.Discos[1]->Varredura->Erros, 1);
  EXPECT_EQ(f.Discos[4]->Varredura->Lentos, 5);
}

TEST_F(FazerVarredura, ColoursAndTheProgressTailOnAConsole) {
  rodar(true);
  EXPECT_EQ(con->saidaNaCor(corCiano), "LEITURA COMPLETA DOS DISCOS (só lê, não grava nada)\r\n");
  EXPECT_EQ(con->saidaNaCor(corVerde), "    disco inteiro lido sem erro · 1 GB em 0:01 · média 1.192 MB/s\r\n");
  EXPECT_EQ(con->saidaNaCor(corVermelho), "    1 trecho que não deu pra ler de leitura em 1 GB lidos\r\n");
  // Yellow covers both a disk that could not be opened and one with slow areas; red is for
  // unreadable areas.
  EXPECT_EQ(con->saidaNaCor(corAmarelo),
            "    não deu para abrir o disco (precisa do administrador)\r\n"
            "    5 trechos lentos em 1 GB lidos · média 88 MB/s\r\n");
  // Only the slow disk passes a second of read time: at its first slow read
  // (cell 20), its second (cell 40), and so on.
  const std::string s = con->saida();
  const std::string cauda = "\r  Leitura completa do disco 5 (ST1000LM035): ";
  // Each 2 s read triggers one report, and the 40 quick reads between two of them add only 80 ms,
  // too little for another.
  EXPECT_EQ(contar(s, cauda), 5u) << s;
  // The percentage is of cells begun: cell 20 of 200 is 10%, and cell 100, the last slow one, is
  // 50%.
  EXPECT_NE(s.find(cauda + "10% · "), std::string::npos) << s;
  EXPECT_NE(s.find(cauda + "50% · "), std::string::npos) << s;
  // The trailing blanks cover the remains of a longer tail written before on the same line.
  EXPECT_NE(s.find(" MB/s · 0 erros        "), std::string::npos) << s;
  // The whole scan of this disk takes 0.8 s of read time, so it ends before the first report is
  // due.
  EXPECT_EQ(contar(s, "\r  Leitura completa do disco 1 (Samsung SSD 970 EVO Plus 1T…): "), 0u);
}

TEST(VarreduraNoLaudo, TheReportDrawsTheScansMap) {
  Roteiro r;
  const uint64_t s = 500 * GB;
  // Bad and slow reads are put at cell starts because a sampled cell is read from its beginning;
  // further into a cell they could fall outside the sample.
  r.ruins = {inicio(s, 150)};
  for (int k = 0; k < 3; ++k) r.demoras[inicio(s, 30 + k)] = seconds(2);
  // Reading 500 GB whole would take about 119,000 reads of 2 ms, some 238 s, so the 60 s budget
  // forces a sample and the report has to show its sample wording.
  auto v = std::make_shared<VarreduraDisco>(varrer(r.funcao(), s, false, seconds(60), buffer(), {}));
  ASSERT_EQ(v->Mapa.size(), 200u);

  Ficha f;
  f.Discos = {disco(0, "WDC WD5000LPCX", 500)};
  f.Discos[0]->Varredura = v;
  auto pagina = paginaDoLaudo(montarDadosLaudo(f, avaliar(f), Loja{}, Atendimento{}, ""));
  ASSERT_TRUE(pagina) << pagina.error().mensagem;
  // 200 cells in four rows of 50, one per character of the map.
  EXPECT_EQ(contar(*pagina, "class=\"fileira\""), 4u);
  EXPECT_EQ(contar(*pagina, "<span class=\"ce\">"), 1u);
  EXPECT_EQ(contar(*pagina, "<span class=\"cl\">"), 3u);
  // 200 cells less 1 with an error and 3 slow; a cell counts as good even though only a part of it
  // was read.
  EXPECT_EQ(contar(*pagina, "<span class=\"co\">"), 196u);
  EXPECT_NE(pagina->find("amostra de " + num(v->PctLido, 0) + "% do disco"), std::string::npos);
  EXPECT_NE(pagina->find("não lido (amostra)"), std::string::npos);
}

}  // namespace
