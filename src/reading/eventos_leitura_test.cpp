// The event-log counts: the XML reader, the count of one query, the disk
// errors split by disk, and the counting step against a recording tool.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/arquivos.h"
#include "base/texto.h"
#include "reading/discos.h"
#include "reading/eventos.h"
#include "reading/historico.h"
#include "reading/teste/ler.h"

using namespace std::chrono_literals;

namespace {

std::string amostraEventos(const std::string& nome) {
  auto t = lerArquivo(ler_teste::pastaDasAmostras().parent_path() / "eventos" / nome);
  if (!t) ADD_FAILURE() << nome << ": " << t.error().mensagem;
  return t ? *t : "";
}

std::string eventoSimples(const std::string& provedor, const std::string& id, const std::string& hora) {
  return "<Event xmlns='http://schemas.microsoft.com/win/2004/08/events/event'><System><Provider Name='" + provedor +
         "'/><EventID>" + id + "</EventID><TimeCreated SystemTime='" + hora + "'/></System></Event>\r\n";
}

// A wevtutil that answers by the filter each run carries and keeps every call.
struct WevtutilGravado : Programas {
  struct Resposta {
    std::string trecho;  // part of the filter that picks this answer
    SaidaPrograma saida;
  };
  std::vector<Resposta> respostas;
  struct Chamada {
    std::chrono::milliseconds limite;
    std::string programa;
    std::vector<std::string> args;
  };
  std::vector<Chamada> chamadas;

  SaidaPrograma rodar(std::chrono::milliseconds limite, const std::string& programa,
                      const std::vector<std::string>& args) override {
    chamadas.push_back({limite, programa, args});
    for (const auto& r : respostas)
      if (args.size() > 2 && args[2].find(r.trecho) != std::string::npos) return r.saida;
    return {"", std::nullopt, 0};
  }
  Falha iniciar(const std::string&, const std::vector<std::string>&) override { return {}; }
};

Plataforma comWevtutil(std::shared_ptr<WevtutilGravado> w) {
  Plataforma p;
  p.programas = std::move(w);
  return p;
}

TEST(EventosXML, LeCamposDadosEntidadesECDATA) {
  auto ev = lerEventosXML(amostraEventos("historico.xml"));
  ASSERT_EQ(ev.size(), 19u);
  EXPECT_EQ(ev[0].Provedor, "Microsoft-Windows-Kernel-Power");
  EXPECT_EQ(ev[0].ID, "41");
  EXPECT_EQ(ev[0].Hora, "2026-01-05T18:00:00.0000000Z");
  EXPECT_EQ(ev[0].dado("BugcheckCode"), "0");
  EXPECT_EQ(ev[0].dado("LongPowerButtonPressDetected"), "false");
  EXPECT_EQ(ev[0].dado("NaoExiste"), "");
  // The report event of a blue screen: ID with Qualifiers, unnamed data.
  EXPECT_EQ(ev[9].Provedor, "BugCheck");
  EXPECT_EQ(ev[9].ID, "1001");
  EXPECT_TRUE(ev[9].primeiroDado().starts_with("0x000000d1 (0x0000000000000008")) << ev[9].primeiroDado();
  // CDATA joined with the text after it; character references decoded.
  EXPECT_TRUE(ev[10].dado("param1").starts_with("0x0000007e (0xffffffffc0000005")) << ev[10].dado("param1");
  EXPECT_EQ(ev[14].ID, "6008");
  EXPECT_EQ(ev[14].Dados.at(1).second, "\u200E06/\u200E03/\u200E2026");
  EXPECT_EQ(ev[16].Hora, "sem data");
}

TEST(EventosXML, SaidaCortadaOuEstragadaGuardaOsAnteriores) {
  auto cortado = lerEventosXML(amostraEventos("cortado.xml"));
  ASSERT_EQ(cortado.size(), 8u);
  EXPECT_EQ(cortado.back().Hora, "2026-02-01T02:10:00.0000000Z");

  const std::string a = eventoSimples("EventLog", "6005", "2026-03-01T10:00:00Z");
  const std::string b = eventoSimples("EventLog", "6006", "2026-03-01T11:00:00Z");
  const std::string estragado = "<Event xmlns='x'><System><Provider Name='disk'></System></Event>\r\n";
  const std::string semFim = "<Event xmlns='x'><System><EventID>7</EventID></System>\r\n";
  struct Caso {
    std::string saida;
    std::size_t lidos;
  };
  const Caso casos[] = {
      {a + estragado + b, 1},           // a damaged event ends the reading
      {a + semFim + b, 1},              // an event that never closes
      {a + b.substr(0, b.size() - 5), 1},
      {a + "<Event xmlns='x'><System><EventID>7</EventId></System></Event>" + b, 1},  // closing tag of another name
      {"Aviso: nada\r\n" + a + b, 2},   // text before the first event is not an event
      {"", 0},
      {"<Eventos", 0},
  };
  for (const auto& c : casos) EXPECT_EQ(lerEventosXML(c.saida).size(), c.lidos) << c.saida;
}

TEST(EventosXML, SaidaEmUTF16) {
  const std::string utf8 = amostraEventos("historico.xml");
  std::u16string largo = texto::paraUTF16(utf8);
  std::string bytes;
  for (char16_t c : largo) bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  EXPECT_EQ(saidaDoWevtutil(bytes), utf8);
  EXPECT_EQ(saidaDoWevtutil("\xFF\xFE" + bytes), utf8);
  EXPECT_EQ(saidaDoWevtutil("\xEF\xBB\xBF" + utf8), utf8);
  EXPECT_EQ(lerEventosXML(saidaDoWevtutil(bytes)).size(), 19u);
  EXPECT_EQ(saidaDoWevtutil("ab"), "ab");
}

TEST(ContarEventos, ContaEAchaOMaisRecente) {
  std::string quinhentos;
  for (int i = 0; i < 500; ++i) quinhentos += eventoSimples("BugCheck", "1001", i == 0 ? "2026-02-14T12:00:00.1234567Z" : "2026-01-01T00:00:00Z");
  struct Caso {
    std::string saida;
    int64_t quantos;
    std::string ultima;
  };
  const Caso casos[] = {
      {"", 0, ""},
      {quinhentos, 500, "2026-02-14T12:00:00"},
      {"<Event x><System><TimeCreated SystemTime=\"2026-03-01T08:09:10.5Z\"/></System></Event>", 1,
       "2026-03-01T08:09:10"},
      {"<Event x><TimeCreated SystemTime='2026-03-01", 1, ""},  // too short to hold the time
  };
  for (const auto& c : casos) {
    auto r = contarNaSaida(c.saida);
    EXPECT_EQ(r.quantidade, c.quantos);
    EXPECT_EQ(r.ultima, c.ultima);
  }
}

TEST(ErrosDisco, SeparaPorNumeroControladorEUnidadeDoWindows) {
  const std::string saida = amostraEventos("discos.xml");
  auto r = separarErrosDisco(saida, "C:");
  EXPECT_EQ(r.porDisco, (std::map<int64_t, int64_t>{{0, 2}, {1, 2}, {2, 1}}));
  EXPECT_EQ(r.soltos, 3);  // storahci, stornvme, the NTFS error on c:
  EXPECT_EQ(separarErrosDisco(saida, "").soltos, 2);
  EXPECT_EQ(separarErrosDisco(saida, "D:").soltos, 3);
  EXPECT_EQ(separarErrosDisco("", "C:").soltos, 0);
  // Double-quoted controller names count too; an unknown provider does not.
  EXPECT_EQ(separarErrosDisco("<Event ><Provider Name=\"stornvme\"/></Event><Event ><Provider Name='x'/></Event>", "C:").soltos, 1);
}

TEST(LerEventos, ContaTudoEGuardaOsErrosDosDiscosInternos) {
  auto w = std::make_shared<WevtutilGravado>();
  std::string tres, quinhentos;
  for (int i = 0; i < 3; ++i) tres += eventoSimples("Microsoft-Windows-WHEA-Logger", "18", "2026-03-01T10:00:00Z");
  for (int i = 0; i < 500; ++i) quinhentos += eventoSimples("BugCheck", "1001", "2026-02-14T12:30:00.5Z");
  w->respostas = {
      {"(Level=1 or Level=2)", {tres, std::nullopt, 0}},
      {"Level=3 and", {"", Erro("wevtutil terminou com o código 15007"), 15007}},
      {"EventID=41 and", {eventoSimples("Microsoft-Windows-Kernel-Power", "41", "2026-03-01T10:00:00Z"), std::nullopt, 0}},
      {"EventID=1001)", {quinhentos, std::nullopt, 0}},
      {"stornvme", {amostraEventos("discos.xml"), std::nullopt, 0}},
  };
  Ficha f;
  for (int i = 0; i < 3; ++i) {
    auto d = std::make_shared<Disco>();
    d->Indice = i;
    d->Externo = (i == 1);
    f.Discos.push_back(d);
  }
  lerEventos(f, comWevtutil(w));

  EXPECT_TRUE(f.Avisos.empty());
  EXPECT_TRUE(f.Eventos.Lido);
  EXPECT_EQ(f.Eventos.HardwareGraves, 3);
  EXPECT_EQ(f.Eventos.HardwareCorrig, 0);
  EXPECT_EQ(f.Eventos.Desligamentos, 1);
  EXPECT_EQ(f.Eventos.TelasAzuis, 500);
  EXPECT_EQ(f.Eventos.UltimaTelaAzul, "14/02/2026");
  // The external disk 1 keeps its errors apart.
  EXPECT_EQ(f.Eventos.ErrosPorDisco, (std::map<int64_t, int64_t>{{0, 2}, {1, 2}, {2, 1}}));
  EXPECT_EQ(f.Eventos.ErrosDisco, 2 + 1 + 3);
  EXPECT_EQ(f.Discos[0]->ErrosRegistro, 2);
  EXPECT_EQ(f.Discos[1]->ErrosRegistro, 0);
  EXPECT_EQ(f.Discos[2]->ErrosRegistro, 1);

  ASSERT_EQ(w->chamadas.size(), 5u);
  const std::string filtros[] = {filtroHardwareGraves, filtroHardwareCorrig, filtroDesligamentos, filtroTelasAzuis,
                                 filtroErrosDisco};
  const int64_t janelas[] = {janela30Dias, janela30Dias, janela30Dias, janela90Dias, janela30Dias};
  for (std::size_t i = 0; i < 5; ++i) {
    const auto& c = w->chamadas[i];
    EXPECT_EQ(c.programa, "wevtutil");
    EXPECT_EQ(c.limite, 25s);
    EXPECT_EQ(c.args, (std::vector<std::string>{"qe", "System", "/q:" + filtroComJanela(filtros[i], janelas[i]),
                                                "/f:xml", i == 4 ? "/c:2000" : "/c:500", "/rd:true"}));
  }
  EXPECT_EQ(w->chamadas[2].args[2],
            "/q:*[System[Provider[@Name='Microsoft-Windows-Kernel-Power'] and EventID=41 and "
            "TimeCreated[timediff(@SystemTime) <= 2592000000]]]");
}

// A blue screen counts once however many of its two events it left, in the
// 90-day count as in the calendar.
TEST(LerEventos, TelasAzuisContadasComoNoCalendario) {
  auto reinicio = [](const std::string& hora, const std::string& codigo) {
    return "<Event xmlns='http://schemas.microsoft.com/win/2004/08/events/event'><System><Provider "
           "Name='Microsoft-Windows-Kernel-Power'/><EventID>41</EventID><TimeCreated SystemTime='" +
           hora + "'/></System><EventData>" + (codigo.empty() ? "" : "<Data Name='BugcheckCode'>" + codigo + "</Data>") +
           "<Data Name='PowerButtonTimestamp'>0</Data></EventData></Event>\r\n";
  };
  // Newest first, as the count query reads them.
  const std::string saida =
      eventoSimples("Microsoft-Windows-WER-SystemErrorReporting", "1001", "2026-03-05T12:00:00.5Z") +
      eventoSimples("BugCheck", "1001", "2026-03-05T09:00:00Z") +   // two crashes that day
      reinicio("2026-03-06T08:00:00Z", "0") + reinicio("2026-03-06T09:00:00Z", "") +  // forced shutdowns
      reinicio("2026-03-03T10:00:00Z", "126") +                     // no report was written
      eventoSimples("BugCheck", "1001", "2026-03-01T12:02:00Z") +   // report and restart of one crash
      reinicio("2026-03-01T12:00:00Z", "209") + eventoSimples("Microsoft-Windows-Kernel-General", "12", "2026-03-01T12:03:00Z");

  auto c = contarTelasAzuis(saida, [](std::chrono::sys_seconds) { return -180; });
  EXPECT_EQ(c.quantidade, 4);
  ASSERT_TRUE(c.ultima);
  EXPECT_EQ(c.ultima->rfc3339(), Tempo::deRFC3339("2026-03-05T12:00:00.5Z")->rfc3339());
  const Historico h = interpretarHistorico(saida, *Tempo::deRFC3339("2026-03-07T12:00:00Z"), FusoHorario::fixo(-180));
  EXPECT_EQ(h.TotalTelaAzul, c.quantidade);
  EXPECT_EQ(h.TotalForcados, 2);

  EXPECT_EQ(contarTelasAzuis("", nullptr).quantidade, 0);
  EXPECT_FALSE(contarTelasAzuis("", nullptr).ultima);
  // An event without a readable time still counts, on a day of its own.
  EXPECT_EQ(contarTelasAzuis(eventoSimples("BugCheck", "1001", "sem data") + reinicio("2026-03-01T12:00:00Z", "209"),
                             nullptr)
                .quantidade,
            2);

  // The counting step reads the same answer the same way.
  auto w = std::make_shared<WevtutilGravado>();
  w->respostas = {{"EventID=1001)", {saida, std::nullopt, 0}}};
  Ficha f;
  lerEventos(f, comWevtutil(w));
  EXPECT_EQ(f.Eventos.TelasAzuis, 4);
  EXPECT_EQ(f.Eventos.UltimaTelaAzul, "05/03/2026");
  EXPECT_EQ(f.Eventos.Desligamentos, 0);
}

TEST(LerEventos, FerramentaQueNaoRodaAvisaUmaVez) {
  auto w = std::make_shared<WevtutilGravado>();
  w->respostas = {{"", {"", Erro("não consegui rodar wevtutil: o programa não existe neste computador"), -1}}};
  Ficha f;
  lerEventos(f, comWevtutil(w));
  EXPECT_FALSE(f.Eventos.Lido);
  EXPECT_EQ(w->chamadas.size(), 1u);
  EXPECT_EQ(f.Avisos, (std::vector<std::string>{
                          "Não li o registro de eventos: não consegui rodar wevtutil: o programa não existe neste computador"}));

  Ficha semProgramas;
  lerEventos(semProgramas, Plataforma{});
  lerHistorico(semProgramas, Plataforma{});
  EXPECT_EQ(semProgramas.Avisos.size(), 2u);
}

TEST(LerHistorico, ConsultaAvisoESaidaComErro) {
  auto w = std::make_shared<WevtutilGravado>();
  w->respostas = {{"", {"", Erro("wevtutil não terminou em 40 s e foi encerrado"), -1}}};
  Ficha f;
  lerHistorico(f, comWevtutil(w));
  EXPECT_EQ(f.Historico, nullptr);
  EXPECT_EQ(f.Avisos,
            (std::vector<std::string>{"Não li o histórico de 60 dias: wevtutil não terminou em 40 s e foi encerrado"}));
  ASSERT_EQ(w->chamadas.size(), 1u);
  EXPECT_EQ(w->chamadas[0].limite, 40s);
  EXPECT_EQ(w->chamadas[0].args,
            (std::vector<std::string>{"qe", "System", "/q:" + filtroHistorico(), "/f:xml", "/c:5000"}));
  EXPECT_TRUE(filtroHistorico().ends_with("EventID=507)) and TimeCreated[timediff(@SystemTime) <= 5184000000]]]"));

  // Whatever was printed before the error is read.
  auto hoje = Tempo::agora();
  w->respostas = {{"", {eventoSimples("EventLog", "6005", hoje.rfc3339()), Erro("wevtutil terminou com o código 1"), 1}}};
  Ficha g;
  lerHistorico(g, comWevtutil(w));
  EXPECT_TRUE(g.Avisos.empty());
  ASSERT_NE(g.Historico, nullptr);
  EXPECT_EQ(g.Historico->Dias.size(), 60u);
  EXPECT_EQ(g.Historico->DiasLigado, 1);
}

// The sample computers carry event logs: the counts, the history and the
// calendar all come out of them.
TEST(LerEventos, AmostraComEventos) {
  auto c = ler_teste::amostra("notebook-nvme-win11.json");
  ASSERT_NE(c, nullptr);
  auto p = ler_teste::plataformaDe(c);
  Ficha f = ler_teste::ler(p, {lerDiscos, lerEventos, lerHistorico});
  EXPECT_TRUE(f.Eventos.Lido);
  EXPECT_GT(f.Eventos.TelasAzuis, 0);
  ASSERT_NE(f.Historico, nullptr);
  EXPECT_EQ(f.Historico->Dias.size(), 60u);
  EXPECT_GT(f.Historico->DiasLigado, 0);
  EXPECT_FALSE(calendarioHTML(f.Historico.get(), Tempo::agora()).empty());
}

// On the computer the test runs on (Windows, or Wine's own wevtutil): the
// step warns or reads, as the tool's own answer says, and never breaks.
TEST(LerEventos, NoComputadorReal) {
  auto p = plataformaDoComputador("", false);
  ASSERT_TRUE(p.has_value()) << p.error().mensagem;
  Ficha f;
  lerEventos(f, *p);
  lerHistorico(f, *p);
  auto direta = p->programas->rodar(40s, "wevtutil", {"qe", "System", "/q:" + filtroHistorico(), "/f:xml", "/c:5000"});
  const bool falhou = direta.erro && direta.saida.empty();
  bool avisou = false;
  for (const auto& a : f.Avisos) avisou = avisou || a.starts_with("Não li o histórico de 60 dias: ");
  EXPECT_EQ(avisou, falhou) << (direta.erro ? direta.erro->mensagem : "");
  if (f.Historico) {
    EXPECT_EQ(f.Historico->Dias.size(), 60u);
    const std::string cal = calendarioHTML(f.Historico.get(), Tempo::agora());
    EXPECT_TRUE(cal.starts_with("<style>"));
    EXPECT_TRUE(cal.ends_with("</div>"));
  }
  for (const auto& a : f.Avisos) EXPECT_TRUE(a.starts_with("Não li o")) << a;
}

}  // namespace
