#include "report/upgrades.h"

#include <chrono>
#include <functional>

#include <gtest/gtest.h>

#include "base/tempo.h"
#include "knowledge/chipset.h"
#include "report/teste/fichas.h"

namespace {

using Lista = std::vector<std::string>;

std::vector<Upgrade> sugerir(const Ficha& f, const std::string& piorDisco = "ok") {
  return sugerirUpgrades(f, avaliarCPU(f.CPU.Nome, f.CPU.Threads), piorDisco);
}

Lista titulos(const std::vector<Upgrade>& us) {
  Lista r;
  for (const auto& u : us) r.push_back(u.Titulo);
  return r;
}

const Upgrade* achar(const std::vector<Upgrade>& us, const std::string& titulo) {
  for (const auto& u : us)
    if (u.Titulo == titulo) return &u;
  return nullptr;
}

Pente pente(double gb, std::string tipo = "DDR4") {
  Pente p;
  p.GB = gb;
  p.Tipo = std::move(tipo);
  return p;
}

// A desktop whose processor scores 6 or more and which has nothing else to fix.
Ficha mesa() {
  Ficha f = teste::fichaLimpa();
  f.Memoria.TotalGB = 32;
  return f;
}

std::shared_ptr<Disco> ruim(std::shared_ptr<Disco> d) {
  d->Saude.PrevFalha = true;
  d->Saude.Pendentes = 8;
  return d;
}

TEST(Upgrades, MemoriaDeDesktopCom8GB) {
  Ficha f = mesa();
  ASSERT_GE(avaliarCPU(f.CPU.Nome, f.CPU.Threads).Nota, 6);
  f.Memoria.TotalGB = 8;
  f.Memoria.Pentes = {pente(8)};
  f.Memoria.Slots = 2;
  f.Memoria.Tipo = "DDR4";
  f.Memoria.Formato = "DIMM";
  f.Memoria.Velocidade = 2666;
  auto us = sugerir(f);
  ASSERT_EQ(us.size(), 1u) << ::testing::PrintToString(titulos(us));
  EXPECT_EQ(us[0].ID, "u1");
  EXPECT_EQ(us[0].Titulo, "Aumentar a memória para 16 GB");
  EXPECT_EQ(us[0].Motivo, "Tem 8 GB; o Windows de hoje com navegador aberto já usa perto de 6 GB.");
  EXPECT_EQ(us[0].Peca, "1 pente de 8 GB DDR4 2666 MHz (liga o dual channel)");
  EXPECT_EQ(us[0].Prioridade, 2);

  // A known maximum is told; without a free slot two new modules are quoted.
  f.Memoria.Slots = 1;
  f.Memoria.MaxGB = 16;
  us = sugerir(f);
  ASSERT_EQ(us.size(), 1u);
  EXPECT_EQ(us[0].Motivo, "Tem 8 GB; o Windows de hoje com navegador aberto já usa perto de 6 GB. Aceita até 16 GB.");
  EXPECT_EQ(us[0].Peca, "2 pentes de 8 GB DDR4 2666 MHz");
}

TEST(Upgrades, MemoriaAlvoEMaximo) {
  struct Caso {
    const char* desc;
    const char* cpu;
    double total;
    std::string tipo;
    double maxGB;
    std::string titulo;  // empty: no memory suggestion
    int64_t prioridade;
  };
  const std::vector<Caso> casos{
      {"4 GB e processador fraco", "Intel Celeron N4020", 4, "DDR4", 0, "Aumentar a memória para 8 GB", 1},
      {"4 GB DDR3 e processador bom", "Intel Core i7-4790", 4, "DDR3", 0, "Aumentar a memória para 8 GB", 1},
      {"4 GB e processador bom", "Intel Core i5-10400", 4, "DDR4", 0, "Aumentar a memória para 16 GB", 1},
      {"o máximo da placa manda", "Intel Core i5-10400", 4, "DDR4", 12, "Aumentar a memória para 12 GB", 1},
      {"8 GB e processador fraco", "Intel Celeron N4020", 8, "DDR4", 0, "", 0},
      {"já no máximo", "Intel Core i5-10400", 8, "DDR4", 8, "", 0},
      {"16 GB", "Intel Core i5-10400", 15.9, "DDR4", 0, "", 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.desc);
    Ficha f = mesa();
    f.CPU.Nome = c.cpu;
    f.CPU.Threads = 0;
    f.Memoria.TotalGB = c.total;
    f.Memoria.Tipo = c.tipo;
    f.Memoria.MaxGB = c.maxGB;
    f.Windows.Nome = "Windows 11 Pro";
    auto us = sugerir(f);
    const Upgrade* u = nullptr;
    for (const auto& x : us)
      if (x.Titulo.starts_with("Aumentar a memória")) u = &x;
    EXPECT_EQ(u ? u->Titulo : "", c.titulo);
    if (u) {
      EXPECT_EQ(u->Prioridade, c.prioridade);
    }
  }
}

TEST(Upgrades, MemoriaSoldadaEDualChannel) {
  Ficha f = mesa();
  f.Computador.Notebook = true;
  f.Memoria.TotalGB = 8;
  f.Memoria.Tipo = "DDR4";
  f.Memoria.Formato = "SODIMM";
  f.Memoria.Pentes = {pente(4), pente(4)};
  f.Memoria.Slots = 2;
  f.Memoria.SoldadaGB = 4;
  auto us = sugerir(f);
  const Upgrade* u = achar(us, "Aumentar a memória para 20 GB");
  ASSERT_NE(u, nullptr) << ::testing::PrintToString(titulos(us));
  EXPECT_EQ(u->Motivo, "Tem 8 GB, sendo 4 GB soldados na placa (não dá para trocar).");
  EXPECT_EQ(u->Peca, "trocar o pente de 4 GB por um de 16 GB DDR4 de notebook");

  // The model base's figure wins: nothing soldered, and a free slot.
  auto m = std::make_shared<ModeloBase>();
  m->SoldadaGB = 4;
  m->MaxGB = 12;
  f.Modelo = m;
  f.Memoria.Pentes = {pente(4)};
  us = sugerir(f);
  u = achar(us, "Aumentar a memória para 12 GB");
  ASSERT_NE(u, nullptr) << ::testing::PrintToString(titulos(us));
  EXPECT_EQ(u->Peca, "1 pente de 4 GB DDR4 de notebook no encaixe livre");
  EXPECT_EQ(u->Motivo, "Tem 8 GB, sendo 4 GB soldados na placa (não dá para trocar). Aceita até 12 GB.");

  // Everything soldered and no slot: there is no module to swap, so no offer.
  f.Modelo.reset();
  f.Memoria.Pentes = {pente(8)};
  f.Memoria.Slots = 1;
  f.Memoria.SoldadaGB = 8;
  EXPECT_EQ(titulos(sugerir(f)), Lista{});

  // Enough memory in one module with a slot free: the second module.
  Ficha g = mesa();
  g.Memoria.TotalGB = 16;
  g.Memoria.Pentes = {pente(16)};
  g.Memoria.Slots = 2;
  us = sugerir(g);
  ASSERT_EQ(us.size(), 1u);
  EXPECT_EQ(us[0].Titulo, "Colocar um segundo pente igual (dual channel)");
  EXPECT_EQ(us[0].Peca, "1 pente de 16 GB");
  EXPECT_EQ(us[0].Prioridade, 3);
}

TEST(Upgrades, DiscoComDefeitoPorDiscoESemHDParaSSD) {
  Ficha f = mesa();
  auto sistema = ruim(teste::hd());
  sistema->Windows = true;
  auto outro = ruim(teste::nvme(256));
  auto externo = ruim(teste::hd(500));
  externo->Externo = true;
  f.Discos = {sistema, outro, externo};
  Volume c;
  c.Letra = "C:";
  c.EhWindows = true;
  c.TotalGB = 900;
  c.LivreGB = 800;
  f.Volumes = {c};
  auto us = sugerir(f, "ruim");
  EXPECT_EQ(titulos(us), (Lista{"Trocar o HD com defeito e salvar os arquivos",
                                "Trocar o SSD NVMe com defeito e salvar os arquivos"}));
  ASSERT_EQ(us.size(), 2u);
  EXPECT_EQ(us[0].Motivo, "O próprio disco avisa que vai falhar (SMART); 8 setores instáveis esperando troca.");
  EXPECT_EQ(us[0].Peca, "SSD SATA 2,5\" de 240 GB + cópia dos arquivos");  // 100 GB used
  EXPECT_EQ(us[1].Peca, "SSD NVMe M.2 de 240 GB + cópia dos arquivos");
  EXPECT_EQ(us[1].ID, "u2");

  // A healthy system HD gets the SSD; the board's M.2 picks the kind.
  sistema->Saude = {};
  outro->Saude = {};
  f.Chipset = std::make_shared<InfoChipset>(tabelaChipsets().at("B560"));
  us = sugerir(f, "ok");
  const Upgrade* u = achar(us, "Trocar o HD por SSD");
  ASSERT_NE(u, nullptr) << ::testing::PrintToString(titulos(us));
  EXPECT_EQ(u->Peca, "SSD NVMe M.2 de 240 GB + clonagem do sistema");
  EXPECT_EQ(u->Prioridade, 1);
}

TEST(Upgrades, TamanhosDeSSD) {
  const std::vector<std::pair<double, std::string>> casos{
      {0, "240 GB"}, {100, "240 GB"}, {152, "240 GB"}, {153, "480 GB"}, {200, "480 GB"},
      {700, "2 TB"}, {1266, "2 TB"},  {1267, "4 TB"},
  };
  for (const auto& [usado, texto] : casos) EXPECT_EQ(tamanhoSSD(usado), texto) << usado;
  EXPECT_EQ(tamanhoAcima(228), "240 GB");
  EXPECT_EQ(tamanhoAcima(229), "480 GB");
  EXPECT_EQ(tamanhoAcima(1000), "2 TB");
  EXPECT_EQ(tamanhoAcima(3900), "4 TB");
  EXPECT_EQ(tamanhoAcima(8000), "4 TB");
  MemoriaInfo m;
  EXPECT_EQ(descMemoria(m), "");
  m.Formato = "SODIMM";
  m.Velocidade = 3200;
  EXPECT_EQ(descMemoria(m), "de notebook 3200 MHz");
}

TEST(Upgrades, SSDDoSistema) {
  Ficha f = mesa();
  auto d = teste::ssdSata(120);
  d->Windows = true;
  d->Saude.Desgaste = 75;
  f.Discos = {d};
  Volume c;
  c.Letra = "C:";
  c.EhWindows = true;
  c.TotalGB = 111;
  c.LivreGB = 60;
  f.Volumes = {c};
  auto us = sugerir(f);
  EXPECT_EQ(titulos(us), (Lista{"Planejar a troca do SSD", "Trocar por um SSD maior",
                                "Trocar por SSD NVMe (se a placa tiver encaixe M.2 NVMe)"}));
  ASSERT_EQ(us.size(), 3u);
  EXPECT_EQ(us[0].Motivo, "O SSD já gastou 75% da vida útil.");
  EXPECT_EQ(us[0].Peca, "SSD SATA 2,5\" de 240 GB + clonagem do sistema");
  EXPECT_EQ(us[1].Motivo, "O SSD tem só 120 GB; com as atualizações do Windows ele enche rápido.");
  EXPECT_EQ(us[1].Peca, "SSD SATA 2,5\" de 480 GB + clonagem do sistema");

  // The model base says the M.2 is SATA only: no NVMe offer, the part follows it.
  auto m = std::make_shared<ModeloBase>();
  m->M2 = "sata";
  f.Modelo = m;
  us = sugerir(f);
  EXPECT_EQ(titulos(us), (Lista{"Planejar a troca do SSD", "Trocar por um SSD maior"}));
  EXPECT_EQ(us[0].Peca, "SSD M.2 SATA de 240 GB + clonagem do sistema");
}

TEST(Upgrades, ProcessadorDaPlaca) {
  Ficha f = mesa();
  f.CPU.Nome = "Intel Core i3-2120";
  f.CPU.Threads = 4;
  f.Memoria.TotalGB = 16;
  f.Chipset = std::make_shared<InfoChipset>(tabelaChipsets().at("H61"));
  const auto cpu = avaliarCPU(f.CPU.Nome, f.CPU.Threads);
  ASSERT_TRUE(upgradeProcessador(f, cpu));
  auto us = sugerir(f);
  const Upgrade* u = achar(us, "Trocar só o processador pelo Core i7-3770");
  ASSERT_NE(u, nullptr) << ::testing::PrintToString(titulos(us));
  EXPECT_EQ(u->Motivo,
            "A placa-mãe (chipset H61, soquete LGA1155) aceita processadores bem mais fortes que o atual. Atenção: 3ª "
            "geração precisa da BIOS atualizada antes de trocar em placas H61 antigas.");
  EXPECT_EQ(u->Ganho, "Bem mais rápido sem trocar placa, memória e Windows");
  EXPECT_EQ(u->Peca, "Core i7-3770 + atualização da BIOS");
  EXPECT_EQ(u->Prioridade, 2);

  // Already the best one, or a portable: nothing to offer.
  f.CPU.Nome = "Intel(R) Core(TM) i7-3770 CPU @ 3.40GHz";
  EXPECT_FALSE(upgradeProcessador(f, avaliarCPU(f.CPU.Nome, 8)));
  f.CPU.Nome = "Intel Core i3-2120";
  f.Computador.Notebook = true;
  EXPECT_FALSE(upgradeProcessador(f, cpu));
}

TEST(Upgrades, OrdemPorPrioridadeEIDs) {
  Ficha f = mesa();
  f.Windows.Nome = "Windows 7 Ultimate";  // 1
  f.Inicializacao.resize(13);             // 2
  f.WiFi = {"Realtek RTL8188EU Wireless LAN 802.11n USB 2.0"};  // 3
  f.Antivirus = {Antivirus{"Defensor", false, true}};           // 2
  f.Dispositivos = {DispositivoRuim{"Placa <de> rede", 43, "", ""}};  // 1
  auto us = sugerir(f);
  EXPECT_EQ(titulos(us), (Lista{"Instalar e corrigir os drivers", "Atualizar para o Windows 11",
                                "Tirar programas desnecessários da inicialização", "Ligar a proteção (antivírus)",
                                "Adaptador Wi-Fi mais novo (Wi-Fi 5 ou 6)"}));
  Lista ids;
  for (const auto& u : us) ids.push_back(u.ID);
  EXPECT_EQ(ids, (Lista{"u1", "u2", "u3", "u4", "u5"}));
  EXPECT_EQ(us[0].Motivo, "1 dispositivo com problema no Gerenciador de Dispositivos (ex.: Placa <de> rede).");
  EXPECT_EQ(us[1].Motivo,
            "O Windows 7 Ultimate não recebe mais correções de segurança e vários sites e bancos já não abrem.");
  EXPECT_EQ(us[2].Motivo, "13 programas abrem junto com o Windows.");
}


// One computer per rule (or per branch of a rule), built from the clean
// desktop and evaluated as a run does, and every suggestion it must get, in
// the final order, with its priority; the texts that are worked out from
// the record are checked too.
TEST(Upgrades, CadaRegraPelaFicha) {
  using Esperado = std::vector<std::pair<std::string, int64_t>>;
  struct Caso {
    const char* regra;
    std::function<void(Ficha&)> montar;
    Esperado esperado;
    std::vector<std::pair<std::string, std::string>> motivos{};  // title → Motivo
  };
  auto fase = [](Ficha& f, std::string nome, std::string resultado) -> FaseEstresse& {
    if (!f.Estresse) f.Estresse = std::make_shared<ResultadoEstresse>();
    f.Estresse->Fases.push_back(teste::fase(std::move(nome), std::move(resultado)));
    return f.Estresse->Fases.back();
  };
  auto chipset = [](const char* nome) { return std::make_shared<InfoChipset>(tabelaChipsets().at(nome)); };
  auto volume = [](double total, double livre) {
    Volume v;
    v.Letra = "C:";
    v.EhWindows = true;
    v.TotalGB = total;
    v.LivreGB = livre;
    return v;
  };
  const std::string planejar = "Planejar a troca do computador (ou placa e processador)";
  const std::string pasta = "Limpeza interna e troca da pasta térmica";
  auto sistema = [](std::shared_ptr<Disco> d) {
    d->Windows = true;
    return d;
  };
  const std::vector<Caso> casos{
      {"nada a fazer", [](Ficha&) {}, {}},
      {"1: HD do sistema com defeito, sem a troca por SSD",
       [&](Ficha& f) {
         f.Discos = {ruim(sistema(teste::hd()))};
         f.Volumes = {volume(1000, 900)};
       },
       {{"Trocar o HD com defeito e salvar os arquivos", 1}}},
      {"8: HD do sistema saudável", [&](Ficha& f) { f.Discos = {sistema(teste::hd())}; },
       {{"Trocar o HD por SSD", 1}}},
      {"9: SSD gasto 89%",
       [&](Ficha& f) {
         f.Discos = {sistema(teste::nvme())};
         f.Discos[0]->Saude.Desgaste = 89;
       },
       {{"Planejar a troca do SSD", 2}}},
      {"10: SSD NVMe pequeno com espaço sobrando",
       [&](Ficha& f) {
         f.Discos = {sistema(teste::nvme(128))};
         f.Volumes = {volume(119, 60)};
       },
       {{"Trocar por um SSD maior", 3}}},
      {"11: SSD SATA numa placa com M.2 NVMe",
       [&](Ficha& f) {
         f.Discos = {sistema(teste::ssdSata())};
         f.Chipset = chipset("B560");
       },
       {{"Trocar por SSD NVMe (a placa tem encaixe M.2 NVMe)", 3}}},
      {"12: 8 GB num pente só", [](Ficha& f) {
         f.Memoria.TotalGB = 8;
         f.Memoria.Pentes = {pente(8)};
         f.Memoria.Slots = 2;
       },
       {{"Aumentar a memória para 16 GB", 2}}},
      {"17: antivírus desligado", [](Ficha& f) { f.Antivirus = {Antivirus{"Defensor", false, true}}; },
       {{"Ligar a proteção (antivírus)", 2}}},
      {"19: placa aceita processador bem mais forte",
       [&](Ficha& f) {
         f.CPU.Nome = "Intel Core i3-10100";
         f.CPU.Threads = 8;
         f.Chipset = chipset("B560");
       },
       {{"Trocar só o processador pelo Core i7-11700", 3}}},
      {"22: Wi-Fi antigo", [](Ficha& f) { f.WiFi = {"Atheros AR9285 Wireless Network Adapter 802.11b/g/n"}; },
       {{"Adaptador Wi-Fi mais novo (Wi-Fi 5 ou 6)", 3}}},
      {"2: erros no teste de memória",
       [](Ficha& f) {
         f.Testes.Memoria = std::make_shared<TesteMemoria>();
         f.Testes.Memoria->Erros = 3;
       },
       {{"Trocar o pente de memória com defeito", 1}},
       {{"Trocar o pente de memória com defeito", "O teste de memória encontrou erros."}}},
      {"2: memória reprovada no estresse; o tudo junto não conta de novo",
       [&](Ficha& f) {
         fase(f, "Memória", "reprovado").Erros = 2;
         fase(f, "Tudo junto", "reprovado");
       },
       {{"Trocar o pente de memória com defeito", 1}}},
      {"2: memória reprovada sem erros não é defeito do pente; o tudo junto é instabilidade",
       [&](Ficha& f) {
         fase(f, "Memória", "reprovado");
         fase(f, "Tudo junto", "reprovado");
       },
       {{"Achar a causa da instabilidade", 1}}},
      {"3: processador reprovado", [&](Ficha& f) { fase(f, "Processador", "reprovado"); },
       {{"Achar a causa da instabilidade", 1}}},
      {"3: estresse anterior interrompido", [](Ficha& f) { f.EstresseAnterior = "2025-03-14T09:05:00Z"; },
       {{"Achar a causa da instabilidade", 1}}},
      {"3: aprovado não sugere", [&](Ficha& f) { fase(f, "Processador", "aprovado"); }, {}},
      {"4: vídeo reprovado",
       [&](Ficha& f) { fase(f, "Placa de vídeo", "reprovado").Motivos = {"a imagem parou 3 vezes", "driver caiu"}; },
       {{"Revisar a placa de vídeo", 1}},
       {{"Revisar a placa de vídeo", "A imagem parou 3 vezes; driver caiu."}}},
      {"5: cooler parado no estresse", [&](Ficha& f) { fase(f, "Processador", "aprovado").CoolerParado = true; },
       {{"Verificar o cooler do processador", 1}}},
      {"5: ventoinha do processador parada com as outras girando",
       [](Ficha& f) { f.Ventoinhas = {Ventoinha{"CPU_FAN", 0, true, false}, Ventoinha{"SYS_FAN1", 900, false, false}}; },
       {{"Verificar o cooler do processador", 1}}},
      {"6: driver com problema sem código 43",
       [](Ficha& f) { f.Dispositivos = {DispositivoRuim{"Controlador de áudio", 28, "", ""}}; },
       {{"Instalar e corrigir os drivers", 2}}},
      {"7: só erros graves de hardware", [](Ficha& f) { f.Eventos.HardwareGraves = 2; },
       {{"Investigar as telas azuis e os erros de hardware", 1}},
       {{"Investigar as telas azuis e os erros de hardware", "O Windows registrou 2 erros graves de hardware."}}},
      {"7: só telas azuis", [](Ficha& f) { f.Eventos.TelasAzuis = 3; },
       {{"Investigar as telas azuis e os erros de hardware", 1}},
       {{"Investigar as telas azuis e os erros de hardware", "O Windows registrou 3 telas azuis."}}},
      {"7: as duas contagens, no singular",
       [](Ficha& f) {
         f.Eventos.TelasAzuis = 1;
         f.Eventos.HardwareGraves = 1;
       },
       {{"Investigar as telas azuis e os erros de hardware", 1}},
       {{"Investigar as telas azuis e os erros de hardware",
         "O Windows registrou 1 tela azul e 1 erro grave de hardware."}}},
      {"7: uma tela azul só, e desligamentos",
       [](Ficha& f) {
         f.Eventos.TelasAzuis = 1;
         f.Eventos.Desligamentos = 3;
       },
       {{"Revisar fonte, cabos e temperatura", 2}},
       {{"Revisar fonte, cabos e temperatura", "O computador desligou sozinho 3 vezes no último mês."}}},
      {"7: dois desligamentos ainda não", [](Ficha& f) { f.Eventos.Desligamentos = 2; }, {}},
      {"12: memória que não deu para ler, com um máximo absurdo",
       [](Ficha& f) {
         f.Memoria.TotalGB = 0;
         f.Memoria.MaxGB = 17592186044416.0;
         f.Memoria.Slots = 2;
       },
       {}},
      {"12: máximo além do que a DDR4 da placa cabe não é dito",
       [](Ficha& f) {
         f.Memoria.TotalGB = 4;
         f.Memoria.Tipo = "DDR4";
         f.Memoria.Slots = 2;
         f.Memoria.MaxGB = 17592186044416.0;
       },
       {{"Aumentar a memória para 16 GB", 1}},
       {{"Aumentar a memória para 16 GB", "Tem 4 GB; o Windows de hoje com navegador aberto já usa perto de 6 GB."}}},
      {"12: com o máximo da placa absurdo vale o do chipset",
       [&](Ficha& f) {
         f.CPU.Nome = "Intel Core i7-3770";
         f.Memoria.TotalGB = 4;
         f.Memoria.Tipo = "DDR3";
         f.Memoria.Slots = 2;
         f.Memoria.MaxGB = 4096;
         f.Chipset = chipset("B75");
         f.Windows.Nome = "Windows 10 Pro";
       },
       {{"Aumentar a memória para 8 GB", 1}, {planejar, 3}},
       {{"Aumentar a memória para 8 GB",
         "Tem 4 GB; o Windows de hoje com navegador aberto já usa perto de 6 GB. Aceita até 32 GB."}}},
      {"12: o chipset aceita mais do que os dois encaixes DDR4 desta placa cabem",
       [&](Ficha& f) {
         f.Memoria.TotalGB = 4;
         f.Memoria.Tipo = "DDR4";
         f.Memoria.Slots = 2;
         f.Memoria.MaxGB = 3;
         f.CPU.Nome = "AMD Ryzen 7 5700X 8-Core Processor";
         f.CPU.Threads = 16;
         f.Chipset = chipset("B450");
       },
       {{"Aumentar a memória para 16 GB", 1}},
       {{"Aumentar a memória para 16 GB", "Tem 4 GB; o Windows de hoje com navegador aberto já usa perto de 6 GB."}}},
      {"13: bateria gasta 45%",
       [](Ficha& f) {
         f.Computador = {"Dell", "Latitude 3420", "NOTE-01", true};
         f.Bateria = std::make_shared<Bateria>();
         f.Bateria->Desgaste = 45;
       },
       {{"Trocar a bateria", 2}},
       {{"Trocar a bateria", "A bateria guarda só 55% da carga original."}}},
      {"13: bateria gasta 30% é opcional",
       [](Ficha& f) {
         f.Computador.Notebook = true;
         f.Bateria = std::make_shared<Bateria>();
         f.Bateria->Desgaste = 30;
       },
       {{"Trocar a bateria", 3}}},
      {"13: 29% ou um desktop com nobreak não",
       [](Ficha& f) {
         f.Bateria = std::make_shared<Bateria>();
         f.Bateria->Desgaste = 60;
       },
       {}},
      {"14: Windows 7 com processador que o Windows 11 aceita", [](Ficha& f) { f.Windows.Nome = "Windows 7 Ultimate"; },
       {{"Atualizar para o Windows 11", 1}}},
      {"14: Windows 8.1 com processador que o Windows 11 não aceita: nada de Windows 10",
       [](Ficha& f) {
         f.Windows.Nome = "Windows 8.1 Pro";
         f.CPU.Nome = "Intel Core i7-4790";
         f.CPU.Threads = 8;
       },
       {{planejar, 1}},
       {{planejar,
         "O Windows 8.1 Pro não recebe mais correções de segurança e vários sites e bancos já não abrem; este "
         "processador não é aceito oficialmente pelo Windows 11."}}},
      {"14: Windows 7 com processador desconhecido",
       [](Ficha& f) {
         f.Windows.Nome = "Windows 7 Home Premium";
         f.CPU.Nome = "Processador Genérico X";
       },
       {{planejar, 1}},
       {{planejar,
         "O Windows 7 Home Premium não recebe mais correções de segurança e vários sites e bancos já não abrem; o "
         "Windows 10 também ficou sem suporte."}}},
      {"14: Windows 7 numa placa que aceita processador do Windows 11",
       [&](Ficha& f) {
         f.Windows.Nome = "Windows 7 Professional";
         f.CPU.Nome = "AMD Ryzen 3 1200 Quad-Core Processor";
         f.CPU.Threads = 4;
         f.Chipset = chipset("A320");
       },
       {{"Atualizar para o Windows 11", 1}, {"Trocar só o processador pelo Ryzen 5 5600", 2}}},
      {"14: Windows 10 com processador aceito pelo Windows 11", [](Ficha& f) { f.Windows.Nome = "Windows 10 Pro"; },
       {{"Atualizar para o Windows 11", 3}},
       {{"Atualizar para o Windows 11",
         "O suporte do Windows 10 terminou em outubro de 2025; este processador é compatível com o Windows 11."}}},
      {"14: Windows 10 com processador que o Windows 11 não aceita",
       [](Ficha& f) {
         f.Windows.Nome = "Windows 10 Home";
         f.CPU.Nome = "Intel Core i7-4790";
         f.CPU.Threads = 8;
       },
       {{planejar, 3}},
       {{planejar, "O Windows 10 ficou sem suporte e este processador não é aceito oficialmente pelo Windows 11."}}},
      {"14: Windows 10 e a troca do processador já resolve o Windows 11",
       [&](Ficha& f) {
         f.Windows.Nome = "Windows 10 Home";
         f.CPU.Nome = "AMD Ryzen 3 1200 Quad-Core Processor";
         f.CPU.Threads = 4;
         f.Chipset = chipset("A320");
       },
       {{"Trocar só o processador pelo Ryzen 5 5600", 2}}},
      {"14: Windows 10 com processador desconhecido",
       [](Ficha& f) {
         f.Windows.Nome = "Windows 10 Pro";
         f.CPU.Nome = "Processador Genérico X";
       },
       {}},
      {"15: disco quase cheio", [&](Ficha& f) { f.Volumes = {volume(240, 4)}; },
       {{"Liberar espaço ou colocar um disco maior", 2}},
       {{"Liberar espaço ou colocar um disco maior", "Só 4 GB livres no C:."}}},
      {"15: pouco espaço", [&](Ficha& f) { f.Volumes = {volume(240, 15)}; },
       {{"Liberar espaço ou colocar um disco maior", 3}}},
      {"15: 12% livres num HD ainda dá", [&](Ficha& f) { f.Volumes = {volume(1000, 120)}; }, {}},
      {"16: nove programas na inicialização", [](Ficha& f) { f.Inicializacao.resize(9); },
       {{"Tirar programas desnecessários da inicialização", 3}}},
      {"18: processador quente em repouso", [](Ficha& f) { f.TempCPU = 65; }, {{pasta, 2}}},
      {"18: perdeu velocidade no estresse",
       [&](Ficha& f) {
         auto& p = fase(f, "Processador", "aprovado");
         p.ClockInicioMHz = 4000;
         p.ClockFimMHz = 2900;
       },
       {{pasta, 2}}},
      {"18: placa-mãe a 80 °C", [](Ficha& f) { f.TempACPI = {80}; }, {{pasta, 2}}},
      {"18: HD externo a 60 °C",
       [](Ficha& f) {
         auto d = teste::hd(500);
         d->Externo = true;
         d->Saude.Temperatura = 60;
         f.Discos = {d};
       },
       {{pasta, 2}}},
      {"18: BIOS de 5 anos, preventiva",
       [](Ficha& f) { f.Placa.BIOSData = Tempo::agora().mais(-std::chrono::hours(24 * 365 * 5 + 24 * 10)); },
       {{"Limpeza interna e troca da pasta térmica (preventiva)", 3}},
       {{"Limpeza interna e troca da pasta térmica (preventiva)",
         "O computador tem cerca de 5 anos e a pasta térmica resseca com o tempo."}}},
      {"18: BIOS de 2 anos não",
       [](Ficha& f) { f.Placa.BIOSData = Tempo::agora().mais(-std::chrono::hours(24 * 365 * 2)); }, {}},
      {"20: desktop no limite, sem placa conhecida",
       [](Ficha& f) {
         f.CPU.Nome = "Intel Celeron J4005";
         f.CPU.Threads = 2;
       },
       {{"Trocar placa-mãe e processador", 2}},
       {{"Trocar placa-mãe e processador", "O processador (Intel Celeron J4005) é o limite deste computador."}}},
      {"20: notebook no limite",
       [](Ficha& f) {
         f.Computador.Notebook = true;
         f.CPU.Nome = "Intel Celeron N4020";
         f.CPU.Threads = 2;
       },
       {{"Avaliar a troca do notebook", 3}}},
      {"20: a troca do processador é forte o bastante",
       [&](Ficha& f) {
         f.CPU.Nome = "AMD Athlon 200GE with Radeon Vega Graphics";
         f.CPU.Threads = 4;
         f.Chipset = chipset("A320");
       },
       {{"Trocar só o processador pelo Ryzen 5 5600", 2}}},
      {"21: desktop só com vídeo integrado",
       [](Ficha& f) { f.Videos = {Video{"Intel UHD Graphics 630", 1024, true, ""}}; },
       {{"Placa de vídeo dedicada", 3}}},
      {"21: com placa dedicada, ou num notebook, não",
       [](Ficha& f) {
         f.Videos = {Video{"Intel UHD Graphics 630", 1024, true, ""}, Video{"NVIDIA GeForce GTX 1650", 4096, false, ""}};
       },
       {}},
      {"23: teclas com defeito e presas",
       [](Ficha& f) {
         f.Pecas = std::make_shared<TestePecas>();
         f.Pecas->Teclado = TesteTeclado{80, {"A", "Ç"}, {"Enter"}, ""};
       },
       {{"Trocar o teclado", 1}},
       {{"Trocar o teclado", "No teste tecla por tecla: A, Ç, Enter."}}},
      {"24: defeitos na tela",
       [](Ficha& f) {
         f.Pecas = std::make_shared<TestePecas>();
         f.Pecas->Tela = TesteTela{{"mancha clara no canto", "pixel morto"}, ""};
       },
       {{"Trocar a tela", 1}},
       {{"Trocar a tela", "No teste de cores: mancha clara no canto, pixel morto."}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.regra);
    Ficha f = mesa();
    c.montar(f);
    const auto us = avaliar(f).Upgrades;
    Esperado obtido;
    for (const auto& u : us) obtido.emplace_back(u.Titulo, u.Prioridade);
    EXPECT_EQ(obtido, c.esperado);
    for (const auto& [titulo, motivo] : c.motivos) {
      const Upgrade* u = achar(us, titulo);
      ASSERT_NE(u, nullptr) << titulo;
      EXPECT_EQ(u->Motivo, motivo);
    }
  }
}

// The processor alone or board and processor: both offered, the second
// marked as the other choice, so the report ticks only the first.
TEST(Upgrades, ProcessadorOuPlacaSaoAlternativas) {
  Ficha f = mesa();
  f.CPU.Nome = "Intel Core i3-2120";
  f.CPU.Threads = 4;
  f.Chipset = std::make_shared<InfoChipset>(tabelaChipsets().at("H61"));
  auto us = sugerir(f);
  const Upgrade* so = achar(us, "Trocar só o processador pelo Core i7-3770");
  const Upgrade* kit = achar(us, "Trocar placa-mãe e processador");
  ASSERT_NE(so, nullptr) << ::testing::PrintToString(titulos(us));
  ASSERT_NE(kit, nullptr) << ::testing::PrintToString(titulos(us));
  EXPECT_LT(so, kit);
  EXPECT_EQ(so->alternativaDe, "");
  EXPECT_EQ(kit->alternativaDe, so->Titulo);

  // Alone, the kit is no alternative to anything.
  f.Chipset.reset();
  us = sugerir(f);
  kit = achar(us, "Trocar placa-mãe e processador");
  ASSERT_NE(kit, nullptr);
  EXPECT_EQ(kit->alternativaDe, "");
}

}  // namespace
