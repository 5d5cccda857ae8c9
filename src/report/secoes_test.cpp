// The report sections, each through the whole evaluation: its fields, its
// status and what it takes from the health score or adds to the summary.
#include <algorithm>

#include <gtest/gtest.h>

#include "base/formato.h"
#include "report/avaliacao.h"
#include "report/teste/fichas.h"
#include "dialogo/dialogo.h"

namespace {

using teste::fichaLimpa;
using teste::parte;
using teste::temParte;
using Lista = std::vector<std::string>;

const char* const semProblemas = "Computador em bom estado, sem defeitos encontrados.";

Pente pente(double gb, int64_t mhz = 0, std::string tipo = "") {
  Pente p;
  p.GB = gb;
  p.Velocidade = mhz;
  p.Tipo = std::move(tipo);
  return p;
}

Tempo dia(int ano, unsigned mes, unsigned d) {
  using namespace std::chrono;
  return Tempo(sys_days{year{ano} / month{mes} / day{d}} + hours{12}, -180);
}

TEST(SecaoProcessador, StatusPelaNotaEItens) {
  struct Caso {
    const char* nome;
    const char* status;
    const char* titulo;
    const char* resumo;
  };
  const Caso casos[] = {
      {"Intel Core i5-10400", "ok", "Rápido, dá conta de tudo do dia a dia e de programas pesados", semProblemas},
      {"Intel Core i5-8250U", "ok", "Bom para o dia a dia, trabalho e estudo", semProblemas},
      {"AMD Ryzen 5 2500U", "ok", "Bom para o dia a dia, trabalho e estudo", semProblemas},
      {"Intel Core i5-3470", "atencao", "Básico: serve para internet, documentos e vídeos", semProblemas},
      {"Intel Pentium Gold G6400", "ruim", "Fraco para os programas e sites de hoje",
       "O processador é fraco para os dias de hoje."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Ficha f = fichaLimpa();
    f.CPU.Nome = c.nome;
    const auto a = avaliar(f);
    const auto& p = parte(a, "Processador");
    EXPECT_EQ(a.Partes.front().Nome, "Processador");
    EXPECT_EQ(p.Status, c.status);
    EXPECT_EQ(p.Titulo, c.titulo);
    EXPECT_EQ(p.Detalhe, c.nome);
    EXPECT_EQ(a.Resumo, c.resumo);
    EXPECT_EQ(a.NotaSaude, 10);
  }

  Ficha f = fichaLimpa();
  f.CPU.Nucleos = 6;
  f.CPU.MHz = 2900;
  EXPECT_EQ(parte(avaliar(f), "Processador").Itens, (Lista{"6 núcleos e 12 threads", "2,9 GHz"}));
  f.CPU.Nucleos = 0;
  f.CPU.MHz = 3000;
  EXPECT_EQ(parte(avaliar(f), "Processador").Itens, Lista{"3 GHz"});
}

TEST(SecaoMemoria, StatusNotaEFrasePelaQuantidade) {
  struct Caso {
    double gb;
    const char* status;
    const char* titulo;
    double nota;
    bool pouca;
  };
  const Caso casos[] = {
      {0, "ruim", "Pouca memória: o Windows trava e fica lento", 1, true},
      {3.4, "ruim", "Pouca memória: o Windows trava e fica lento", 1, true},
      {3.5, "atencao", "Pouca para os dias de hoje: o navegador e o Windows ficam lentos", 3, true},
      {5.4, "atencao", "Pouca para os dias de hoje: o navegador e o Windows ficam lentos", 3, true},
      {5.5, "atencao", "Pouca para os dias de hoje: o navegador e o Windows ficam lentos", 4.5, true},
      {7.4, "atencao", "Pouca para os dias de hoje: o navegador e o Windows ficam lentos", 4.5, true},
      {7.5, "ok", "Suficiente para o dia a dia", 6.5, false},
      {11, "ok", "Suficiente para o dia a dia", 7.5, false},
      {14.9, "ok", "Suficiente para o dia a dia", 7.5, false},
      {15, "ok", "Memória de sobra", 8.5, false},
      {30.9, "ok", "Memória de sobra", 8.5, false},
      {31, "ok", "Memória de sobra", 10, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.gb);
    Ficha f = fichaLimpa();
    f.Memoria.TotalGB = c.gb;
    const auto a = avaliar(f);
    const auto& p = parte(a, "Memória RAM");
    EXPECT_EQ(p.Status, c.status);
    EXPECT_EQ(p.Titulo, c.titulo);
    EXPECT_EQ(a.NotaRAM, c.nota);
    EXPECT_EQ(a.Resumo, c.pouca ? "Tem pouca memória." : semProblemas);
    EXPECT_EQ(a.NotaSaude, 10);
  }
}

TEST(SecaoMemoria, DetalheEItens) {
  Ficha f = fichaLimpa();
  f.Memoria.TotalGB = 8;
  EXPECT_EQ(parte(avaliar(f), "Memória RAM").Detalhe, "8 GB");
  EXPECT_TRUE(parte(avaliar(f), "Memória RAM").Itens.empty());

  f.Memoria.Tipo = "DDR4";
  f.Memoria.Velocidade = 2667;
  f.Memoria.Pentes = {pente(4, 2667, "DDR4"), pente(4, 2667, "DDR4")};
  f.Memoria.Slots = 4;
  f.Memoria.MaxGB = 32;
  f.Testes.Memoria = std::make_shared<TesteMemoria>(TesteMemoria{1024, 0, 9000, ""});
  auto p = parte(avaliar(f), "Memória RAM");
  EXPECT_EQ(p.Detalhe, "8 GB DDR4 · 2667 MHz");
  EXPECT_EQ(p.Itens, (Lista{"2 pentes: 4 GB + 4 GB", "2 de 4 encaixes usados", "a placa aceita até 32 GB",
                            "teste de 1024 MB sem erros"}));

  f.Memoria.Pentes = {pente(8)};
  f.Memoria.Slots = 0;
  f.Memoria.MaxGB = 1.9;
  f.Testes.Memoria->MBTestados = 0;
  EXPECT_EQ(parte(avaliar(f), "Memória RAM").Itens, Lista{"1 pente: 8 GB"});

  f.Memoria.Pentes.clear();
  f.Memoria.Slots = 2;
  EXPECT_EQ(parte(avaliar(f), "Memória RAM").Itens, Lista{"0 de 2 encaixes usados"});
}

TEST(SecaoMemoria, ErroNoTesteVemNaFrenteETiraQuatro) {
  Ficha f = fichaLimpa();
  f.CPU.Nome = "Intel Celeron N4020";  // a problem found earlier, at the end of the list
  f.Memoria.TotalGB = 4;
  f.Testes.Memoria = std::make_shared<TesteMemoria>(TesteMemoria{1024, 3, 0, ""});
  const auto a = avaliar(f);
  const auto& p = parte(a, "Memória RAM");
  EXPECT_EQ(p.Status, "ruim");
  EXPECT_EQ(p.Titulo, "Deu erro no teste: pente com defeito (trava, tela azul, perde arquivo)");
  EXPECT_EQ(p.Itens, Lista{"teste: 3 ERROS em 1024 MB"});
  EXPECT_EQ(a.NotaSaude, 6);
  // With test errors the small size adds no phrase of its own.
  EXPECT_EQ(a.Resumo, "A memória deu erro no teste, e o processador é fraco para os dias de hoje.");
}

TEST(SecoesDisco, NomeDetalheEItens) {
  Ficha f = fichaLimpa();
  f.TRIM = 1;
  auto n = teste::nvme(512.11);
  n->Windows = true;
  n->Modelo = "WDC PC SN530 SDBPNPZ-512G";
  n->Saude.Fontes = {"NVMe"};
  n->Saude.HorasLigado = 900;
  n->Saude.Desgaste = 4;
  n->Saude.TBGravados = 12.34;
  n->Saude.Temperatura = 41;
  n->Saude.Realocados = 0;  // not said of an SSD
  auto h = teste::hd(2000.4);
  h->Modelo = "ST2000DM008";
  h->Saude.Fontes = {"SMART"};
  h->Saude.HorasLigado = 12000;
  h->Saude.Temperatura = 34;
  h->Saude.Realocados = 0;
  h->Saude.Pendentes = 0;
  h->Teste = teste::testeDisco(140.2, 130.6);
  h->Varredura = std::make_shared<VarreduraDisco>();
  h->Varredura->Completa = true;
  auto usb = teste::ssdSata(64);
  usb->Externo = true;
  usb->Saude.PrevFalha = true;  // an external disk is never judged
  f.Discos = {h, usb, n};

  const auto a = avaliar(f);
  EXPECT_EQ(teste::nomes(a), (Lista{"Processador", "Memória RAM", "HD 2 TB", "SSD NVMe 512 GB (Windows)", "Windows",
                                    "Antivírus", "Drivers"}));
  const auto& pn = parte(a, "SSD NVMe 512 GB (Windows)");
  EXPECT_EQ(pn.Detalhe, "WDC PC SN530 SDBPNPZ-512G");
  EXPECT_EQ(pn.Status, "ok");
  EXPECT_EQ(pn.Titulo, "Saudável");
  EXPECT_EQ(pn.Itens, (Lista{"900 horas ligado", "4% da vida útil gasta", "12,3 TB gravados", "41 °C", "TRIM ligado"}));
  const auto& ph = parte(a, "HD 2 TB");
  EXPECT_EQ(ph.Status, "ok");
  EXPECT_EQ(ph.Titulo, "Saudável");  // not the Windows disk
  EXPECT_EQ(ph.Itens, (Lista{"12.000 horas ligado", "34 °C", "nenhum setor defeituoso",
                             "leitura 140 MB/s · gravação 131 MB/s", "leitura completa: disco inteiro lido sem erro"}));
  EXPECT_EQ(a.NotaSaude, 10);
  EXPECT_EQ(a.NotaDisco, 10);  // the disk marked Windows, not the first in the list
}

TEST(SecoesDisco, TRIMNoSSDDoWindows) {
  struct Caso {
    const char* desc;
    std::shared_ptr<Disco> d;
    bool windows;
    bool fontes;
    void (*mudar)(Disco&);
    int64_t trim;
    const char* status;
    const char* titulo;
    bool itemTRIM;
  };
  const char* trim = "o TRIM está desligado (o SSD perde velocidade com o tempo)";
  const Caso casos[] = {
      {"saúde não lida vira atenção", teste::nvme(), true, false, [](Disco&) {}, 0, "atencao",
       "Funcionando, mas de olho: o TRIM está desligado (o SSD perde velocidade com o tempo)", false},
      {"soma-se aos outros motivos", teste::ssdSata(), true, true, [](Disco& d) { d.Saude.Desgaste = 75; }, 0,
       "atencao",
       "Funcionando, mas de olho: 75% da vida útil já gasta; o TRIM está desligado (o SSD perde velocidade com o "
       "tempo)",
       false},
      {"defeito continua defeito", teste::nvme(), true, true, [](Disco& d) { d.Saude.PrevFalha = true; }, 0, "ruim",
       "COM DEFEITO: O próprio disco avisa que vai falhar (SMART). Risco de perder os arquivos.", false},
      {"SSD que não é o do Windows", teste::nvme(), false, false, [](Disco&) {}, 0, "info",
       "O disco não informa a saúde (comum em alguns modelos e adaptadores)", false},
      {"HD do Windows", teste::hd(), true, true, [](Disco&) {}, 0, "ok",
       "Saudável, mas é um HD mecânico: é o que mais deixa o computador lento", false},
      {"TRIM desconhecido", teste::nvme(), true, true, [](Disco&) {}, -1, "ok", "Saudável", false},
      {"TRIM ligado", teste::nvme(), true, true, [](Disco&) {}, 1, "ok", "Saudável", true},
      {"TRIM ligado num disco com defeito", teste::nvme(), true, true, [](Disco& d) { d.Saude.Pendentes = 5; }, 1,
       "ruim", "COM DEFEITO: 5 setores instáveis esperando troca. Risco de perder os arquivos.", true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.desc);
    Ficha f = fichaLimpa();
    f.TRIM = c.trim;
    c.d->Windows = c.windows;
    if (c.fontes) c.d->Saude.Fontes = {"SMART"};
    c.mudar(*c.d);
    f.Discos = {c.d};
    const auto a = avaliar(f);
    ASSERT_GE(a.Partes.size(), 3u);
    const auto& p = a.Partes[2];
    EXPECT_EQ(p.Status, c.status);
    EXPECT_EQ(p.Titulo, c.titulo);
    EXPECT_EQ(std::count(p.Itens.begin(), p.Itens.end(), "TRIM ligado"), c.itemTRIM ? 1 : 0);
    EXPECT_EQ(std::string(c.titulo).find(trim) != std::string::npos, c.status == std::string("atencao"));
  }
}

TEST(SecoesDisco, SaudeNaoLidaDependeDoAdministrador) {
  Ficha f = fichaLimpa();
  f.Discos = {teste::ssdSata()};
  EXPECT_EQ(avaliar(f).Partes[2].Titulo, "O disco não informa a saúde (comum em alguns modelos e adaptadores)");
  f.Admin = false;
  EXPECT_EQ(avaliar(f).Partes[2].Titulo, "Saúde não lida: rode o programa como administrador");
}

TEST(SecoesDisco, PiorStatusDosDiscosEFrases) {
  auto comStatus = [](std::shared_ptr<Disco> d, const char* status) {
    d->Saude.Fontes = {"SMART"};
    if (std::string(status) == "atencao") d->Saude.Realocados = 3;
    if (std::string(status) == "ruim") d->Saude.Pendentes = 3;
    if (std::string(status) == "info") d->Saude.Fontes.clear();
    return d;
  };
  struct Caso {
    const char* desc;
    std::vector<std::pair<const char*, bool>> discos;  // status, external
    double saude;
    const char* resumo;
  };
  const Caso casos[] = {
      {"todos bons", {{"ok", false}, {"info", false}}, 10, semProblemas},
      {"um de olho", {{"ok", false}, {"atencao", false}}, 8, semProblemas},
      {"defeito depois de atenção", {{"atencao", false}, {"ruim", false}}, 5,
       "O disco SSD está com defeito e pode perder os arquivos."},
      {"atenção depois de defeito não baixa", {{"ruim", false}, {"atencao", false}}, 5,
       "O disco SSD está com defeito e pode perder os arquivos."},
      {"dois com defeito: um desconto", {{"ruim", false}, {"ruim", false}}, 5,
       "O disco SSD está com defeito e pode perder os arquivos, e o disco SSD está com defeito e pode perder os "
       "arquivos."},
      {"externo com defeito não conta", {{"ruim", true}, {"ok", false}}, 10, semProblemas},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.desc);
    Ficha f = fichaLimpa();
    for (const auto& [status, externo] : c.discos) {
      auto d = comStatus(teste::ssdSata(), status);
      d->Externo = externo;
      f.Discos.push_back(d);
    }
    const auto a = avaliar(f);
    EXPECT_EQ(a.NotaSaude, c.saude);
    EXPECT_EQ(a.Resumo, c.resumo);
    // Only a defective internal disk caps the score.
    EXPECT_EQ(a.Nota <= 4.5, c.saude == 5);
  }
}

TEST(SecoesDisco, WindowsNumHDMecanico) {
  Ficha f = fichaLimpa();
  auto h = teste::hd(500.1);
  h->Windows = true;
  h->Saude.Fontes = {"SMART"};
  f.Discos = {h};
  auto a = avaliar(f);
  EXPECT_EQ(parte(a, "HD 500 GB (Windows)").Titulo,
            "Saudável, mas é um HD mecânico: é o que mais deixa o computador lento");
  EXPECT_EQ(a.Resumo, "O Windows está num HD mecânico, que é lento.");
  EXPECT_EQ(a.NotaDisco, 2.5);

  h->Saude.PrevFalha = true;
  a = avaliar(f);
  EXPECT_EQ(parte(a, "HD 500 GB (Windows)").Titulo,
            "COM DEFEITO: O próprio disco avisa que vai falhar (SMART). Risco de perder os arquivos.");
  EXPECT_EQ(a.Resumo,
            "O disco HD está com defeito e pode perder os arquivos, e o Windows está num HD mecânico, que é lento.");

  // A disk whose kind is not known is called "Disco".
  h->TipoSabido = false;
  h->Windows = false;
  a = avaliar(f);
  EXPECT_EQ(a.Partes[2].Nome, "Disco 500 GB");
  EXPECT_EQ(a.Resumo, "O disco Disco está com defeito e pode perder os arquivos.");
}

TEST(SecaoVideo, DedicadaOuIntegrada) {
  Ficha f = fichaLimpa();
  EXPECT_FALSE(temParte(avaliar(f), "Vídeo"));

  f.Videos = {Video{"Intel(R) UHD Graphics 630", 1024, true, "1920 × 1080"},
              Video{"NVIDIA GeForce GTX 1650", 4095, false, ""}};
  auto p = parte(avaliar(f), "Vídeo");
  EXPECT_EQ(p.Status, "info");
  EXPECT_EQ(p.Detalhe, "Intel(R) UHD Graphics 630 + NVIDIA GeForce GTX 1650");
  EXPECT_EQ(p.Titulo, "Placa de vídeo dedicada");
  EXPECT_EQ(p.Itens, Lista{"tela em 1920 × 1080"});

  f.Videos = {Video{"AMD Radeon(TM) Graphics", 512, true, ""}};
  p = parte(avaliar(f), "Vídeo");
  EXPECT_EQ(p.Titulo, "Vídeo integrado ao processador (não é para jogos pesados)");
  EXPECT_TRUE(p.Itens.empty());
}

TEST(SecoesPecas, DefeitoTiraUmPontoCadaEEntraNoResumo) {
  Ficha f = fichaLimpa();
  f.Videos = {Video{"Intel(R) UHD Graphics", 0, true, ""}};
  f.Computador.Notebook = true;
  f.Bateria = std::make_shared<Bateria>();
  f.Pecas = std::make_shared<TestePecas>();
  f.Pecas->Teclado = TesteTeclado{70, {"Ç"}, {}, ""};
  f.Pecas->Tela = TesteTela{{"Linhas na tela"}, ""};
  const auto a = avaliar(f);
  EXPECT_EQ(teste::nomes(a), (Lista{"Processador", "Memória RAM", "Vídeo", "Teclado", "Tela", "Bateria", "Windows",
                                    "Antivírus", "Drivers"}));
  EXPECT_EQ(a.NotaSaude, 8);
  EXPECT_EQ(a.Resumo, "Teclado com defeito, e tela com defeito.");
}

TEST(SecaoBateria, DesgasteCiclosECarga) {
  struct Caso {
    double desgaste;
    int64_t ciclos, carga;
    const char* status;
    const char* titulo;
    Lista itens;
    double saude;
    const char* resumo;
  };
  const Caso casos[] = {
      {12.4, 143, 81, "ok", "Boa",
       {"guarda 88% da carga de quando era nova", "143 ciclos de carga", "carga agora: 81%"}, 10, semProblemas},
      {0, 0, 0, "ok", "Boa", {"guarda 100% da carga de quando era nova"}, 10, semProblemas},
      {29.9, 0, 0, "ok", "Boa", {"guarda 70% da carga de quando era nova"}, 10, semProblemas},
      {30, 0, 0, "atencao", "Já perdeu parte da autonomia", {"guarda 70% da carga de quando era nova"}, 9,
       semProblemas},
      {49.9, 412, 0, "atencao", "Já perdeu parte da autonomia",
       {"guarda 50% da carga de quando era nova", "412 ciclos de carga"}, 9, semProblemas},
      {50, 0, 100, "ruim", "Gasta: dura bem menos da metade do tempo de quando era nova",
       {"guarda 50% da carga de quando era nova", "carga agora: 100%"}, 8, "A bateria está gasta."},
      {-1, 300, 55, "info", "A bateria não informa o desgaste", {"carga agora: 55%"}, 10, semProblemas},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.desgaste);
    Ficha f = fichaLimpa();
    f.Computador.Notebook = true;
    f.Bateria = std::make_shared<Bateria>(Bateria{45000, 39000, c.desgaste, c.ciclos, c.carga, "L20M2PF0"});
    const auto a = avaliar(f);
    const auto& p = parte(a, "Bateria");
    EXPECT_EQ(p.Detalhe, "L20M2PF0");
    EXPECT_EQ(p.Status, c.status);
    EXPECT_EQ(p.Titulo, c.titulo);
    EXPECT_EQ(p.Itens, c.itens);
    EXPECT_EQ(a.NotaSaude, c.saude);
    EXPECT_EQ(a.Resumo, c.resumo);
  }
}

TEST(SecaoBateria, SoNoNotebookComBateria) {
  Ficha f = fichaLimpa();
  f.Computador.Notebook = true;
  EXPECT_FALSE(temParte(avaliar(f), "Bateria"));
  f.Computador.Notebook = false;
  f.Bateria = std::make_shared<Bateria>();
  EXPECT_FALSE(temParte(avaliar(f), "Bateria"));
}

TEST(SecaoWindows, VersaoPeloNome) {
  struct Caso {
    const char* nome;
    const char* status;
    const char* titulo;
    double saude;
    const char* resumo;
  };
  const char* semSuporte = "Sem atualizações de segurança há anos; bancos e navegadores já não funcionam direito";
  const Caso casos[] = {
      {"Windows 11 Pro", "ok", "Atualizado e com suporte", 10, semProblemas},
      {"Windows 10 Home", "atencao", "O suporte do Windows 10 terminou em outubro de 2025", 10, semProblemas},
      {"Windows 7 Ultimate", "ruim", semSuporte, 9, "O Windows está sem suporte."},
      {"WINDOWS 7 HOME BASIC", "ruim", semSuporte, 9, "O Windows está sem suporte."},
      {"Windows 8.1 Pro", "ruim", semSuporte, 9, "O Windows está sem suporte."},
      {"Windows Vista Business", "ruim", semSuporte, 9, "O Windows está sem suporte."},
      {"Windows XP Professional", "ruim", semSuporte, 9, "O Windows está sem suporte."},
      {"Windows Server 2003 R2 Standard Edition", "ruim", semSuporte, 9, "O Windows está sem suporte."},
      {"Windows Server 2008 R2 Standard", "ruim", semSuporte, 9, "O Windows está sem suporte."},
      {"Windows Server 2012 R2 Datacenter", "ruim", semSuporte, 9, "O Windows está sem suporte."},
      {"Windows Server 2022 Standard", "ok", "Atualizado e com suporte", 10, semProblemas},
      {"", "info", "Não deu para ler a versão", 10, semProblemas},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Ficha f = fichaLimpa();
    f.Windows.Nome = c.nome;
    const auto a = avaliar(f);
    const auto& p = parte(a, "Windows");
    EXPECT_EQ(p.Status, c.status);
    EXPECT_EQ(p.Titulo, c.titulo);
    EXPECT_EQ(a.NotaSaude, c.saude);
    EXPECT_EQ(a.Resumo, c.resumo);
  }
}

TEST(SecaoWindows, DetalheEItens) {
  Ficha f = fichaLimpa();
  f.Windows.Bits = "64 bits";
  f.Windows.Build = "22631";
  f.Windows.Instalado = dia(2021, 3, 15);
  auto p = parte(avaliar(f), "Windows");
  EXPECT_EQ(p.Detalhe, "Windows 11 Pro 64 bits");
  EXPECT_EQ(p.Itens, (Lista{"versão 22631", "instalado em 03/2021"}));

  f.Windows.Nome.clear();
  f.Windows.Build.clear();
  f.Windows.Instalado = Tempo();
  p = parte(avaliar(f), "Windows");
  EXPECT_EQ(p.Detalhe, "64 bits");
  EXPECT_TRUE(p.Itens.empty());
}

TEST(SecaoWindows, EspacoLivre) {
  struct Caso {
    const char* desc;
    const char* disco;  // "ssd", "hd" or "" for none
    const char* windows;
    double livre, total;
    const char* status;
    const char* titulo;
    double saude;
    const char* resumo;
  };
  const char* ok = "Atualizado e com suporte";
  const Caso casos[] = {
      {"SSD com 14%", "ssd", "Windows 11 Pro", 70, 500, "atencao",
       "Atualizado e com suporte. Pouco espaço livre (SSD quase cheio fica mais lento)", 9, semProblemas},
      {"SSD com 15%", "ssd", "Windows 11 Pro", 75, 500, "ok", ok, 10, semProblemas},
      {"HD com 14%", "hd", "Windows 11 Pro", 70, 500, "ok", ok, 10, semProblemas},
      {"HD com 7,8%", "hd", "Windows 11 Pro", 39, 500, "atencao", "Atualizado e com suporte. Pouco espaço livre", 9,
       semProblemas},
      {"HD com 8%", "hd", "Windows 11 Pro", 40, 500, "ok", ok, 10, semProblemas},
      {"sem disco conta como HD", "", "Windows 11 Pro", 70, 500, "ok", ok, 10, semProblemas},
      {"menos de 20 GB", "hd", "Windows 11 Pro", 19.9, 100, "atencao", "Atualizado e com suporte. Pouco espaço livre",
       9, semProblemas},
      {"menos de 5 GB", "hd", "Windows 11 Pro", 4.9, 100, "ruim",
       "Atualizado e com suporte. Disco praticamente cheio: trava e não atualiza", 8, "O disco está quase cheio."},
      {"menos de 3%", "ssd", "Windows 11 Pro", 29, 1000, "ruim",
       "Atualizado e com suporte. Disco praticamente cheio: trava e não atualiza", 8, "O disco está quase cheio."},
      {"3% é só pouco", "hd", "Windows 11 Pro", 30, 1000, "atencao", "Atualizado e com suporte. Pouco espaço livre",
       9, semProblemas},
      {"Windows 10 com pouco espaço", "hd", "Windows 10 Pro", 10, 100, "atencao",
       "O suporte do Windows 10 terminou em outubro de 2025. Pouco espaço livre", 9, semProblemas},
      {"Windows 7 quase cheio", "hd", "Windows 7 Professional", 2, 100, "ruim",
       "Sem atualizações de segurança há anos; bancos e navegadores já não funcionam direito. Disco praticamente "
       "cheio: trava e não atualiza",
       7, "O Windows está sem suporte, e o disco está quase cheio."},
      {"nome não lido, pouco espaço", "hd", "", 10, 100, "info", "Não deu para ler a versão. Pouco espaço livre", 9,
       semProblemas},
      {"nome não lido, cheio", "hd", "", 1, 100, "ruim",
       "Não deu para ler a versão. Disco praticamente cheio: trava e não atualiza", 8, "O disco está quase cheio."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.desc);
    Ficha f = fichaLimpa();
    f.Windows.Nome = c.windows;
    // Not marked as the Windows disk: the first internal disk stands in for it.
    if (std::string(c.disco) == "ssd") f.Discos = {teste::ssdSata()};
    if (std::string(c.disco) == "hd") f.Discos = {teste::hd()};
    f.Volumes = {Volume{"D:", "Dados", "NTFS", 900, 800, 1, false, false},
                 Volume{"C:", "", "NTFS", c.total, c.livre, 0, true, false}};
    const auto a = avaliar(f);
    const auto& p = parte(a, "Windows");
    EXPECT_EQ(p.Status, c.status);
    EXPECT_EQ(p.Titulo, c.titulo);
    EXPECT_EQ(p.Itens.back(), formatar("%s GB livres de %s GB no C:", num(c.livre, 0), num(c.total, 0)));
    EXPECT_EQ(a.NotaSaude, c.saude);
    EXPECT_EQ(a.Resumo, c.resumo);
  }
}

TEST(SecaoWindows, SemVolumeDoWindowsNaoHaLinhaDeEspaco) {
  Ficha f = fichaLimpa();
  f.Volumes = {Volume{"D:", "", "NTFS", 100, 1, 0, false, false}};
  EXPECT_TRUE(parte(avaliar(f), "Windows").Itens.empty());
  f.Volumes = {Volume{"C:", "", "NTFS", 0, 0, 0, true, false}};
  const auto a = avaliar(f);
  EXPECT_TRUE(parte(a, "Windows").Itens.empty());
  EXPECT_EQ(a.NotaSaude, 10);
}

TEST(SecaoEstabilidade, ContagensELimites) {
  struct Caso {
    const char* desc;
    Eventos e;
    const char* status;
    const char* titulo;
    Lista itens;
    double saude;
  };
  auto ev = [](int64_t telas, int64_t desl, int64_t graves, int64_t corrig, int64_t disco, std::string ultima = "") {
    Eventos e;
    e.Lido = true;
    e.TelasAzuis = telas;
    e.Desligamentos = desl;
    e.HardwareGraves = graves;
    e.HardwareCorrig = corrig;
    e.ErrosDisco = disco;
    e.UltimaTelaAzul = std::move(ultima);
    return e;
  };
  const char* nada = "Nenhuma tela azul ou erro de hardware no último mês";
  const char* desligou = "Sem tela azul; houve desligamento sem desligar pelo Windows";
  const char* algumas = "Algumas falhas registradas pelo Windows";
  const char* serias = "O Windows registrou falhas sérias: tela azul ou erro de hardware";
  const Caso casos[] = {
      {"nada", ev(0, 0, 0, 0, 0), "ok", nada, {}, 10},
      {"um desligamento", ev(0, 1, 0, 0, 0), "ok", desligou, {"1 desligamento inesperado em 30 dias"}, 10},
      {"dois desligamentos", ev(0, 2, 0, 0, 0), "ok", desligou, {"2 desligamentos inesperados em 30 dias"}, 10},
      {"três desligamentos", ev(0, 3, 0, 0, 0), "atencao", algumas, {"3 desligamentos inesperados em 30 dias"}, 9},
      {"uma tela azul", ev(1, 0, 0, 0, 0, "02/03/2026"), "atencao", algumas,
       {"1 tela azul nos últimos 90 dias (última em 02/03/2026)"}, 9},
      {"duas telas azuis", ev(2, 0, 0, 0, 0), "atencao", algumas, {"2 telas azuis nos últimos 90 dias"}, 9},
      {"três telas azuis", ev(3, 0, 0, 0, 0), "ruim", serias, {"3 telas azuis nos últimos 90 dias"}, 8},
      {"um erro grave", ev(0, 0, 1, 0, 0), "ruim", serias, {"1 erro grave de hardware em 30 dias"}, 8},
      {"um corrigido", ev(0, 0, 0, 1, 0), "ok", nada, {"1 erro de hardware corrigido em 30 dias"}, 10},
      {"20 corrigidos", ev(0, 0, 0, 20, 0), "ok", nada, {"20 erros de hardware corrigidos em 30 dias"}, 10},
      {"21 corrigidos", ev(0, 0, 0, 21, 0), "atencao", algumas, {"21 erros de hardware corrigidos em 30 dias"}, 9},
      {"um erro de disco", ev(0, 0, 0, 0, 1), "atencao", algumas, {"1 erro de disco no registro em 30 dias"}, 9},
      {"tudo junto, na ordem", ev(4, 5, 2, 1500, 2), "ruim", serias,
       {"4 telas azuis nos últimos 90 dias", "5 desligamentos inesperados em 30 dias",
        "2 erros graves de hardware em 30 dias", "1.500 erros de hardware corrigidos em 30 dias",
        "2 erros de disco no registro em 30 dias"},
       8},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.desc);
    Ficha f = fichaLimpa();
    f.Eventos = c.e;
    const auto a = avaliar(f);
    const auto& p = parte(a, "Estabilidade");
    EXPECT_EQ(p.Status, c.status);
    EXPECT_EQ(p.Titulo, c.titulo);
    EXPECT_EQ(p.Itens, c.itens);
    EXPECT_EQ(a.NotaSaude, c.saude);
    EXPECT_EQ(a.Resumo, c.status == std::string("ruim") ? "Teve tela azul ou erro de hardware." : semProblemas);
  }

  Ficha f = fichaLimpa();
  f.Eventos = ev(5, 5, 5, 5, 5);
  f.Eventos.Lido = false;
  EXPECT_FALSE(temParte(avaliar(f), "Estabilidade"));
}

TEST(SecaoTemperatura, ProcessadorOuSensorDaPlaca) {
  struct Caso {
    const char* desc;
    double cpu;
    std::vector<double> acpi;
    const char* detalhe;
    const char* status;
    const char* titulo;
    double saude;
  };
  const Caso casos[] = {
      {"processador normal", 64.6, {}, "processador a 65 °C em repouso", "ok", "Normal", 10},
      {"processador quente", 65, {}, "processador a 65 °C em repouso", "atencao",
       "Quente para quem está parado: vale limpeza e troca da pasta térmica", 9},
      {"processador muito quente", 80, {}, "processador a 80 °C em repouso", "ruim",
       "Muito quente parado: precisa de limpeza e pasta térmica", 8},
      {"o processador vale mais que a placa", 50, {95}, "processador a 50 °C em repouso", "ok", "Normal", 10},
      {"placa normal", 0, {45, 79.6}, "80 °C (sensor da placa)", "ok", "Normal", 10},
      {"placa quente", 0, {80}, "80 °C (sensor da placa)", "atencao", "Quente: vale limpeza e troca da pasta térmica",
       9},
      {"placa muito quente, a maior vale", 0, {40, 91}, "91 °C (sensor da placa)", "ruim",
       "Muito quente: precisa de limpeza e pasta térmica", 8},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.desc);
    Ficha f = fichaLimpa();
    f.TempCPU = c.cpu;
    f.TempACPI = c.acpi;
    const auto a = avaliar(f);
    const auto& p = parte(a, "Temperatura");
    EXPECT_EQ(p.Detalhe, c.detalhe);
    EXPECT_EQ(p.Status, c.status);
    EXPECT_EQ(p.Titulo, c.titulo);
    EXPECT_TRUE(p.Itens.empty());
    EXPECT_EQ(a.NotaSaude, c.saude);
    EXPECT_EQ(a.Resumo, c.status == std::string("ruim") ? "Está esquentando demais." : semProblemas);
  }
  EXPECT_FALSE(temParte(avaliar(fichaLimpa()), "Temperatura"));
}

TEST(SecaoTemperatura, MaximaDoEstresseSoComOProcessadorLido) {
  Ficha f = fichaLimpa();
  f.TempCPU = 50;
  f.Estresse = std::make_shared<ResultadoEstresse>();
  f.Estresse->Resultado = "aprovado";
  f.Estresse->Fases = {teste::fase("Processador", "aprovado"), teste::fase("Tudo junto", "aprovado")};
  EXPECT_TRUE(parte(avaliar(f), "Temperatura").Itens.empty());  // no phase measured it
  f.Estresse->Fases[0].TempMaxCPU = 88.4;
  f.Estresse->Fases[1].TempMaxCPU = 92.6;
  EXPECT_EQ(parte(avaliar(f), "Temperatura").Itens, Lista{"chegou a 93 °C no teste de estresse"});
  f.TempCPU = 0;
  f.TempACPI = {60};
  EXPECT_TRUE(parte(avaliar(f), "Temperatura").Itens.empty());
}

TEST(SecaoPlaca, LimitesEmRepouso) {
  struct Caso {
    const char* desc;
    std::vector<LeituraPlaca> leituras;
    const char* status;
    const char* titulo;
    double saude;
    const char* resumo;
  };
  const Caso casos[] = {
      {"abaixo dos limites", {{"Placa", 54}, {"Processador", 95}, {"Chipset", 79}}, "ok", "Temperaturas normais", 10,
       semProblemas},
      {"no limite", {{"Placa", 55}}, "atencao",
       "Quente: placa a 55 °C parado (gabinete abafado: faltam ventoinhas ou estão paradas)", 9, semProblemas},
      {"dois quentes, um desconto",
       {{"VRM (MOS)", 99.6}, {"Soquete", 72}},
       "atencao",
       "Quente: vrm (mos) a 100 °C parado (VRM esquentando: falta ventilação em volta do processador ou a placa é "
       "fraca para ele); soquete a 72 °C parado (cooler do processador mal assentado ou pasta térmica seca)",
       9, semProblemas},
      {"15 acima é defeito", {{"VRM", 100}}, "ruim",
       "Quente: vrm a 100 °C parado (VRM esquentando: falta ventilação em volta do processador ou a placa é fraca "
       "para ele)",
       9, "A placa-mãe está esquentando demais."},
      {"defeito não volta a atenção", {{"Chipset", 95}, {"Placa", 56}}, "ruim",
       "Quente: chipset a 95 °C parado (dissipador do chipset sujo ou sem ventilação); placa a 56 °C parado "
       "(gabinete abafado: faltam ventoinhas ou estão paradas)",
       9, "A placa-mãe está esquentando demais."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.desc);
    Ficha f = fichaLimpa();
    f.ChipPlaca = "Nuvoton NCT6798D";
    f.TempPlaca = c.leituras;
    const auto a = avaliar(f);
    const auto& p = parte(a, "Placa-mãe");
    EXPECT_EQ(p.Detalhe, "temperaturas pelo Nuvoton NCT6798D");
    EXPECT_EQ(p.Status, c.status);
    EXPECT_EQ(p.Titulo, c.titulo);
    EXPECT_EQ(p.Itens.size(), c.leituras.size());
    EXPECT_EQ(a.NotaSaude, c.saude);
    EXPECT_EQ(a.Resumo, c.resumo);
  }
  EXPECT_FALSE(temParte(avaliar(fichaLimpa()), "Placa-mãe"));
}

TEST(SecaoPlaca, MaximasDoEstresseJuntadasPorNome) {
  Ficha f = fichaLimpa();
  f.ChipPlaca = "ITE IT8686E";
  f.TempPlaca = {{"Placa", 41}, {"Processador", 45}};
  f.Estresse = std::make_shared<ResultadoEstresse>();
  f.Estresse->Resultado = "aprovado";
  FaseEstresse a = teste::fase("Processador", "aprovado"), b = teste::fase("Memória", "aprovado"),
               c = teste::fase("Tudo junto", "aprovado");
  a.PlacaMax = {{"Placa", 60}, {"Processador (PECI)", 90}};
  b.PlacaMax = {{"VRM", 88}, {"Placa", 65.4}};
  c.PlacaMax = {{"Placa", 62}};
  f.Estresse->Fases = {a, b, c};
  const auto av = avaliar(f);
  const auto& p = parte(av, "Placa-mãe");
  EXPECT_EQ(p.Itens, (Lista{"Placa: 41 °C", "Processador: 45 °C", "Placa chegou a 65 °C no estresse",
                            "VRM chegou a 88 °C no estresse"}));
  EXPECT_EQ(p.Status, "ok");  // the stress maxima are not judged here
}

TEST(SecaoVentoinhas, GirandoParadaOuSemSecao) {
  auto v = [](const char* nome, int64_t rpm, bool cpu = false, bool bomba = false) {
    return Ventoinha{nome, rpm, cpu, bomba};
  };
  struct Caso {
    const char* desc;
    std::vector<Ventoinha> ventoinhas;
    bool secao;
    const char* status;
    const char* titulo;
    const char* detalhe;
    Lista itens;
    double saude;
  };
  const char* normal = "Girando normalmente";
  const Caso casos[] = {
      {"todas paradas sem ventoinha do processador", {v("SYS_FAN1", 0), v("SYS_FAN2", 0)}, false, "", "", "", {}, 10},
      {"todas paradas", {v("CPU_FAN", 0, true), v("SYS_FAN1", 0)}, false, "", "", "", {}, 10},
      {"uma girando", {v("CPU_FAN", 1250, true)}, true, "ok", normal, "1 ventoinha girando", {"CPU_FAN: 1.250 RPM"},
       10},
      {"processador parado",
       {v("CPU_FAN", 0, true), v("SYS_FAN1", 900), v("SYS_FAN2", 0)},
       true,
       "atencao",
       "A ventoinha do processador (CPU_FAN) está parada ou ligada em outro conector: sem ela o processador "
       "esquenta e o computador trava ou desliga",
       "1 ventoinha girando",
       {"CPU_FAN: parada (0 RPM)", "SYS_FAN1: 900 RPM"},
       9},
      {"bomba fazendo o serviço",
       {v("CPU_FAN", 0, true), v("Bomba", 2400, false, true), v("SYS_FAN1", 700)},
       true,
       "ok",
       normal,
       "2 ventoinhas girando",
       {"CPU_FAN: parada (0 RPM)", "Bomba: 2.400 RPM", "SYS_FAN1: 700 RPM"},
       10},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.desc);
    Ficha f = fichaLimpa();
    f.Ventoinhas = c.ventoinhas;
    const auto a = avaliar(f);
    ASSERT_EQ(temParte(a, "Ventoinhas"), c.secao);
    EXPECT_EQ(a.NotaSaude, c.saude);
    EXPECT_EQ(a.Resumo, c.saude < 10 ? "A ventoinha do processador parece parada." : semProblemas);
    if (!c.secao) continue;
    const auto& p = parte(a, "Ventoinhas");
    EXPECT_EQ(p.Status, c.status);
    EXPECT_EQ(p.Titulo, c.titulo);
    EXPECT_EQ(p.Detalhe, c.detalhe);
    EXPECT_EQ(p.Itens, c.itens);
  }
}

TEST(SecaoVentoinhas, MaximasDoEstresseSoDasQueGiraram) {
  Ficha f = fichaLimpa();
  f.Ventoinhas = {Ventoinha{"CPU_FAN", 1200, true, false}, Ventoinha{"SYS", 800, false, false}};
  f.Estresse = std::make_shared<ResultadoEstresse>();
  FaseEstresse a = teste::fase("Processador", "aprovado"), b = teste::fase("Tudo junto", "aprovado");
  a.VentMax = {Ventoinha{"CPU_FAN", 1800, true, false}, Ventoinha{"SYS", 0, false, false}};
  b.VentMax = {Ventoinha{"SYS", 950, false, false}, Ventoinha{"CPU_FAN", 2100, true, false},
               Ventoinha{"EXTRA", 0, false, false}};
  f.Estresse->Fases = {a, b};
  const auto av = avaliar(f);
  const auto& p = parte(av, "Ventoinhas");
  EXPECT_EQ(p.Itens, (Lista{"CPU_FAN: 1.200 RPM", "SYS: 800 RPM", "CPU_FAN chegou a 2.100 RPM no estresse",
                            "SYS chegou a 950 RPM no estresse"}));
  EXPECT_EQ(p.Detalhe, "2 ventoinhas girando");
}

TEST(SecaoAntivirus, LigadoAtualizadoOuNao) {
  struct Caso {
    const char* desc;
    std::vector<Antivirus> lista;
    const char* status;
    const char* titulo;
    const char* detalhe;
    double saude;
  };
  const Caso casos[] = {
      {"ligado e atualizado", {{"Windows Defender", true, true}}, "ok", "Ligado e atualizado", "Windows Defender", 10},
      {"ligado e velho", {{"Avast Free Antivirus", true, false}, {"Windows Defender", false, true}}, "atencao",
       "Ligado, mas desatualizado", "Avast Free Antivirus", 10},
      {"um atualizado basta", {{"A", true, false}, {"B", true, true}}, "ok", "Ligado e atualizado", "A, B", 10},
      {"nenhum ligado", {{"Windows Defender", false, true}, {"Avast", false, false}}, "ruim",
       "Nenhum antivírus ligado", "Windows Defender, Avast", 9},
      {"lista vazia", {}, "info",
       "Não deu para ler (o Windows Server e o Windows 7 sem a Central de Segurança não informam)", "", 10},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.desc);
    Ficha f = fichaLimpa();
    f.Antivirus = c.lista;
    const auto a = avaliar(f);
    const auto& p = parte(a, "Antivírus");
    EXPECT_EQ(p.Status, c.status);
    EXPECT_EQ(p.Titulo, c.titulo);
    EXPECT_EQ(p.Detalhe, c.detalhe);
    EXPECT_EQ(a.NotaSaude, c.saude);
    EXPECT_EQ(a.Resumo, c.saude < 10 ? "Está sem antivírus ligado." : semProblemas);
  }
}

TEST(SecaoEstresse, FasesMotivosEResultado) {
  Ficha f = fichaLimpa();
  f.Estresse = std::make_shared<ResultadoEstresse>();
  f.Estresse->Minutos = 12;
  FaseEstresse cpu = teste::fase("Processador", "aprovado");
  cpu.ClockMedioMHz = 3400;
  cpu.TempMaxCPU = 81;
  FaseEstresse mem = teste::fase("Memória", "reprovado");
  mem.MBTestados = 3072;
  mem.Motivos = {"a memória errou 2 posições: pente com defeito ou mal encaixado"};
  FaseEstresse gpu = teste::fase("Placa de vídeo", "nao_testado");
  gpu.Motivos = {"a página de teste do vídeo não abriu (navegador fechado ou sem suporte a 3D)"};
  FaseEstresse tudo = teste::fase("Tudo junto", "atencao");
  tudo.TempMaxCPU = 96;
  tudo.Motivos = {"chegou a 96 °C (muito quente)"};
  f.Estresse->Fases = {cpu, mem, gpu, tudo};

  struct Caso {
    const char* resultado;
    const char* status;
    const char* titulo;
    double saude;
    const char* resumo;
  };
  const Caso casos[] = {
      {"reprovado", "ruim", "REPROVADO: o computador falhou com carga pesada", 7, "Falhou no teste de estresse."},
      {"nao_testado", "info", "Incompleto: parte do computador não pôde ser testada (veja abaixo)", 9, semProblemas},
      {"atencao", "atencao", "Aguentou a carga, com observações", 10, semProblemas},
      {"aprovado", "ok", "Aprovado: aguentou a carga sem erro e sem perder velocidade", 10, semProblemas},
      {"", "ok", "Aprovado: aguentou a carga sem erro e sem perder velocidade", 10, semProblemas},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.resultado);
    f.Estresse->Resultado = c.resultado;
    const auto a = avaliar(f);
    const auto& p = parte(a, "Teste de estresse");
    EXPECT_EQ(p.Status, c.status);
    EXPECT_EQ(p.Titulo, c.titulo);
    EXPECT_EQ(p.Detalhe, "12 minutos com tudo no limite");
    EXPECT_EQ(p.Itens, (Lista{"Processador: aprovado (3,4 GHz médio, até 81 °C)", "Memória: REPROVADO (3 GB testados)",
                              "Placa de vídeo: não testado", "Tudo junto: atenção (até 96 °C)",
                              "a memória errou 2 posições: pente com defeito ou mal encaixado",
                              "a página de teste do vídeo não abriu (navegador fechado ou sem suporte a 3D)",
                              "chegou a 96 °C (muito quente)"}));
    EXPECT_EQ(a.NotaSaude, c.saude);
    EXPECT_EQ(a.Resumo, c.resumo);
  }
  const std::pair<int64_t, const char*> duracoes[] = {
      {0, "menos de 1 minuto com tudo no limite"}, {1, "1 minuto com tudo no limite"}, {2, "2 minutos com tudo no limite"}};
  for (const auto& [minutos, detalhe] : duracoes) {
    f.Estresse->Minutos = minutos;
    EXPECT_EQ(parte(avaliar(f), "Teste de estresse").Detalhe, detalhe);
  }
}

TEST(SecaoEstresseAnterior, TextoDoTesteInterrompido) {
  Ficha f = fichaLimpa();
  f.EstresseAnterior = "O teste de estresse de 12/03/2026 10:15 não terminou: o computador travou ou desligou.";
  const auto a = avaliar(f);
  const auto& p = parte(a, "Estresse anterior");
  EXPECT_EQ(p.Status, "ruim");
  EXPECT_EQ(p.Titulo, f.EstresseAnterior);
  EXPECT_EQ(p.Itens, Lista{"travar sob carga aponta para fonte, superaquecimento, memória ou placa-mãe"});
  EXPECT_EQ(a.NotaSaude, 7);
  EXPECT_EQ(a.Resumo, "Travou durante o teste de estresse.");
}

TEST(SecaoDrivers, DispositivosComProblema) {
  Ficha f = fichaLimpa();
  f.Dispositivos = {DispositivoRuim{"Dispositivo desconhecido", 28, "o driver não está instalado", ""}};
  auto a = avaliar(f);
  auto p = parte(a, "Drivers");
  EXPECT_EQ(p.Status, "atencao");
  EXPECT_EQ(p.Titulo, "1 dispositivo com problema no Gerenciador de Dispositivos");
  EXPECT_EQ(p.Itens, Lista{"Dispositivo desconhecido: o driver não está instalado"});
  EXPECT_EQ(a.Resumo, semProblemas);

  f.Dispositivos.push_back(DispositivoRuim{"Intel(R) Wireless-AC 9560", 43, "o Windows parou o dispositivo", "Net"});
  a = avaliar(f);
  p = parte(a, "Drivers");
  EXPECT_EQ(p.Status, "ruim");
  EXPECT_EQ(p.Titulo, "2 dispositivos com problema no Gerenciador de Dispositivos");
  EXPECT_EQ(p.Itens.size(), 2u);
  EXPECT_EQ(a.NotaSaude, 10);
  EXPECT_EQ(a.Resumo, "Tem aparelho que o Windows desligou por defeito.");
}

TEST(SecaoDrivers, ListaVaziaSoDizAlgoQuandoDavaParaLer) {
  Ficha f = fichaLimpa();
  auto p = parte(avaliar(f), "Drivers");
  EXPECT_EQ(p.Status, "ok");
  EXPECT_EQ(p.Titulo, "Todos os dispositivos com driver e funcionando");
  EXPECT_TRUE(p.Detalhe.empty());
  EXPECT_TRUE(p.Itens.empty());
  f.Admin = false;
  EXPECT_TRUE(temParte(avaliar(f), "Drivers"));
  f.Windows.Nome.clear();
  EXPECT_FALSE(temParte(avaliar(f), "Drivers"));
}

TEST(SecaoInicializacao, QuantidadeItensEDesligados) {
  auto lista = [](int n) {
    std::vector<ProgInicio> r;
    for (int i = 1; i <= n; ++i) {
      ProgInicio e;
      e.Nome = formatar("Programa %02d", i);
      r.push_back(e);
    }
    return r;
  };
  struct Caso {
    int n;
    const char* status;
    const char* titulo;
  };
  const char* poucos = "Poucos programas abrindo junto: liga rápido";
  const char* varios = "Vários programas abrindo junto com o Windows";
  const char* muitos = "Muitos programas abrindo junto: o computador demora para ficar pronto";
  const Caso casos[] = {{8, "ok", poucos},       {9, "atencao", varios}, {10, "atencao", varios},
                        {11, "atencao", varios}, {12, "atencao", varios}, {13, "atencao", muitos}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.n);
    Ficha f = fichaLimpa();
    f.Inicializacao = lista(c.n);
    const auto a = avaliar(f);
    const auto& p = parte(a, "Inicialização");
    EXPECT_EQ(p.Status, c.status);
    EXPECT_EQ(p.Titulo, c.titulo);
    EXPECT_EQ(p.Detalhe, formatar("%d programas abrem com o Windows", c.n));
    Lista itens;
    for (int i = 0; i < std::min(c.n, 10); ++i) itens.push_back(f.Inicializacao[i].Nome);
    if (c.n > 10) itens.push_back(formatar("e mais %d", c.n - 10));
    EXPECT_EQ(p.Itens, itens);
    EXPECT_EQ(a.NotaSaude, 10);
    EXPECT_EQ(a.Resumo, c.n >= 13 ? "Muitos programas abrem junto com o Windows." : semProblemas);
  }
}

TEST(SecaoInicializacao, EntradaMortaEDesligadosNestaVisita) {
  Ficha f = fichaLimpa();
  f.Inicializacao = {ProgInicio{"Atualizador Velho", "Velho", "C:\\x.exe", "Run", true, "C:\\x.exe"}};
  auto p = parte(avaliar(f), "Inicialização");
  EXPECT_EQ(p.Detalhe, "1 programa abre com o Windows");
  EXPECT_EQ(p.Itens, Lista{"Atualizador Velho (o arquivo não existe mais: entrada morta)"});

  f.Otimizacao = std::make_shared<ResultadoOtimizacao>();
  f.Otimizacao->Desligados = {"Spotify"};
  EXPECT_EQ(parte(avaliar(f), "Inicialização").Titulo, "Poucos programas abrindo junto: liga rápido (1 desligado nesta visita)");

  f.Inicializacao.clear();
  f.Otimizacao->Desligados = {"Spotify", "Steam"};
  p = parte(avaliar(f), "Inicialização");
  EXPECT_EQ(p.Detalhe, "0 programas abrem com o Windows");
  EXPECT_EQ(p.Titulo, "Poucos programas abrindo junto: liga rápido (2 desligados nesta visita)");
  EXPECT_TRUE(p.Itens.empty());

  f.Otimizacao->Desligados.clear();
  EXPECT_FALSE(temParte(avaliar(f), "Inicialização"));
}

TEST(SecaoInternet, ConectadoOuNao) {
  Ficha f = fichaLimpa();
  EXPECT_FALSE(temParte(avaliar(f), "Internet"));
  f.Testes.Internet = std::make_shared<TesteInternet>(TesteInternet{true, 18.4, 1234.4, ""});
  auto p = parte(avaliar(f), "Internet");
  EXPECT_EQ(p.Status, "info");
  EXPECT_EQ(p.Titulo, "1.234 Mbps de download");
  EXPECT_EQ(p.Itens, Lista{"tempo de resposta 18 ms"});
  f.WiFi = {"Intel(R) Wi-Fi 6 AX201 160MHz", "Outro"};
  EXPECT_EQ(parte(avaliar(f), "Internet").Itens,
            (Lista{"tempo de resposta 18 ms", "Wi-Fi: Intel(R) Wi-Fi 6 AX201 160MHz"}));
  f.Testes.Internet->Conectado = false;
  p = parte(avaliar(f), "Internet");
  EXPECT_EQ(p.Titulo, "Sem internet na hora do teste");
  EXPECT_TRUE(p.Itens.empty());
}

}  // namespace
