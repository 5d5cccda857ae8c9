// The 60-day history from the event log and its calendar fragment.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/arquivos.h"
#include "reading/historico.h"
#include "reading/teste/ler.h"

using namespace std::chrono;

namespace {

std::string amostraEventos(const std::string& nome) {
  auto t = lerArquivo(ler_teste::pastaDasAmostras().parent_path() / "eventos" / nome);
  if (!t) ADD_FAILURE() << nome << ": " << t.error().mensagem;
  return t ? *t : "";
}

Tempo em(const std::string& rfc3339) { return *Tempo::deRFC3339(rfc3339); }

const FusoHorario brasilia = FusoHorario::fixo(-180);
// The fixtures' "now": 12:00 of 10/03/2026 in Brasília.
const Tempo agoraFixo = em("2026-03-10T12:00:00-03:00");

const DiaHist& dia(const Historico& h, const std::string& data) {
  for (const auto& d : h.Dias)
    if (d.Data == data) return d;
  static const DiaHist nenhum;
  ADD_FAILURE() << "sem o dia " << data;
  return nenhum;
}

std::vector<std::string> textos(const DiaHist& d) {
  std::vector<std::string> r;
  for (const auto& o : d.Ocorr) r.push_back(o.Hora + " " + o.Tipo + " " + o.Texto);
  return r;
}

std::string evento41(const std::string& hora, const std::string& dados) {
  return "<Event xmlns='http://schemas.microsoft.com/win/2004/08/events/event'><System><Provider "
         "Name='Microsoft-Windows-Kernel-Power'/><EventID>41</EventID><TimeCreated SystemTime='" +
         hora + "'/></System><EventData>" + dados + "</EventData></Event>";
}

std::size_t quantas(const std::string& s, const std::string& parte) {
  std::size_t n = 0;
  for (auto i = s.find(parte); i != std::string::npos; i = s.find(parte, i + 1)) ++n;
  return n;
}

TEST(Historico, DiasTotaisEOcorrenciasNoFusoDeBrasilia) {
  Historico h = interpretarHistorico(amostraEventos("historico.xml"), agoraFixo, brasilia);
  ASSERT_TRUE(h.Lido);
  ASSERT_EQ(h.Dias.size(), 60u);
  EXPECT_EQ(h.Dias.front().Data, "2026-01-10");
  EXPECT_EQ(h.Dias.back().Data, "2026-03-10");
  EXPECT_EQ(h.TotalTelaAzul, 2);
  EXPECT_EQ(h.TotalForcados, 4);
  EXPECT_EQ(h.DiasLigado, 10);
  EXPECT_EQ(h.DiasComProblema, 5);

  // 02:30 UTC on 10/01 is still 09/01 here: outside the 60 days, like
  // everything older.
  EXPECT_EQ(dia(h, "2026-01-10").Forcados, 0);
  EXPECT_TRUE(dia(h, "2026-01-10").Ligado);
  // 01:30 UTC on 01/02 belongs to 31/01 here.
  EXPECT_EQ(textos(dia(h, "2026-01-31")),
            (std::vector<std::string>{"20:58 forcado desligou sem passar pelo Windows (travou ou faltou energia)",
                                      "22:30 forcado desligado segurando o botão de ligar"}));
  EXPECT_FALSE(dia(h, "2026-02-01").Ligado);
  // One blue screen, reported by 1001 and by the restart's 41: counted once.
  const DiaHist& azul = dia(h, "2026-02-14");
  EXPECT_EQ(azul.TelasAzuis, 1);
  EXPECT_EQ(azul.Forcados, 0);
  ASSERT_EQ(azul.Ocorr.size(), 2u);
  std::vector<std::string> t = textos(azul);
  std::sort(t.begin(), t.end());
  EXPECT_EQ(t, (std::vector<std::string>{"15:20 tela_azul reiniciou depois de tela azul (código 0x000000D1)",
                                         "15:20 tela_azul tela azul (código 0x000000d1)"}));
  EXPECT_EQ(textos(dia(h, "2026-02-20")), (std::vector<std::string>{"07:00 tela_azul tela azul (código 0x0000007e)"}));
  for (const char* ligado : {"2026-02-25", "2026-03-01", "2026-03-05", "2026-03-06"}) {
    EXPECT_TRUE(dia(h, ligado).Ligado) << ligado;
    EXPECT_TRUE(dia(h, ligado).Ocorr.empty()) << ligado;
  }
  EXPECT_EQ(textos(dia(h, "2026-03-08")), (std::vector<std::string>{"11:00 forcado desligado segurando o botão de ligar"}));
  // Windows 7's event 41 has no BugcheckCode: a forced shutdown.
  EXPECT_EQ(textos(dia(h, "2026-03-10")),
            (std::vector<std::string>{"11:00 forcado desligou sem passar pelo Windows (travou ou faltou energia)"}));
}

TEST(Historico, EmUTCAsDatasMudam) {
  Historico h = interpretarHistorico(amostraEventos("historico.xml"), em("2026-03-10T15:00:00Z"), FusoHorario::fixo(0));
  EXPECT_EQ(dia(h, "2026-01-10").Forcados, 1);
  EXPECT_EQ(textos(dia(h, "2026-02-01")), (std::vector<std::string>{"01:30 forcado desligado segurando o botão de ligar"}));
  EXPECT_EQ(h.TotalForcados, 5);
}

TEST(Historico, MudancaDeHorarioDeVerao) {
  // Summer time (-2 h) ends at 02:00 UTC of 22/02: clocks go from 00:00 back to 23:00.
  const auto fim = sys_days{2026y / 2 / 22} + 2h;
  FusoHorario verao{[fim](sys_seconds t) { return t < fim ? -120 : -180; }};
  const std::string saida = evento41("2026-02-22T01:30:00Z", "") + evento41("2026-02-22T02:30:00Z", "") +
                            evento41("2026-02-22T03:30:00Z", "");
  // "Now" is after the change: today is 09/03 and the first day 09/01.
  Historico h = interpretarHistorico(saida, em("2026-03-09T02:30:00Z"), verao);
  EXPECT_EQ(h.Dias.back().Data, "2026-03-08");
  EXPECT_EQ(h.Dias.front().Data, "2026-01-08");
  auto horas = [](const DiaHist& d) {
    std::vector<std::string> r;
    for (const auto& o : d.Ocorr) r.push_back(o.Hora);
    return r;
  };
  EXPECT_EQ(horas(dia(h, "2026-02-21")), (std::vector<std::string>{"23:30", "23:30"}));
  EXPECT_EQ(horas(dia(h, "2026-02-22")), (std::vector<std::string>{"00:30"}));
  EXPECT_EQ(dia(h, "2026-02-21").Forcados, 2);
}

TEST(Historico, TextoDoDesligamento) {
  struct Caso {
    std::string dados;
    std::string tipo, texto;
  };
  const std::string travou = "desligou sem passar pelo Windows (travou ou faltou energia)";
  const std::string botao = "desligado segurando o botão de ligar";
  const Caso casos[] = {
      {"<Data Name='BugcheckCode'>0</Data><Data Name='PowerButtonTimestamp'>0</Data>"
       "<Data Name='LongPowerButtonPressDetected'>false</Data>",
       "forcado", travou},
      {"<Data Name='BugcheckCode'>0</Data><Data Name='PowerButtonTimestamp'> 133857012345678901 </Data>", "forcado", botao},
      {"<Data Name='LongPowerButtonPressDetected'>TRUE</Data>", "forcado", botao},
      {"<Data Name='BugcheckCode'>x</Data>", "forcado", travou},
      {"<Data Name='BugcheckCode'>4294967295</Data>", "tela_azul", "reiniciou depois de tela azul (código 0xFFFFFFFF)"},
      {"<Data Name='BugcheckCode'>26</Data><Data Name='PowerButtonTimestamp'>5</Data>", "tela_azul",
       "reiniciou depois de tela azul (código 0x0000001A)"},
  };
  for (const auto& c : casos) {
    Historico h = interpretarHistorico(evento41("2026-03-10T13:05:00Z", c.dados), agoraFixo, brasilia);
    ASSERT_EQ(h.Dias.back().Ocorr.size(), 1u) << c.dados;
    EXPECT_EQ(h.Dias.back().Ocorr[0].Hora, "10:05");
    EXPECT_EQ(h.Dias.back().Ocorr[0].Tipo, c.tipo) << c.dados;
    EXPECT_EQ(h.Dias.back().Ocorr[0].Texto, c.texto) << c.dados;
  }
  // A 1001 without data has no code.
  Historico h = interpretarHistorico(
      "<Event><System><Provider Name='BugCheck'/><EventID>1001</EventID><TimeCreated "
      "SystemTime='2026-03-10T13:05:00Z'/></System></Event>",
      agoraFixo, brasilia);
  EXPECT_EQ(textos(h.Dias.back()), (std::vector<std::string>{"10:05 tela_azul tela azul"}));
}

TEST(Historico, SaidaCortadaGuardaOQueVeioAntes) {
  Historico h = interpretarHistorico(amostraEventos("cortado.xml"), agoraFixo, brasilia);
  EXPECT_EQ(h.TotalForcados, 2);
  EXPECT_EQ(h.TotalTelaAzul, 0);
  EXPECT_EQ(h.DiasLigado, 2);
  Historico vazio = interpretarHistorico("não é XML <<<", agoraFixo, brasilia);
  EXPECT_TRUE(vazio.Lido);
  EXPECT_EQ(vazio.Dias.size(), 60u);
  EXPECT_EQ(vazio.DiasLigado, 0);
}

TEST(Calendario, FragmentoDaAmostra) {
  Historico h = interpretarHistorico(amostraEventos("historico.xml"), agoraFixo, brasilia);
  const std::string c = calendarioHTML(&h, agoraFixo);
  EXPECT_TRUE(c.starts_with("<style>"));
  EXPECT_NE(c.find("</style><div class=\"cal\"><div class=\"cal-topo\">"
                   "<span class=\"cal-chip\"><i style=\"background:#c0392b\"></i><b>2</b> telas azuis</span>"
                   "<span class=\"cal-chip\"><i style=\"background:#e3a43a\"></i><b>4</b> desligamentos forçados</span>"
                   "<span class=\"cal-chip\"><i style=\"background:#fff;border:1.5px solid #c9d1da\"></i><b>10</b> dias "
                   "em uso</span></div><div class=\"cal-grade\"><div class=\"cal-sem\">seg</div>"),
            std::string::npos);
  EXPECT_NE(c.find("<div class=\"cal-sem\">sáb</div><div class=\"cal-sem\">dom</div>"
                   "<div class=\"cal-d vazio\"></div><div class=\"cal-d vazio\"></div><div class=\"cal-d vazio\"></div>"
                   "<div class=\"cal-d vazio\"></div><div class=\"cal-d vazio\"></div>"
                   "<div class=\"cal-d ligado\" title=\"10/01: em uso, sem problema\"><small>jan</small>10</div>"
                   "<div class=\"cal-d\" title=\"11/01: sem uso\">11</div>"),
            std::string::npos);
  EXPECT_EQ(quantas(c, "cal-d vazio"), 5u);  // 10/01/2026 is a Saturday
  EXPECT_NE(c.find("<div class=\"cal-d ligado forcado\" title=\"31/01: 20:58 desligou sem passar pelo Windows (travou "
                   "ou faltou energia); 22:30 desligado segurando o botão de ligar\">31<span class=\"n\">×2</span></div>"
                   "<div class=\"cal-d\" title=\"01/02: sem uso\"><small>fev</small>1</div>"),
            std::string::npos);
  EXPECT_NE(c.find("<small>mar</small>1</div>"), std::string::npos);
  EXPECT_NE(c.find("<div class=\"cal-d ligado forcado hoje\" title=\"10/03: 11:00 desligou"), std::string::npos);
  EXPECT_NE(c.find("<ul class=\"cal-lista\"><li class=\"forcado\"><b>10/03 11:00</b>Desligou sem passar pelo Windows "
                   "(travou ou faltou energia)</li><li class=\"forcado\"><b>08/03 11:00</b>Desligado segurando o botão "
                   "de ligar</li><li class=\"azul\"><b>20/02 07:00</b>Tela azul (código 0x0000007e)</li>"),
            std::string::npos);
  EXPECT_NE(c.find("<li class=\"forcado\"><b>31/01 20:58</b>Desligou sem passar pelo Windows (travou ou faltou "
                   "energia)</li></ul></div>"),
            std::string::npos);
  EXPECT_EQ(quantas(c, "<li"), 7u);
  EXPECT_EQ(quantas(c, "class=\"cal-d"), 65u);
  EXPECT_NE(c.find("<div class=\"cal-leg\"><span><i style=\"background:#c0392b\"></i>tela azul</span>"),
            std::string::npos);
  EXPECT_EQ(quantas(c, "cal-ok"), 1u);  // only in the style
}

TEST(Calendario, VazioSemHistorico) {
  EXPECT_EQ(calendarioHTML(nullptr, agoraFixo), "");
  Historico naoLido;
  EXPECT_EQ(calendarioHTML(&naoLido, agoraFixo), "");
  naoLido.Lido = true;
  EXPECT_EQ(calendarioHTML(&naoLido, agoraFixo), "");
}

TEST(Calendario, SegundaEDomingoNoPrimeiroDia) {
  struct Caso {
    const char* agora;
    std::size_t vazios;
  };
  // 02/03/2026 is a Monday, 01/03/2026 a Sunday; today is 59 days later.
  for (const Caso& caso : {Caso{"2026-04-30T12:00:00-03:00", 0}, Caso{"2026-04-29T12:00:00-03:00", 6}}) {
    Historico h = interpretarHistorico("", em(caso.agora), brasilia);
    const std::string c = calendarioHTML(&h, em(caso.agora));
    EXPECT_EQ(quantas(c, "cal-d vazio"), caso.vazios) << caso.agora;
    EXPECT_TRUE(c.ends_with("<p class=\"cal-ok\">Nenhuma tela azul nem desligamento forçado nos últimos 60 dias.</p></div>"));
    EXPECT_NE(c.find("<b>0</b> telas azuis"), std::string::npos);
    EXPECT_NE(c.find("<b>0</b> desligamentos forçados"), std::string::npos);
    EXPECT_NE(c.find("<b>0</b> dias em uso"), std::string::npos);
  }
}

Historico comOcorrencias(int n) {
  Historico h = interpretarHistorico("", agoraFixo, brasilia);
  for (int i = 0; i < n; ++i) {
    DiaHist& d = h.Dias[static_cast<std::size_t>(40 + i % 20)];
    d.Ligado = true;
    d.Forcados += 1;
    d.Ocorr.push_back({formatar("%02d:00", i), "forcado", "desligou"});
    ++h.TotalForcados;
  }
  return h;
}

TEST(Calendario, DezesseisItensEORestoContado) {
  Historico vinte = comOcorrencias(20);
  const std::string c = calendarioHTML(&vinte, agoraFixo);
  EXPECT_EQ(quantas(c, "<li class=\"forcado\">"), 16u);
  EXPECT_TRUE(c.ends_with("<li><b></b>e mais 4</li></ul></div>"));
  EXPECT_NE(c.find("<b>20</b> desligamentos forçados"), std::string::npos);
  Historico dezesseis = comOcorrencias(16);
  const std::string d = calendarioHTML(&dezesseis, agoraFixo);
  EXPECT_EQ(quantas(d, "<li class=\"forcado\">"), 16u);
  EXPECT_EQ(d.find("e mais"), std::string::npos);
  // Singular chips.
  Historico um = comOcorrencias(1);
  um.TotalTelaAzul = 1;
  um.DiasLigado = 1;
  const std::string u = calendarioHTML(&um, agoraFixo);
  EXPECT_NE(u.find("<b>1</b> tela azul</span>"), std::string::npos);
  EXPECT_NE(u.find("<b>1</b> desligamento forçado</span>"), std::string::npos);
  EXPECT_NE(u.find("<b>1</b> dia em uso</span>"), std::string::npos);
}

TEST(Calendario, TextosHostisSaemEscapados) {
  // A blue-screen code from the log, with markup in it.
  const std::string saida =
      "<Event><System><Provider Name='BugCheck'/><EventID>1001</EventID><TimeCreated "
      "SystemTime='2026-03-09T13:05:00Z'/></System><EventData><Data>&lt;img/src=x&gt;\"&amp;'&#60;/li&#62; "
      "resto</Data></EventData></Event>";
  Historico h = interpretarHistorico(saida, agoraFixo, brasilia);
  h.Dias[10].Ocorr.push_back({"<b>", "forcado\"", "ú <script>alert('x')</script>"});
  const std::string c = calendarioHTML(&h, agoraFixo);
  EXPECT_EQ(c.find("<img"), std::string::npos);
  EXPECT_EQ(c.find("<script"), std::string::npos);
  EXPECT_EQ(c.find("</li> "), std::string::npos);
  EXPECT_NE(c.find("title=\"09/03: 10:05 tela azul (código &lt;img/src=x&gt;&#34;&amp;&#39;&lt;/li&gt;)\""),
            std::string::npos);
  EXPECT_NE(c.find("<b>09/03 10:05</b>Tela azul (código &lt;img/src=x&gt;&#34;&amp;&#39;&lt;/li&gt;)</li>"),
            std::string::npos);
  EXPECT_NE(c.find("<li class=\"forcado\"><b>20/01 &lt;b&gt;</b>Ú &lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;</li>"),
            std::string::npos);
}

}  // namespace
