#include "report/classificacao.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include <boost/regex.hpp>

#include "base/formato.h"
#include "base/texto.h"
#include "report/auxiliares.h"
#include "report/resultado.h"
#include "knowledge/varredura.h"
#include "dialogo/dialogo.h"

namespace {

// Base score of the tier digit of Core i, Core Ultra, the new Core and Ryzen.
double notaNivel(const std::string& digito) {
  if (digito == "3") return 4.5;
  if (digito == "5") return 6.5;
  if (digito == "7") return 7.5;
  if (digito == "9") return 8.5;
  return 0;
}

bool contemAlgum(std::string_view s, std::initializer_list<std::string_view> partes) {
  for (auto p : partes)
    if (texto::contem(s, p)) return true;
  return false;
}

bool acha(const boost::regex& re, const std::string& s, boost::smatch* m = nullptr) {
  boost::smatch local;
  return boost::regex_search(s, m ? *m : local, re);
}

using texto::igualSemCaixa;
using texto::maiusculasASCII;

int64_t geracaoCoreI(const std::string& d) {
  if (d.size() == 5) return (d[0] - '0') * 10 + (d[1] - '0');
  if (d.size() == 4) return d[0] == '1' ? 10 + (d[1] - '0') : d[0] - '0';
  return 1;
}

double ajusteCoreI(int64_t g) {
  if (g >= 12) return 1.5;
  if (g >= 10) return 0.5;
  if (g >= 8) return 0;
  if (g >= 6) return -1;
  if (g >= 4) return -2;
  if (g >= 2) return -3;
  return -4;
}

double ajusteRyzen(int64_t g) {
  if (g >= 7) return 1.5;
  if (g >= 5) return 1;
  if (g == 4) return 0.5;
  if (g == 3) return 0;
  if (g == 2) return -0.8;
  return -1.2;
}

// The rule that fits the name, before the suffix adjustment and the clamp.
ClassificacaoCPU classificar(const std::string& nome, int64_t threads) {
  static const boost::regex ultra(R"((?i)core\s*ultra\s*([3579])\s*(\d{3})([a-z]{0,2}))");
  static const boost::regex coreI(R"((?i)core\s*i([3579])[\s-]*(\d{3,5})([a-z]{0,3}))");
  // The first generation as Windows names it: "Core i7 CPU 860", "Core i5 CPU M 520",
  // the letters standing before the model number.
  static const boost::regex coreIPrimeira(R"((?i)core\s*i([3579])\s+cpu\s+(?:([a-z]{1,2})\s+)?(\d{3})\b)");
  static const boost::regex coreNovo(R"((?i)intel\s+core\s+([3579])\s+(\d{3})([a-z]{0,2}))");
  static const boost::regex ryzen(
      R"((?i)ryzen\s*(?:ai\s*)?([3579])\s*(?:pro\s*)?(?:hx\s*)?(\d{3,4})([a-z]{0,3}))");
  static const boost::regex serieN(R"((?i)\b(n|i3-n)(50|95|97|100|150|200|250|300|305|350)\b)");
  static const boost::regex apu(R"(\b(a4|a6|a8|a9|a10|a12|e1|e2)[- ])");
  static const boost::regex apuMaior(R"(\b(a8|a10|a12)[- ])");
  static const boost::regex athlonNovo(R"(athlon.*(200|220|240|300|3000)g)");
  // "Pentium D", not "Pentium Dual-Core" (an entry-level name).
  static const boost::regex pentiumD(R"(\bpentium(?:\(r\))?\s+d\b)");

  const std::string min = texto::minusculas(nome);
  ClassificacaoCPU c;
  boost::smatch m;

  if (acha(ultra, nome, &m)) {
    c.Marca = "intel";
    c.Familia = "ultra" + m[1].str();
    c.Geracao = 15;
    c.Sufixo = maiusculasASCII(m[3].str());
    c.Nota = 2 + notaNivel(m[1].str());
    c.Win11 = 1;
    return c;
  }
  std::string nivel, modelo, sufixo;
  if (acha(coreI, nome, &m)) {
    nivel = m[1].str(), modelo = m[2].str(), sufixo = m[3].str();
  } else if (acha(coreIPrimeira, nome, &m)) {
    nivel = m[1].str(), modelo = m[3].str(), sufixo = m[2].str();
  }
  if (!nivel.empty()) {
    c.Marca = "intel";
    c.Familia = "i" + nivel;
    c.Sufixo = maiusculasASCII(sufixo);
    c.Geracao = geracaoCoreI(modelo);
    c.Nota = notaNivel(nivel) + ajusteCoreI(c.Geracao);
    c.Win11 = c.Geracao >= 8 ? 1 : 0;
    return c;
  }
  if (acha(coreNovo, nome, &m) && !texto::contem(min, "core 2")) {
    c.Marca = "intel";
    c.Familia = "core" + m[1].str();
    c.Geracao = 14;
    c.Sufixo = maiusculasASCII(m[3].str());
    c.Nota = 1.5 + notaNivel(m[1].str());
    c.Win11 = 1;
    return c;
  }
  if (acha(ryzen, nome, &m)) {
    c.Marca = "amd";
    c.Familia = "ryzen" + m[1].str();
    c.Sufixo = maiusculasASCII(m[3].str());
    const std::string modelo = m[2].str();
    c.Geracao = modelo.size() == 4 ? modelo[0] - '0' : 9;
    c.Nota = notaNivel(m[1].str()) + ajusteRyzen(c.Geracao);
    c.Win11 = c.Geracao >= 2 ? 1 : 0;
    return c;
  }
  if (acha(serieN, nome)) {
    c.Marca = "intel";
    c.Familia = "n";
    c.Nota = 3.8;
    c.Win11 = 1;
    return c;
  }
  // Windows writes "Core(TM)2 Duo", which arrives as "Core2 Duo" once the marks are gone.
  if (contemAlgum(min, {"core 2", "core(tm)2", "core2", "phenom", "athlon ii", "athlon(tm) ii", "atom",
                        "pentium(r) 4", "pentium 4", "pentium(r) d", "sempron"}) ||
      acha(pentiumD, min)) {
    c.Marca = marcaDe(min);
    c.Familia = "antigo";
    c.Nota = 1;
    c.Win11 = 0;
    return c;
  }
  if (contemAlgum(min, {"fx-", "fx("})) {
    c.Marca = "amd";
    c.Familia = "fx";
    c.Nota = 3;
    c.Win11 = 0;
    return c;
  }
  if (contemAlgum(min, {"celeron", "pentium", "athlon"}) || acha(apu, min)) {
    c.Marca = marcaDe(min);
    c.Familia = "basico";
    if (contemAlgum(min, {"gold", "silver"}) || acha(athlonNovo, min)) {
      c.Nota = 3.2;
      c.Win11 = 1;
    } else {
      c.Nota = 2.2;
      c.Win11 = -1;
    }
    if (acha(apuMaior, min)) c.Nota = 2.8;
    return c;
  }
  if (texto::contem(min, "xeon")) {
    c.Marca = "intel";
    c.Familia = "xeon";
    c.Nota = notaThreads(threads) - 0.5;
    c.Win11 = -1;
    return c;
  }
  if (contemAlgum(min, {"apple", "snapdragon"})) {
    c.Marca = "arm";
    c.Familia = "arm";
    c.Nota = 7;
    c.Win11 = 1;
    return c;
  }
  c.Nota = notaThreads(threads);
  c.Win11 = -1;
  return c;
}

}  // namespace

std::string marcaDe(std::string_view minusculo) {
  return contemAlgum(minusculo, {"amd", "athlon", "phenom", "sempron"}) ? "amd" : "intel";
}

double notaThreads(int64_t threads) {
  if (threads < 4) return 2;
  if (threads < 8) return 4;
  if (threads < 16) return 6;
  return 7;
}

ClassificacaoCPU avaliarCPU(std::string_view nome, int64_t threads) {
  // A processor reports at most 48 characters. A name thousands of characters
  // long makes the patterns take quadratic time and then throw, so only a
  // generous head of it is read.
  ClassificacaoCPU c = classificar(texto::primeiros(nome, 256), threads);
  const std::string& s = c.Sufixo;
  if (texto::comeca(s, "U") || texto::comeca(s, "Y") || s == "M")
    c.Nota -= 0.7;
  else if (texto::contem(s, "K") || texto::comeca(s, "HX"))
    c.Nota += 0.3;
  // The sums above are of one-decimal steps; dropping the binary noise keeps
  // a 3.5 from being judged as 3.4999999.
  c.Nota = std::round(limitar(c.Nota, 1, 10) * 1e9) / 1e9;
  return c;
}

std::string tipoDisco(const Disco* d) {
  if (!d) return "?";
  if (d->Barramento == "NVMe") return "SSD NVMe";
  if (d->SSD) return "SSD";
  if (d->TipoSabido) return "HD";
  return "Disco";
}

bool ehSSD(const Disco& d) { return d.Barramento == "NVMe" || d.SSD; }

namespace {

// The speed test ran to the end and measured a read speed.
bool leituraMedida(const Disco& d) { return d.Teste && d.Teste->Erro.empty() && d.Teste->LeituraMBs > 0; }

}  // namespace

double notaDisco(const Disco* d) {
  if (!d) return 5;
  const std::string tipo = tipoDisco(d);
  double nota = tipo == "SSD NVMe" ? 10 : tipo == "SSD" ? 8 : tipo == "HD" ? 2.5 : 5;
  if (leituraMedida(*d)) {
    const double l = d->Teste->LeituraMBs;
    if (tipo == "HD" && l < 60)
      nota = 1.5;
    else if (ehSSD(*d) && l < 150)
      nota = 6;
    else if (tipo == "SSD NVMe" && l < 700)
      nota = 8.5;
  }
  return nota;
}

SaudeAvaliada saudeDisco(const Disco& d) {
  const SaudeDisco& s = d.Saude;
  const bool ssd = ehSSD(d);
  std::vector<std::string> graves, olhar;

  if (s.PrevFalha) graves.push_back("o próprio disco avisa que vai falhar (SMART)");
  if (s.Pendentes >= 1) graves.push_back(formatar("%s setores instáveis esperando troca", num(s.Pendentes, 0)));
  if (s.Incorrigiveis > 0)
    graves.push_back(formatar("%s erros de leitura que não deu para corrigir", num(s.Incorrigiveis, 0)));
  if (s.Realocados > 50)
    graves.push_back(formatar("%s setores defeituosos já trocados", num(s.Realocados, 0)));
  else if (s.Realocados >= 1)
    olhar.push_back(formatar("%s setores defeituosos já trocados", num(s.Realocados, 0)));
  if (s.ErrosMidia > 0)
    graves.push_back(formatar("%s erros de gravação/leitura registrados pelo SSD", num(s.ErrosMidia, 0)));
  // The value 2 alone is the temperature warning; the temperature check covers it.
  if (s.AvisoCritico > 0 && (s.AvisoCritico & ~int64_t{2}) != 0) graves.push_back("o SSD está em alerta crítico");
  if (s.Desgaste >= 90)
    graves.push_back(formatar("%d%% da vida útil já gasta", s.Desgaste));
  else if (s.Desgaste >= 70)
    olhar.push_back(formatar("%d%% da vida útil já gasta", s.Desgaste));
  if (s.ReservaDisp >= 0 && s.ReservaDisp <= 9 && s.Desgaste >= 0)
    graves.push_back(formatar("reserva do SSD em %d%%", s.ReservaDisp));
  if (s.Temperatura >= (ssd ? 70 : 55)) olhar.push_back(formatar("esquentando (%d °C)", s.Temperatura));
  if (!ssd && s.HorasLigado > 35000)
    olhar.push_back(formatar("muito tempo de uso (%s horas ligado)", num(s.HorasLigado, 0)));
  if (d.ErrosRegistro >= 10)
    olhar.push_back(formatar("%d erros deste disco no registro do Windows no último mês", d.ErrosRegistro));
  if (igualSemCaixa(s.StatusWindows, "Pred Fail") || igualSemCaixa(s.StatusWindows, "Error"))
    graves.push_back("o Windows marca o disco como defeituoso");
  if (d.Teste && d.Teste->Erros > 0) graves.push_back("deu erro durante o teste de gravação e leitura");
  if (leituraMedida(d)) {
    const double l = d.Teste->LeituraMBs;
    const std::string tipo = tipoDisco(&d);
    if (!ssd && d.TipoSabido && l < 40)
      olhar.push_back(formatar("leitura muito lenta para um HD (%s MB/s)", num(l, 0)));
    if (tipo == "SSD NVMe" && l < 700)
      olhar.push_back(formatar(
          "lendo abaixo do esperado para um NVMe (%s MB/s; o normal passa de 1.500): encaixe M.2 mais lento, SSD "
          "de entrada ou esquentando",
          num(l, 0)));
    if (ssd && d.Barramento != "NVMe" && l < 300)
      olhar.push_back(formatar(
          "lendo abaixo do esperado para um SSD SATA (%s MB/s; o normal é de 450 a 550): porta SATA antiga, cabo "
          "ruim ou SSD de entrada",
          num(l, 0)));
  }
  auto varredura = motivosVarredura(d.Varredura.get());
  graves.insert(graves.end(), varredura.Problemas.begin(), varredura.Problemas.end());
  olhar.insert(olhar.end(), varredura.Avisos.begin(), varredura.Avisos.end());

  SaudeAvaliada r;
  if (!graves.empty()) {
    r.Status = "ruim";
    r.Motivos = std::move(graves);
    r.Motivos.insert(r.Motivos.end(), olhar.begin(), olhar.end());
  } else if (!olhar.empty()) {
    r.Status = "atencao";
    r.Motivos = std::move(olhar);
  } else {
    r.Status = s.Fontes.empty() ? "info" : "ok";
  }
  return r;
}

double arredondar(double x) {
  // 1e-9 is far above the error of these sums and far below any step that counts.
  return std::round(x + (x < 0 ? -1e-9 : 1e-9));
}

std::string tamanhoGB(double gb) {
  if (gb < 950) return num(gb, 0) + " GB";
  return num(arredondar(gb / 100) / 10, 1) + " TB";
}
