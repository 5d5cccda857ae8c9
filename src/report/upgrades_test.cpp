#include "report/upgrades.h"

#include <gtest/gtest.h>

#include "knowledge/chipset.h"
#include "report/teste_fichas.h"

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

}  // namespace
