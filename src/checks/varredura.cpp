/*
 * Reads whole disks without writing to them and turns the outcome into a map of cells, error and
 * slow-read counts and an average speed. perguntarVarredura decides whether to run, using
 * minutosEstimados for its hint; fazerVarredura then takes the internal disks one by one and
 * stores each result in the record. varrerDisco opens the drive, finds its size and sector
 * alignment and wraps its reads in a timed function. varrer works only with that function and the
 * durations it returns, so budget, slowness and speed all rest on time spent reading.
 */
#include "checks/varredura.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/formato.h"
#include "knowledge/varredura.h"
#include "dialogo/dialogo.h"
#include "checks/disco.h"

namespace {

using std::chrono::nanoseconds;

// Speeds count in units of 1048576 bytes, while GBLidos and the disk sizes use decimal gigabytes
// of 1e9.
constexpr double mb = 1048576.0;
// Together with the strict comparison in varrer, exactly one second of reading is already enough
// for a new report.
constexpr nanoseconds intervaloAviso{999'999'999};  // more than this between two reports

const char* const semTamanho = "não deu para saber o tamanho do disco";

// Map characters from best to worst.
int gravidade(char c) {
  // The default covers '-', the mark of a cell not yet read, so any result replaces it.
  switch (c) {
    case 'o':
      return 1;
    case 'l':
      return 2;
    case 'e':
      return 3;
    default:
      return 0;
  }
}

// A cell keeps its worst result: once it holds 'e', a later 'o' or 'l' changes nothing.
void marcar(std::string& mapa, int celula, char c) {
  char& atual = mapa[static_cast<std::size_t>(celula)];
  if (gravidade(c) > gravidade(atual)) atual = c;
}

// Cell i starts at the sector boundary (4096 bytes, or the device's larger
// sector) at or below S × i / 200. The product is taken in 128 bits so no
// disk size can overflow it.
uint64_t inicioDaCelula(uint64_t s, int i, uint64_t alinhamento) {
  // With 1001 sectors of 4096 bytes, cell 100 falls at sector 500.5 and starts at 500, byte
  // 2048000. A cell's end is computed as the next one's start, so cells meet without gap or
  // overlap.
  return static_cast<uint64_t>(static_cast<unsigned __int128>(s) * static_cast<unsigned>(i) /
                               (celulasVarredura * alinhamento)) *
         alinhamento;
}

double segundos(nanoseconds d) { return std::chrono::duration<double>(d).count(); }

// The access code wins over any message that came with it.
std::string erroAoAbrir(const Erro& e) {
  if (e.codigoSistema == erroSistemaAcessoNegado) return "não deu para abrir o disco (precisa do administrador)";
  if (e.mensagem.empty()) return "não deu para abrir o disco";
  return "não deu para abrir o disco: " + e.mensagem;
}

std::string trechos(int64_t n) { return n == 1 ? "trecho que não deu pra ler" : "trechos que não deu pra ler"; }

}  // namespace

// When no read is possible, only Erro is filled in and the map stays empty. The budget is charged
// with the durations `ler` reports, so time spent in `progresso` is not counted.
VarreduraDisco varrer(const LerVarredura& ler, uint64_t tamanho, bool ssd, nanoseconds orcamento,
                      std::span<unsigned char> buffer, const ProgressoVarredura& progresso, uint64_t alinhamento) {
  VarreduraDisco v;
  // A zero here would divide by zero in the next lines.
  if (alinhamento == 0) alinhamento = alinhamentoMinimo;
  // Only whole sectors are scanned: 10000 bytes with 4096-byte sectors become 8192. A result of 0
  // means the disk holds less than one sector.
  const uint64_t s = tamanho / alinhamento * alinhamento;
  if (s < 1) {
    v.Erro = semTamanho;
    return v;
  }
  // A whole number of sectors, so every read starts and ends on a boundary. It is 0 when the
  // buffer cannot hold one sector, and the loop below would then never advance.
  const std::size_t passo = std::min(bytesLeituraVarredura, buffer.size()) / alinhamento * alinhamento;
  if (passo == 0) {
    v.Erro = "sem memória para a leitura";
    return v;
  }

  std::string mapa(celulasVarredura, '-');
  const nanoseconds limiteLento = ssd ? nanoseconds(lentoSSD) : nanoseconds(lentoHD);
  nanoseconds gasto{0};    // sum of the read calls' durations
  nanoseconds avisado{0};  // `gasto` at the last progress report
  double media = 0;        // running mean of normal reads, ns
  uint64_t lidos = 0;
  bool cortou = false, parou = false;

  for (int i = 0; i < celulasVarredura && !parou; ++i) {
    // What is left of the budget is shared among the cells left, so time saved passes on: with 200
    // s, a first cell of 0.5 s leaves 199.5 s for 199 cells. Once the budget is overrun the quota
    // turns negative, but as it is checked after a read, a cell still gets one.
    const nanoseconds cota = (orcamento - gasto) / (celulasVarredura - i);
    const nanoseconds inicioGasto = gasto;
    const uint64_t fim = i + 1 == celulasVarredura ? s : inicioDaCelula(s, i + 1, alinhamento);
    uint64_t pos = inicioDaCelula(s, i, alinhamento);
    // On a disk of fewer than 200 sectors some cells start and end at the same place; they are not
    // read and stay '-'.
    while (pos < fim) {
      const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(passo, fim - pos));
      auto pedaco = buffer.first(n);
      LeituraFeita r = ler(pos, pedaco);
      nanoseconds duracao = r.duracao;
      if (r.erro) {
        // A second try tells a bad area from a passing hiccup.
        LeituraFeita de_novo = ler(pos, pedaco);
        // Both tries count as time, so an area that reads only at the second try can still come
        // out as slow.
        duracao += de_novo.duracao;
        r.erro = std::move(de_novo.erro);
      }
      if (r.erro) {
        // Failed bytes are not added to `lidos`, so they lower the percentage and the speed.
        ++v.Erros;
        marcar(mapa, i, 'e');
      } else {
        lidos += n;
        const double d = static_cast<double>(duracao.count());
        // The first read sets the mean, so it can never count as slow.
        if (media > 0 && duracao > limiteLento && d > fatorLento * media) {
          // A slow read leaves the mean alone; otherwise a long slow stretch would raise the
          // standard and hide itself.
          ++v.Lentos;
          marcar(mapa, i, 'l');
        } else {
          marcar(mapa, i, 'o');
          // Each normal read weighs one sixteenth: a mean of 2 ms and a read of 3.6 ms give 2.1
          // ms. The mean thus follows the gradual change of speed across a disk.
          media = media == 0 ? d : (d + 15 * media) / 16;
        }
      }
      // Moves on after a failure too, so a bad block is counted once.
      pos += n;
      gasto += duracao;
      if (progresso && gasto - avisado > intervaloAviso) {
        avisado = gasto;
        // The percentage follows the cells, not the bytes, so it also reaches the end when only a
        // sample is read.
        progresso(v.Erros, i * 100.0 / celulasVarredura, static_cast<double>(lidos) / mb / segundos(gasto));
      }
      if (v.Erros >= errosParaParar) {
        v.Parou = formatar("parou depois de %d erros de leitura", v.Erros);
        parou = true;
        break;
      }
      // Reaching the quota exactly at the cell's end is no cut, since nothing of the cell was left
      // out.
      if (gasto - inicioGasto >= cota && pos < fim) {
        cortou = true;
        break;
      }
    }
  }

  v.Mapa = std::move(mapa);
  v.Segundos = segundos(gasto);
  v.GBLidos = static_cast<double>(lidos) / 1e9;
  v.PctLido = static_cast<double>(lidos) / static_cast<double>(s) * 100;
  if (v.PctLido > 99.9 && !parou) v.PctLido = 100;
  // This speaks of coverage only: a scan with a few errors, below the stopping limit, is still
  // complete.
  v.Completa = !parou && !cortou;
  if (v.Segundos > 0) v.MBs = static_cast<double>(lidos) / mb / v.Segundos;
  return v;
}

VarreduraDisco varrerDisco(Armazenamento& armazenamento, int64_t numero, bool ssd, nanoseconds orcamento,
                           const ProgressoVarredura& progresso, const RecursosVarredura& recursos) {
  VarreduraDisco v;
  // Starts out as a failure, so a number that does not fit an int takes the same way out as a
  // failed open and is never narrowed.
  Resultado<std::unique_ptr<DiscoAberto>> disco = falha("número de disco inválido");
  if (numero >= 0 && numero <= INT32_MAX) disco = armazenamento.abrirDiscoLeitura(static_cast<int>(numero));
  if (!disco) {
    // Only a refused access is a matter of rights; any other cause is shown as the system gives it.
    v.Erro = erroAoAbrir(disco.error());
    return v;
  }
  // The drive closes when `disco` goes, on every way out.
  auto tamanho = (*disco)->tamanho();
  if (!tamanho || *tamanho == 0) {
    v.Erro = semTamanho;
    return v;
  }

  // Unbuffered reads want a sector-aligned buffer: the 4 MB that start at
  // the first sector boundary (4096 bytes or the device's larger sector) of
  // a slightly larger block.
  DiscoAberto& d = **disco;
  const std::size_t alinhamento = alinhamentoDoDisco(d);
  std::vector<unsigned char> bloco(bytesLeituraVarredura + alinhamento);
  const auto p = reinterpret_cast<std::uintptr_t>(bloco.data());
  // An address 100 bytes past a boundary of 4096 skips 3996. The outer remainder turns a skip of
  // 4096 into 0 for an address already aligned, and the extra `alinhamento` in the block leaves
  // room for the shift.
  unsigned char* alinhado = bloco.data() + (alinhamento - p % alinhamento) % alinhamento;

  const auto& agora = recursos.agora;
  auto ler = [&](uint64_t posicao, std::span<unsigned char> b) {
    LeituraFeita r;
    // The clock is read right around the device call, so building the error text is not timed.
    auto t0 = agora();
    auto lido = d.lerEm(posicao, b.data(), b.size());
    r.duracao = std::chrono::duration_cast<nanoseconds>(agora() - t0);
    // A read that brings fewer bytes than asked counts as an error too, so varrer tries it again.
    if (!lido)
      r.erro = lido.error();
    else if (*lido < b.size())
      r.erro = Erro(formatar("leu só %d de %d bytes", *lido, b.size()));
    return r;
  };
  return varrer(ler, *tamanho, ssd, orcamento, std::span<unsigned char>(alinhado, bytesLeituraVarredura), progresso,
                alinhamento);
}

EstimativaVarredura minutosEstimados(const std::vector<std::shared_ptr<Disco>>& discos) {
  EstimativaVarredura e;
  double soma = 0;
  const double teto = std::chrono::duration<double, std::ratio<60>>(orcamentoVarredura).count();
  for (const auto& d : discos) {
    if (!d || d->Externo) continue;
    // Assumed speeds in MB/s, with the bus checked first. A 500 GB SSD that is not NVMe takes
    // about 17.7 minutes at 450, before the cap.
    const double velocidade = d->Barramento == "NVMe" ? 1500 : d->SSD ? 450 : 120;
    double minutos = d->TamanhoGB * 1e9 / mb / velocidade / 60;
    // Written as a negation so that a NaN size also ends as 0.
    if (!(minutos > 0)) minutos = 0;
    // The cap applies to each disk, because fazerVarredura gives each one the full budget.
    if (minutos > teto) {
      e.grande = true;
      minutos = teto;
    }
    soma += minutos;
  }
  // Rounds up to whole minutes, 2.2 to 3, while a sum of 0 stays 0.
  e.minutos = static_cast<int64_t>(soma + 0.999);
  return e;
}

bool perguntarVarredura(const Ficha& ficha, bool semPerguntar) {
  // Checked before auto mode, so a scan requested in advance also runs there.
  if (semPerguntar) return true;
  if (modoAuto()) return false;
  if (std::none_of(ficha.Discos.begin(), ficha.Discos.end(), [](const auto& d) { return d && !d->Externo; }))
    return false;
  auto e = minutosEstimados(ficha.Discos);
  const std::string soLe = " · só lê, não grava nem apaga nada";
  // A value of 1 stands for a sum of up to about one minute, hence the wording below 2.
  std::string dica = e.minutos < 2 ? "menos de 1 minuto" + soLe : formatar("uns %d minutos", e.minutos) + soLe;
  if (e.grande) dica += " · disco grande: lê uma amostra espalhada pelo disco inteiro";
  std::vector<Opcao> opcoes{
      {"sim", "Fazer a leitura completa", dica},
      {"nao", "Pular", "a saúde e a velocidade do disco são testadas do mesmo jeito"},
  };
  return escolher("Leitura completa do disco",
                  "Lê o SSD ou HD do começo ao fim atrás de trecho que não dá pra ler ou que está lento. Sai um "
                  "mapa no laudo.",
                  opcoes, "nao") == "sim";
}

void fazerVarredura(Ficha& ficha, Armazenamento& armazenamento, const RecursosVarredura& recursos) {
  linha("");
  linhaCor(corCiano, "LEITURA COMPLETA DOS DISCOS (só lê, não grava nada)");
  for (auto& d : ficha.Discos) {
    if (!d || d->Externo) continue;
    // The label counts disks from 1, while varrerDisco gets the index as stored.
    const std::string rotulo = formatar("  Leitura completa do disco %d (%s)", d->Indice + 1, curto(d->Modelo));
    escrever(rotulo);
    // The tail rewrites the line in place, which only a console shows as meant.
    const bool console = saidaEhConsole();
    auto progresso = [&](int64_t erros, double pct, double mbs) {
      if (!console) return;
      escrever(formatar("\r%s: %.0f%% · %s MB/s · %d %s        ", rotulo, pct, num(mbs, 0), erros,
                        erros == 1 ? "erro" : "erros"));
    };
    // Stored even when the scan failed; the record then carries the reason in Erro.
    d->Varredura = std::make_shared<VarreduraDisco>(
        varrerDisco(armazenamento, d->Indice, d->SSD, orcamentoVarredura, progresso, recursos));
    escrever("\r" + rotulo + std::string(40, ' ') + "\r\n");

    const VarreduraDisco& v = *d->Varredura;
    // Erro comes first because the counters are still zero then and would pass for a clean disk.
    // Up to four slow stretches still count as good; the fifth turns the line yellow.
    if (!v.Erro.empty())
      linhaCor(corAmarelo, "    %s", v.Erro);
    else if (v.Erros == 0 && v.Lentos < 5)
      linhaCor(corVerde, "    %s sem erro · %s GB em %s · média %s MB/s", textoLido(v), num(v.GBLidos, 0),
               mmss(v.Segundos), num(v.MBs, 0));
    else if (v.Erros == 0)
      linhaCor(corAmarelo, "    %d trechos lentos em %s GB lidos · média %s MB/s", v.Lentos, num(v.GBLidos, 0),
               num(v.MBs, 0));
    else
      linhaCor(corVermelho, "    %d %s de leitura em %s GB lidos%s", v.Erros, trechos(v.Erros), num(v.GBLidos, 0),
               v.Parou.empty() ? std::string() : " (" + v.Parou + ")");
  }
}
