// The evaluation as a whole: the four scores, the caps, the rounding, class
// and colour, the summary, and complete records checked field by field.
#include <gtest/gtest.h>

#include "base/formato.h"
#include "report/avaliacao.h"
#include "report/teste/fichas.h"

namespace {

using Lista = std::vector<std::string>;

// A computer that scores 10 everywhere: processor 10, 32 GB, a healthy NVMe.
Ficha fichaPerfeita() {
  Ficha f = teste::fichaLimpa();
  f.CPU.Nome = "Intel Core Ultra 9 285K";
  f.CPU.Threads = 24;
  f.Memoria.TotalGB = 32;
  auto d = teste::nvme();
  d->Windows = true;
  d->Saude.Fontes = {"NVMe"};
  f.Discos = {d};
  return f;
}

std::shared_ptr<ResultadoEstresse> estresse(const char* resultado) {
  auto e = std::make_shared<ResultadoEstresse>();
  e->Minutos = 12;
  e->Resultado = resultado;
  return e;
}

TEST(Avaliar, PerfeitoDaDez) {
  const auto a = avaliar(fichaPerfeita());
  EXPECT_EQ(a.NotaCPU, 10);
  EXPECT_EQ(a.NotaRAM, 10);
  EXPECT_EQ(a.NotaDisco, 10);
  EXPECT_EQ(a.NotaSaude, 10);
  EXPECT_EQ(a.Nota, 10);
  EXPECT_EQ(a.Classe, "Ótimo");
  EXPECT_EQ(a.Cor, "verde");
  EXPECT_EQ(a.Resumo, "Computador em bom estado, sem defeitos encontrados.");
  EXPECT_TRUE(a.Upgrades.empty());
  EXPECT_TRUE(a.Relatos.empty());
}

TEST(Avaliar, Tetos) {
  struct Caso {
    const char* desc;
    void (*mudar)(Ficha&);
    double saude, nota;
    const char* classe;
    const char* cor;
    const char* resumo;
  };
  const Caso casos[] = {
      // 3.5 + 2 + 2.5 + 1.2 = 9.2 before the cap.
      {"erro de memória", [](Ficha& f) { f.Testes.Memoria = std::make_shared<TesteMemoria>(TesteMemoria{1024, 1, 0, ""}); },
       6, 4.5, "Fraco", "vermelho", "A memória deu erro no teste."},
      {"estresse reprovado", [](Ficha& f) { f.Estresse = estresse("reprovado"); }, 7, 5, "Regular", "amarelo",
       "Falhou no teste de estresse."},
      {"estresse anterior travou", [](Ficha& f) { f.EstresseAnterior = "O teste anterior não terminou."; }, 7, 5,
       "Regular", "amarelo", "Travou durante o teste de estresse."},
      {"os dois do estresse só dão 5",
       [](Ficha& f) {
         f.Estresse = estresse("reprovado");
         f.EstresseAnterior = "O teste anterior não terminou.";
       },
       4, 5, "Regular", "amarelo", "Falhou no teste de estresse, e travou durante o teste de estresse."},
      {"disco com defeito e estresse: vale 4,5",
       [](Ficha& f) {
         f.Discos[0]->Saude.PrevFalha = true;
         f.Estresse = estresse("reprovado");
       },
       2, 4.5, "Fraco", "vermelho",
       "Falhou no teste de estresse, e o disco SSD NVMe está com defeito e pode perder os arquivos."},
      {"memória e estresse anterior",
       [](Ficha& f) {
         f.Testes.Memoria = std::make_shared<TesteMemoria>(TesteMemoria{512, 7, 0, ""});
         f.EstresseAnterior = "O teste anterior não terminou.";
       },
       3, 4.5, "Fraco", "vermelho", "Travou durante o teste de estresse, e a memória deu erro no teste."},
      {"estresse não testado não limita", [](Ficha& f) { f.Estresse = estresse("nao_testado"); }, 9, 9.8, "Ótimo",
       "verde", "Computador em bom estado, sem defeitos encontrados."},
      {"memória testada sem erro não limita",
       [](Ficha& f) { f.Testes.Memoria = std::make_shared<TesteMemoria>(TesteMemoria{1024, 0, 0, ""}); }, 10, 10, "Ótimo",
       "verde", "Computador em bom estado, sem defeitos encontrados."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.desc);
    Ficha f = fichaPerfeita();
    c.mudar(f);
    const auto a = avaliar(f);
    EXPECT_EQ(a.NotaSaude, c.saude);
    EXPECT_EQ(a.Nota, c.nota);
    EXPECT_EQ(a.Classe, c.classe);
    EXPECT_EQ(a.Cor, c.cor);
    EXPECT_EQ(a.Resumo, c.resumo);
  }
}

TEST(Avaliar, ArredondamentoEClasse) {
  struct Caso {
    const char* desc;
    Ficha (*montar)();
    double cpu, ram, disco, saude, nota;
    const char* classe;
    const char* cor;
  };
  const Caso casos[] = {
      // 0.35*5.6 + 0.2*10 + 0.25*8 + 0.2*5 = 6.96
      {"6,96 vira 7,0",
       [] {
         Ficha f = teste::fichaLimpa();
         f.CPU.Nome = "AMD Ryzen 7 1700U";
         f.Memoria.TotalGB = 32;
         auto d = teste::ssdSata();
         d->Windows = true;
         f.Discos = {d};
         f.TRIM = 0;                                                  // disk "atencao": -2
         f.Eventos.Lido = true;
         f.Eventos.HardwareGraves = 1;                                // -2
         f.Antivirus = {Antivirus{"Windows Defender", false, true}};  // -1
         return f;
       },
       5.6, 10, 8, 5, 7.0, "Bom", "verde"},
      // 0.35*7 + 0.2*8.5 + 0.25*8 + 0.2*4 = 6.95, a half
      {"6,95 vira 7,0",
       [] {
         Ficha f = teste::fichaLimpa();
         auto d = teste::ssdSata();
         d->Windows = true;
         f.Discos = {d};
         f.TRIM = 0;         // -2
         f.TempCPU = 85;     // -2
         f.Eventos.Lido = true;
         f.Eventos.TelasAzuis = 3;  // -2
         return f;
       },
       7, 8.5, 8, 4, 7.0, "Bom", "verde"},
      // 0.35*7 + 0.2*10 + 0.25*8 + 0.2*4 = 7.25, which the sum gives as 7.2499999...
      {"7,25 vira 7,3",
       [] {
         Ficha f = teste::fichaLimpa();
         f.Memoria.TotalGB = 32;
         auto d = teste::ssdSata();
         d->Windows = true;
         f.Discos = {d};
         f.TRIM = 0;
         f.TempCPU = 85;
         f.Eventos.Lido = true;
         f.Eventos.TelasAzuis = 3;
         return f;
       },
       7, 10, 8, 4, 7.3, "Bom", "verde"},
      // 0.35*7 + 0.2*8.5 + 0.25*8 + 0.2*3 = 6.75
      {"6,75 vira 6,8, regular",
       [] {
         Ficha f = teste::fichaLimpa();
         auto d = teste::ssdSata();
         d->Windows = true;
         f.Discos = {d};
         f.TRIM = 0;
         f.TempCPU = 85;
         f.Eventos.Lido = true;
         f.Eventos.TelasAzuis = 3;
         f.Windows.Nome = "Windows 7 Professional";  // -1
         return f;
       },
       7, 8.5, 8, 3, 6.8, "Regular", "amarelo"},
      // 0.35*5 + 0.2*10 + 0.25*5 + 0.2*10 = 7.0 exactly, with no disk at all
      {"7,0 sem disco",
       [] {
         Ficha f = teste::fichaLimpa();
         f.CPU.Nome = "AMD Ryzen 5 2500U";
         f.Memoria.TotalGB = 32;
         return f;
       },
       5, 10, 5, 10, 7.0, "Bom", "verde"},
      // 0.35*7 + 0.2*8.5 + 0.25*10 + 0.2*10 = 8.65
      {"8,65 vira 8,7, ótimo",
       [] {
         Ficha f = teste::fichaLimpa();
         auto d = teste::nvme();
         d->Windows = true;
         f.Discos = {d};
         return f;
       },
       7, 8.5, 10, 10, 8.7, "Ótimo", "verde"},
      {"fraco abaixo de 5",
       [] {
         Ficha f = teste::fichaLimpa();
         f.CPU.Nome = "Intel Core i3-2120";
         f.Memoria.TotalGB = 4;
         auto d = teste::hd();
         d->Windows = true;
         d->Teste = teste::testeDisco(50);
         f.Discos = {d};
         return f;
       },
       // 0.35*1.5 + 0.2*3 + 0.25*1.5 + 0.2*10 = 3.5
       1.5, 3, 1.5, 10, 3.5, "Fraco", "vermelho"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.desc);
    const auto a = avaliar(c.montar());
    EXPECT_EQ(a.NotaCPU, c.cpu);
    EXPECT_EQ(a.NotaRAM, c.ram);
    EXPECT_EQ(a.NotaDisco, c.disco);
    EXPECT_EQ(a.NotaSaude, c.saude);
    EXPECT_EQ(a.Nota, c.nota);
    EXPECT_EQ(a.Classe, c.classe);
    EXPECT_EQ(a.Cor, c.cor);
  }
}

TEST(Avaliar, DiscoDoSistemaParaANota) {
  Ficha f = teste::fichaLimpa();
  auto externo = teste::nvme();
  externo->Externo = true;
  auto hd = teste::hd();
  auto nvme = teste::nvme();
  f.Discos = {externo, hd, nvme};
  EXPECT_EQ(avaliar(f).NotaDisco, 2.5);  // no Windows mark: the first internal disk
  nvme->Windows = true;
  EXPECT_EQ(avaliar(f).NotaDisco, 10);
  f.Discos = {externo};
  const auto a = avaliar(f);
  EXPECT_EQ(a.NotaDisco, 5);
  EXPECT_EQ(a.Partes.size(), 5u);  // and no disk section
  f.Discos = {nullptr, hd};
  EXPECT_EQ(avaliar(f).NotaDisco, 2.5);
}

TEST(Avaliar, SaudeNuncaAbaixoDeZero) {
  Ficha f = fichaPerfeita();
  f.Windows.Nome = "Windows 7 Ultimate";                                        // -1
  f.Volumes = {Volume{"C:", "", "NTFS", 100, 1, 0, true, false}};               // -2
  f.Eventos.Lido = true;
  f.Eventos.HardwareGraves = 3;                                                 // -2
  f.TempCPU = 90;                                                               // -2
  f.Antivirus = {Antivirus{"Windows Defender", false, false}};                  // -1
  f.Testes.Memoria = std::make_shared<TesteMemoria>(TesteMemoria{1024, 9, 0, ""});  // -4
  f.EstresseAnterior = "O teste anterior não terminou.";                        // -3
  f.Estresse = estresse("reprovado");                                           // -3
  f.Discos[0]->Saude.PrevFalha = true;                                          // -5
  const auto a = avaliar(f);
  EXPECT_EQ(a.NotaSaude, 0);
  // 3.5 + 2 + 2.5 + 0 = 8, capped.
  EXPECT_EQ(a.Nota, 4.5);
  EXPECT_EQ(a.Resumo, "Falhou no teste de estresse, e travou durante o teste de estresse.");
}

TEST(Avaliar, ResumoComFrasesNaFrenteENoFim) {
  struct Caso {
    const char* desc;
    void (*mudar)(Ficha&);
    const char* resumo;
  };
  const Caso casos[] = {
      {"uma frase", [](Ficha& f) { f.Memoria.TotalGB = 4; }, "Tem pouca memória."},
      {"duas no fim, na ordem das seções",
       [](Ficha& f) {
         f.CPU.Nome = "Intel Celeron N4020";
         f.Memoria.TotalGB = 4;
       },
       "O processador é fraco para os dias de hoje, e tem pouca memória."},
      {"só as duas primeiras de três",
       [](Ficha& f) {
         f.CPU.Nome = "Intel Celeron N4020";
         f.Memoria.TotalGB = 4;
         f.Windows.Nome = "Windows 7 Starter";
       },
       "O processador é fraco para os dias de hoje, e tem pouca memória."},
      {"a da frente passa as anteriores",
       [](Ficha& f) {
         f.CPU.Nome = "Intel Celeron N4020";
         f.Antivirus = {Antivirus{"Avast", false, false}};
         f.EstresseAnterior = "O teste anterior não terminou.";
       },
       "Travou durante o teste de estresse, e o processador é fraco para os dias de hoje."},
      {"a da frente mais nova vem antes da mais velha",
       [](Ficha& f) {
         auto d = teste::hd();
         d->Saude.Fontes = {"SMART"};
         d->Saude.Pendentes = 1;
         f.Discos = {d};
         f.Estresse = estresse("reprovado");
       },
       "Falhou no teste de estresse, e o disco HD está com defeito e pode perder os arquivos."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.desc);
    Ficha f = teste::fichaLimpa();
    c.mudar(f);
    EXPECT_EQ(avaliar(f).Resumo, c.resumo);
  }
}

// Compares every field of the sections, naming the section on a mismatch.
void conferirPartes(const std::vector<Parte>& obtidas, const std::vector<Parte>& esperadas) {
  ASSERT_EQ(obtidas.size(), esperadas.size());
  for (std::size_t i = 0; i < esperadas.size(); ++i) {
    SCOPED_TRACE(esperadas[i].Nome);
    EXPECT_EQ(obtidas[i].Nome, esperadas[i].Nome);
    EXPECT_EQ(obtidas[i].Status, esperadas[i].Status);
    EXPECT_EQ(obtidas[i].Titulo, esperadas[i].Titulo);
    EXPECT_EQ(obtidas[i].Detalhe, esperadas[i].Detalhe);
    EXPECT_EQ(obtidas[i].Itens, esperadas[i].Itens);
  }
}

Tempo dia(int ano, unsigned mes, unsigned d) {
  using namespace std::chrono;
  return Tempo(sys_days{year{ano} / month{mes} / day{d}} + hours{15}, -180);
}

ProgInicio programa(std::string nome, bool quebrado = false) {
  ProgInicio p;
  p.Nome = std::move(nome);
  p.Quebrado = quebrado;
  return p;
}

// A notebook a few years old, in good shape: Core i5 of the 11th generation,
// NVMe SSD, Windows 11, every test run and passed.
Ficha notebookSaudavel() {
  Ficha f;
  f.Admin = true;
  f.Computador = Computador{"Lenovo", "IdeaPad 3 15ITL6", "NOTE-ANA", true};
  f.Windows.Nome = "Windows 11 Home Single Language";
  f.Windows.Bits = "64 bits";
  f.Windows.Versao = "10.0.22631";
  f.Windows.Build = "22631";
  f.Windows.NumBuild = 22631;
  f.Windows.Instalado = dia(2023, 3, 15);
  f.CPU = CPUInfo{"11th Gen Intel Core i5-1135G7", 4, 8, 2419};
  f.Memoria.TotalGB = 16;
  Pente p;
  p.GB = 8;
  p.Velocidade = 3200;
  p.Tipo = "DDR4";
  f.Memoria.Pentes = {p, p};
  f.Memoria.Slots = 2;
  f.Memoria.MaxGB = 16;
  f.Memoria.Tipo = "DDR4";
  f.Memoria.Formato = "SODIMM";
  f.Memoria.Velocidade = 3200;

  auto d = teste::nvme(512.11);
  d->Modelo = "WDC PC SN530 SDBPNPZ-512G-1014";
  d->Windows = true;
  d->Saude.Fontes = {"NVMe", "Windows"};
  d->Saude.HorasLigado = 2150;
  d->Saude.Temperatura = 38;
  d->Saude.Desgaste = 3;
  d->Saude.ReservaDisp = 100;
  d->Saude.ErrosMidia = 0;
  d->Saude.AvisoCritico = 0;
  d->Saude.TBGravados = 8.4;
  d->Saude.StatusWindows = "OK";
  d->Teste = teste::testeDisco(1650.4, 1210.6);
  f.Discos = {d};
  f.Volumes = {Volume{"C:", "Windows", "NTFS", 511.3, 301.2, 0, true, false}};

  f.Videos = {Video{"Intel(R) Iris(R) Xe Graphics", 1024, true, "1920 × 1080"}};
  f.Pecas = std::make_shared<TestePecas>();
  f.Pecas->Teclado = TesteTeclado{84, {}, {}, ""};
  f.Pecas->Tela = TesteTela{};
  f.Bateria = std::make_shared<Bateria>(Bateria{45000, 39420, 12.4, 143, 81, "L20M2PF0"});
  f.Eventos.Lido = true;
  f.Eventos.Desligamentos = 1;
  f.TempCPU = 47.3;
  f.TempACPI = {45};
  f.Antivirus = {Antivirus{"Windows Defender", true, true}};
  f.WiFi = {"Intel(R) Wi-Fi 6 AX201 160MHz"};

  f.Estresse = estresse("aprovado");
  auto cpu = teste::fase("Processador", "aprovado");
  cpu.ClockMedioMHz = 3210;
  cpu.TempMaxCPU = 84.4;
  auto mem = teste::fase("Memória", "aprovado");
  mem.MBTestados = 6144;
  mem.TempMaxCPU = 70;
  auto gpu = teste::fase("Placa de vídeo", "aprovado");
  gpu.FPSMedio = 58.6;
  gpu.TempMaxCPU = 72;
  auto tudo = teste::fase("Tudo junto", "aprovado");
  tudo.ClockMedioMHz = 2800;
  tudo.TempMaxCPU = 88.2;
  tudo.FPSMedio = 41.2;
  f.Estresse->Fases = {cpu, mem, gpu, tudo};

  f.Inicializacao = {programa("Microsoft OneDrive"), programa("Realtek HD Audio Manager"), programa("Teams"),
                     programa("Windows Security notification icon")};
  f.Otimizacao = std::make_shared<ResultadoOtimizacao>();
  f.Otimizacao->Desligados = {"Spotify"};
  f.TRIM = 1;
  f.Testes.Memoria = std::make_shared<TesteMemoria>(TesteMemoria{1024, 0, 8200, ""});
  f.Testes.Internet = std::make_shared<TesteInternet>(TesteInternet{true, 18.4, 287.6, ""});
  return f;
}

TEST(AvaliarFicha, NotebookSaudavel) {
  const auto a = avaliar(notebookSaudavel());
  EXPECT_EQ(a.NotaCPU, 7.0);
  EXPECT_EQ(a.NotaRAM, 8.5);
  EXPECT_EQ(a.NotaDisco, 10);
  EXPECT_EQ(a.NotaSaude, 10);
  EXPECT_EQ(a.Nota, 8.7);  // 2.45 + 1.7 + 2.5 + 2 = 8.65
  EXPECT_EQ(a.Classe, "Ótimo");
  EXPECT_EQ(a.Cor, "verde");
  EXPECT_EQ(a.Resumo, "Computador em bom estado, sem defeitos encontrados.");
  conferirPartes(
      a.Partes,
      {
          {"Processador", "ok", "Rápido, dá conta de tudo do dia a dia e de programas pesados",
           "11th Gen Intel Core i5-1135G7", {"4 núcleos e 8 threads", "2,4 GHz"}},
          {"Memória RAM", "ok", "Memória de sobra", "16 GB DDR4 · 3200 MHz",
           {"2 pentes: 8 GB + 8 GB", "2 de 2 encaixes usados", "a placa aceita até 16 GB",
            "teste de 1024 MB sem erros"}},
          {"SSD NVMe 512 GB (Windows)", "ok", "Saudável", "WDC PC SN530 SDBPNPZ-512G-1014",
           {"2.150 horas ligado", "3% da vida útil gasta", "8,4 TB gravados", "38 °C",
            "leitura 1.650 MB/s · gravação 1.211 MB/s", "TRIM ligado"}},
          {"Vídeo", "info", "Vídeo integrado ao processador (não é para jogos pesados)", "Intel(R) Iris(R) Xe Graphics",
           {"tela em 1920 × 1080"}},
          {"Teclado", "ok", "Todas as teclas testadas funcionam", "testado tecla por tecla", {"84 teclas funcionando"}},
          {"Tela", "ok", "Sem pixel morto, mancha ou linha", "testada em cores de tela cheia", {}},
          {"Bateria", "ok", "Boa", "L20M2PF0",
           {"guarda 88% da carga de quando era nova", "143 ciclos de carga", "carga agora: 81%"}},
          {"Windows", "ok", "Atualizado e com suporte", "Windows 11 Home Single Language 64 bits",
           {"versão 22631", "instalado em 03/2023", "301 GB livres de 511 GB no C:"}},
          {"Estabilidade", "ok", "Sem tela azul; houve desligamento sem desligar pelo Windows", "",
           {"1 desligamento inesperado em 30 dias"}},
          {"Temperatura", "ok", "Normal", "processador a 47 °C em repouso", {"chegou a 88 °C no teste de estresse"}},
          {"Antivírus", "ok", "Ligado e atualizado", "Windows Defender", {}},
          {"Teste de estresse", "ok", "Aprovado: aguentou a carga sem erro e sem perder velocidade",
           "12 minutos com tudo no limite",
           {"Processador: aprovado (3,2 GHz médio, até 84 °C)", "Memória: aprovado (até 70 °C, 6 GB testados)",
            "Placa de vídeo: aprovado (até 72 °C, 59 FPS)", "Tudo junto: aprovado (2,8 GHz médio, até 88 °C, 41 FPS)"}},
          {"Drivers", "ok", "Todos os dispositivos com driver e funcionando", "", {}},
          {"Inicialização", "ok", "Poucos programas abrindo junto: liga rápido (1 desligado nesta visita)",
           "4 programas abrem com o Windows",
           {"Microsoft OneDrive", "Realtek HD Audio Manager", "Teams", "Windows Security notification icon"}},
          {"Internet", "info", "288 Mbps de download", "",
           {"tempo de resposta 18 ms", "Wi-Fi: Intel(R) Wi-Fi 6 AX201 160MHz"}},
      });
}

// An old office desktop: second-generation Core i3, 4 GB, Windows 7 on a
// failing HD, a stopped processor fan, the antivirus off, a USB stick plugged in.
Ficha desktopVelho() {
  Ficha f;
  f.Admin = true;
  f.Computador = Computador{"Positivo", "POS-PIH61CF", "RECEPCAO", false};
  f.Windows.Nome = "Windows 7 Professional";
  f.Windows.Bits = "64 bits";
  f.Windows.Build = "7601";
  f.Windows.Instalado = dia(2013, 5, 10);
  f.CPU = CPUInfo{"Intel Core i3-2120", 2, 4, 3300};
  f.Memoria.TotalGB = 4;
  Pente p;
  p.GB = 4;
  p.Velocidade = 1333;
  p.Tipo = "DDR3";
  f.Memoria.Pentes = {p};
  f.Memoria.Slots = 2;
  f.Memoria.MaxGB = 16;
  f.Memoria.Tipo = "DDR3";
  f.Memoria.Velocidade = 1333;

  auto d = teste::hd(500.1);
  d->Modelo = "ST500DM002-1BD142";
  d->Windows = true;
  d->Saude.Fontes = {"SMART", "Windows"};
  d->Saude.Realocados = 184;
  d->Saude.Pendentes = 8;
  d->Saude.Incorrigiveis = 0;
  d->Saude.HorasLigado = 41230;
  d->Saude.Temperatura = 41;
  d->Saude.StatusWindows = "OK";
  d->Teste = teste::testeDisco(38.2, 35.7);
  d->Varredura = std::make_shared<VarreduraDisco>();
  d->Varredura->PctLido = 62.4;
  d->Varredura->Erros = 3;
  d->Varredura->Lentos = 7;
  d->Varredura->Parou = "tempo limite de 15 minutos";
  d->ErrosRegistro = 12;
  auto pendrive = teste::ssdSata(16);
  pendrive->Modelo = "SanDisk Cruzer Blade";
  pendrive->Externo = true;
  pendrive->Saude.PrevFalha = true;
  f.Discos = {d, pendrive};
  f.Volumes = {Volume{"C:", "", "NTFS", 499.4, 31.2, 0, true, false},
               Volume{"E:", "PENDRIVE", "FAT32", 16, 2, 1, false, true}};

  f.Videos = {Video{"Intel(R) HD Graphics", 1760, true, "1366 × 768"}};
  f.Eventos.Lido = true;
  f.Eventos.TelasAzuis = 2;
  f.Eventos.UltimaTelaAzul = "14/02/2026";
  f.Eventos.Desligamentos = 4;
  f.Eventos.ErrosDisco = 12;
  f.TempACPI = {52, 57.4};
  f.ChipPlaca = "ITE IT8728F";
  f.TempPlaca = {LeituraPlaca{"Placa", 58}, LeituraPlaca{"Processador", 61}};
  f.Ventoinhas = {Ventoinha{"CPU", 0, true, false}, Ventoinha{"Gabinete", 1100, false, false}};
  f.Antivirus = {Antivirus{"Avast Free Antivirus", false, false}};
  f.Dispositivos = {DispositivoRuim{"Dispositivo desconhecido", 28, "o driver não está instalado", ""}};
  for (int i = 1; i <= 14; ++i) f.Inicializacao.push_back(programa(formatar("Programa %02d", i), i == 3));
  f.Testes.Memoria = std::make_shared<TesteMemoria>(TesteMemoria{1024, 0, 2100, ""});
  return f;
}

TEST(AvaliarFicha, DesktopVelhoComHDFalhando) {
  const auto a = avaliar(desktopVelho());
  EXPECT_EQ(a.NotaCPU, 1.5);
  EXPECT_EQ(a.NotaRAM, 3);
  EXPECT_EQ(a.NotaDisco, 1.5);
  // 10 - 1 (Windows 7) - 1 (little space) - 1 (stability) - 1 (board) - 1 (fan) - 1 (antivirus) - 5 (disk) = -1
  EXPECT_EQ(a.NotaSaude, 0);
  EXPECT_EQ(a.Nota, 1.5);  // 0.525 + 0.6 + 0.375 + 0
  EXPECT_EQ(a.Classe, "Fraco");
  EXPECT_EQ(a.Cor, "vermelho");
  EXPECT_EQ(a.Resumo,
            "O disco HD está com defeito e pode perder os arquivos, e o processador é fraco para os dias de hoje.");
  conferirPartes(
      a.Partes,
      {
          {"Processador", "ruim", "Fraco para os programas e sites de hoje", "Intel Core i3-2120",
           {"2 núcleos e 4 threads", "3,3 GHz"}},
          {"Memória RAM", "atencao", "Pouca para os dias de hoje: o navegador e o Windows ficam lentos",
           "4 GB DDR3 · 1333 MHz",
           {"1 pente: 4 GB", "1 de 2 encaixes usados", "a placa aceita até 16 GB", "teste de 1024 MB sem erros"}},
          {"HD 500 GB (Windows)", "ruim",
           "COM DEFEITO: 8 setores instáveis esperando troca; 184 setores defeituosos já trocados; 3 trechos que não "
           "deu pra ler na leitura completa (tempo limite de 15 minutos); muito tempo de uso (41.230 horas ligado); "
           "12 erros deste disco no registro do Windows no último mês; leitura muito lenta para um HD (38 MB/s); 7 "
           "trechos lentos na leitura completa (começo de desgaste ou superaquecimento). Risco de perder os arquivos.",
           "ST500DM002-1BD142", {"41.230 horas ligado", "41 °C", "leitura 38 MB/s · gravação 36 MB/s"}},
          {"Vídeo", "info", "Vídeo integrado ao processador (não é para jogos pesados)", "Intel(R) HD Graphics",
           {"tela em 1366 × 768"}},
          {"Windows", "ruim",
           "Sem atualizações de segurança há anos; bancos e navegadores já não funcionam direito. Pouco espaço livre",
           "Windows 7 Professional 64 bits", {"versão 7601", "instalado em 05/2013", "31 GB livres de 499 GB no C:"}},
          {"Estabilidade", "atencao", "Algumas falhas registradas pelo Windows", "",
           {"2 telas azuis nos últimos 90 dias (última em 14/02/2026)", "4 desligamentos inesperados em 30 dias",
            "12 erros de disco no registro em 30 dias"}},
          {"Temperatura", "ok", "Normal", "57 °C (sensor da placa)", {}},
          {"Placa-mãe", "atencao",
           "Quente: placa a 58 °C parado (gabinete abafado: faltam ventoinhas ou estão paradas)",
           "temperaturas pelo ITE IT8728F", {"Placa: 58 °C", "Processador: 61 °C"}},
          {"Ventoinhas", "atencao",
           "A ventoinha do processador (CPU) está parada ou ligada em outro conector: sem ela o processador esquenta "
           "e o computador trava ou desliga",
           "1 ventoinha girando", {"CPU: parada (0 RPM)", "Gabinete: 1.100 RPM"}},
          {"Antivírus", "ruim", "Nenhum antivírus ligado", "Avast Free Antivirus", {}},
          {"Drivers", "atencao", "1 dispositivo com problema no Gerenciador de Dispositivos", "",
           {"Dispositivo desconhecido: o driver não está instalado"}},
          {"Inicialização", "atencao", "Muitos programas abrindo junto: o computador demora para ficar pronto",
           "14 programas abrem com o Windows",
           {"Programa 01", "Programa 02", "Programa 03 (o arquivo não existe mais: entrada morta)", "Programa 04",
            "Programa 05", "Programa 06", "Programa 07", "Programa 08", "Programa 09", "Programa 10", "e mais 4"}},
      });
}

TEST(AvaliarFicha, FichaVaziaTemValoresDefinidos) {
  const auto a = avaliar(Ficha{});
  EXPECT_EQ(a.NotaCPU, 2);
  EXPECT_EQ(a.NotaRAM, 1);
  EXPECT_EQ(a.NotaDisco, 5);
  EXPECT_EQ(a.NotaSaude, 10);
  EXPECT_EQ(a.Nota, 4.2);  // 0.7 + 0.2 + 1.25 + 2 = 4.15
  EXPECT_EQ(a.Classe, "Fraco");
  EXPECT_EQ(a.Cor, "vermelho");
  EXPECT_EQ(a.Resumo, "O processador é fraco para os dias de hoje, e tem pouca memória.");
  conferirPartes(a.Partes,
                 {
                     {"Processador", "ruim", "Fraco para os programas e sites de hoje", "", {}},
                     {"Memória RAM", "ruim", "Pouca memória: o Windows trava e fica lento", "0 GB", {}},
                     {"Windows", "info", "Não deu para ler a versão", "", {}},
                     {"Antivírus", "info",
                      "Não deu para ler (o Windows Server e o Windows 7 sem a Central de Segurança não informam)", "",
                      {}},
                 });
}

TEST(AvaliarFicha, SubregistrosPresentesMasVazios) {
  Ficha f;
  f.Discos = {nullptr};
  f.Pecas = std::make_shared<TestePecas>();
  f.Estresse = std::make_shared<ResultadoEstresse>();
  f.Historico = std::make_shared<Historico>();
  f.Otimizacao = std::make_shared<ResultadoOtimizacao>();
  f.Limpeza = std::make_shared<ResultadoLimpeza>();
  f.Desempenho = std::make_shared<Desempenho>();
  f.Testes.Memoria = std::make_shared<TesteMemoria>();
  f.Testes.Internet = std::make_shared<TesteInternet>();
  f.Ventoinhas = {Ventoinha{}};
  f.TempPlaca = {LeituraPlaca{}};
  f.Videos = {Video{}};
  f.Dispositivos = {DispositivoRuim{}};
  const auto a = avaliar(f);
  EXPECT_EQ(teste::nomes(a), (Lista{"Processador", "Memória RAM", "Vídeo", "Windows", "Placa-mãe", "Antivírus",
                                    "Teste de estresse", "Drivers", "Internet"}));
  EXPECT_EQ(teste::parte(a, "Teste de estresse").Detalhe, "menos de 1 minuto com tudo no limite");
  EXPECT_EQ(teste::parte(a, "Placa-mãe").Itens, Lista{": 0 °C"});
  EXPECT_EQ(teste::parte(a, "Drivers").Itens, Lista{": "});
  EXPECT_EQ(a.Nota, 4.2);
}

}  // namespace
