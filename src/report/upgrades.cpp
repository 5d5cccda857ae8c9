#include "report/upgrades.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/formato.h"
#include "base/tempo.h"
#include "base/texto.h"
#include "knowledge/placa.h"
#include "report/secoes.h"
#include "dialogo/dialogo.h"

namespace {

Upgrade sugestao(std::string titulo, std::string motivo, std::string ganho, std::string peca, int64_t prioridade) {
  Upgrade u;
  u.Titulo = std::move(titulo);
  u.Motivo = std::move(motivo);
  u.Ganho = std::move(ganho);
  u.Peca = std::move(peca);
  u.Prioridade = prioridade;
  return u;
}

std::string n0(double x) { return num(x, 0); }

// A text and the memory description after a blank, without a dangling
// blank when the description is unknown.
std::string comMemoria(std::string base, const std::string& desc) {
  if (!desc.empty()) base += " " + desc;
  return base;
}

const FaseEstresse* faseEstresse(const Ficha& f, std::string_view nome) {
  if (!f.Estresse) return nullptr;
  for (const auto& p : f.Estresse->Fases)
    if (p.Nome == nome) return &p;
  return nullptr;
}

bool reprovada(const FaseEstresse* p) { return p && p->Resultado == "reprovado"; }

// The smallest of 2, 4, 8, 16, ... GB not below `minimo`.
double pente(double minimo) {
  double m = 2;
  while (m < minimo && m < 1 << 20) m *= 2;
  return m;
}

bool potenciaDeDois(double x) {
  if (x < 1 || x != std::floor(x) || x > 1 << 20) return false;
  const auto n = static_cast<int64_t>(x);
  return (n & (n - 1)) == 0;
}

// The largest module each memory generation is sold in for desktops and
// notebooks; an unknown generation gets the largest of all.
double maiorPente(std::string_view tipo) {
  static constexpr std::pair<std::string_view, double> maiores[] = {
      {"DDR", 1},   {"DDR2", 4},   {"DDR3", 16},   {"DDR4", 32},   {"DDR5", 64},
      {"LPDDR", 1}, {"LPDDR2", 4}, {"LPDDR3", 16}, {"LPDDR4", 32}, {"LPDDR5", 64},
  };
  for (const auto& [t, gb] : maiores)
    if (t == tipo) return gb;
  return 64;
}

// The most memory the board's sockets can hold with the largest modules of
// its generation, plus what is soldered; 8 sockets when the count is unknown.
double capacidadeDaPlaca(const MemoriaInfo& m, double soldada) {
  int64_t encaixes = std::max<int64_t>(m.Slots, static_cast<int64_t>(m.Pentes.size()));
  if (encaixes <= 0) encaixes = 8;
  return maiorPente(m.Tipo) * static_cast<double>(std::min<int64_t>(encaixes, 64)) + std::max(soldada, 0.0);
}

// What the record tells about the whole computer, worked out once and used
// by several suggestions.
struct Quadro {
  const Disco* sistema = nullptr;
  std::string tipoSistema;  // tipoDisco of the system disk
  const Volume* volume = nullptr;
  std::string novoSSD;      // size text of a new system SSD
  std::string m2;           // "nvme", "sata", "nao" or empty
  std::string ssd;          // the recommended SSD
  std::shared_ptr<InfoChipset> chipsetCPU;
  double soldada = 0;
  double maximo = 0;
};

Quadro quadro(const Ficha& f, const ClassificacaoCPU& cpu) {
  Quadro q;
  q.sistema = f.DiscoWindows();
  q.tipoSistema = tipoDisco(q.sistema);
  for (const auto& v : f.Volumes)
    if (v.EhWindows) {
      q.volume = &v;
      break;
    }
  const double usado = q.volume ? q.volume->TotalGB - q.volume->LivreGB : 0;
  q.novoSSD = tamanhoSSD(usado);

  if (f.Modelo && !f.Modelo->M2.empty())
    q.m2 = f.Modelo->M2;
  else if (f.Chipset && f.Chipset->M2 == "nao")
    q.m2 = "nao";
  else if (f.Chipset && f.Chipset->M2 == "sempre")
    q.m2 = "nvme";

  if ((q.sistema && q.sistema->Barramento == "NVMe") || q.m2 == "nvme")
    q.ssd = "SSD NVMe M.2";
  else if (q.m2 == "sata")
    q.ssd = "SSD M.2 SATA";
  else
    q.ssd = "SSD SATA 2,5\"";

  q.chipsetCPU = upgradeProcessador(f, cpu);

  const MemoriaInfo& m = f.Memoria;
  q.soldada = f.Modelo && f.Modelo->SoldadaGB >= 0 ? static_cast<double>(f.Modelo->SoldadaGB) : m.SoldadaGB;
  // A figure the board's memory cannot hold is firmware noise: not known.
  const double teto = capacidadeDaPlaca(m, q.soldada);
  auto sabido = [teto](double gb) { return gb <= teto ? gb : 0; };
  const double modelo = f.Modelo ? sabido(static_cast<double>(f.Modelo->MaxGB)) : 0;
  const double placa = sabido(m.MaxGB);
  if (modelo > 0)
    q.maximo = modelo;
  else if (placa >= 4)
    q.maximo = placa;
  else if (f.Chipset)
    q.maximo = sabido(static_cast<double>(f.Chipset->MaxGB));
  else
    q.maximo = placa;
  return q;
}

// 1. Every defective internal disk.
void discosComDefeito(const Ficha& f, const Quadro& q, std::vector<Upgrade>& r) {
  for (const auto& d : f.Discos) {
    if (!d || d->Externo) continue;
    const SaudeAvaliada s = saudeDisco(*d);
    if (s.Status != "ruim") continue;
    const std::string peca = d->Barramento == "NVMe" ? "SSD NVMe M.2" : q.ssd;
    r.push_back(sugestao("Trocar o " + tipoDisco(d.get()) + " com defeito e salvar os arquivos",
                         primeiraMaiuscula(texto::juntar(s.Motivos, "; ")) + ".",
                         "Evita perder fotos, documentos e o próprio Windows quando o disco parar de vez",
                         formatar("%s de %s + cópia dos arquivos", peca, q.novoSSD), 1));
  }
}

// 2. to 7. Faults found by the tests, the sensors, Windows and the event log.
void defeitos(const Ficha& f, std::vector<Upgrade>& r) {
  const FaseEstresse* memoria = faseEstresse(f, "Memória");
  const bool erroMemoria =
      (f.Testes.Memoria && f.Testes.Memoria->Erros > 0) || (reprovada(memoria) && memoria->Erros > 0);
  if (erroMemoria)
    r.push_back(sugestao("Trocar o pente de memória com defeito", "O teste de memória encontrou erros.",
                         "Acaba com travamentos, telas azuis e arquivos corrompidos", descMemoria(f.Memoria), 1));

  if (reprovada(faseEstresse(f, "Processador")) || (reprovada(faseEstresse(f, "Tudo junto")) && !erroMemoria) ||
      !f.EstresseAnterior.empty())
    r.push_back(sugestao("Achar a causa da instabilidade",
                         "O computador errou contas ou travou com carga pesada no teste de estresse.",
                         "Para de travar, reiniciar sozinho e corromper arquivos",
                         "Revisão de temperatura, fonte, BIOS e placa-mãe", 1));

  if (const FaseEstresse* video = faseEstresse(f, "Placa de vídeo"); reprovada(video))
    r.push_back(sugestao("Revisar a placa de vídeo", primeiraMaiuscula(texto::juntar(video->Motivos, "; ")) + ".",
                         "Para de travar em jogos e vídeos e de dar tela preta",
                         "Limpeza e pasta térmica da placa + driver novo", 1));

  bool coolerParado = !problemaCooler(f.Ventoinhas).empty();
  if (f.Estresse)
    for (const auto& p : f.Estresse->Fases) coolerParado = coolerParado || p.CoolerParado;
  if (coolerParado)
    r.push_back(sugestao("Verificar o cooler do processador",
                         "A ventoinha do processador está marcando 0 RPM (parada, travada ou ligada fora do conector "
                         "CPU_FAN).",
                         "Evita superaquecimento, travamentos e desligamentos",
                         "Limpeza/troca da ventoinha do cooler ou ligação no CPU_FAN", 1));

  if (!f.Dispositivos.empty()) {
    const bool codigo43 = std::any_of(f.Dispositivos.begin(), f.Dispositivos.end(),
                                      [](const DispositivoRuim& d) { return d.Codigo == 43; });
    r.push_back(sugestao(
        "Instalar e corrigir os drivers",
        formatar("%s no Gerenciador de Dispositivos (ex.: %s).",
                 contagem(static_cast<int64_t>(f.Dispositivos.size()), "dispositivo com problema",
                          "dispositivos com problema"),
                 f.Dispositivos.front().Nome),
        "Tudo funcionando: USB, rede, som, vídeo e o chipset no desempenho certo",
        "Instalação de drivers (chipset, vídeo, rede, áudio)", codigo43 ? 1 : 2));
  }

  const Eventos& e = f.Eventos;
  if (e.HardwareGraves > 0 || e.TelasAzuis >= 2) {
    // A count of 0 is left out of the sentence.
    std::string achados;
    if (e.TelasAzuis > 0) achados = contagem(e.TelasAzuis, "tela azul", "telas azuis");
    if (e.HardwareGraves > 0)
      achados += (achados.empty() ? "" : " e ") + contagem(e.HardwareGraves, "erro grave", "erros graves") +
                 " de hardware";
    r.push_back(sugestao("Investigar as telas azuis e os erros de hardware", "O Windows registrou " + achados + ".",
                         "Descobre a peça que está falhando antes que ela pare", "Serviço de diagnóstico", 1));
  } else if (e.Desligamentos > 2)
    r.push_back(sugestao("Revisar fonte, cabos e temperatura",
                         formatar("O computador desligou sozinho %d vezes no último mês.", e.Desligamentos),
                         "Para de desligar do nada e de perder o que estava fazendo", "Serviço + fonte, se for o caso",
                         2));
}

// 8. to 11. The system disk.
void discoDoSistema(const Ficha& f, const ClassificacaoCPU& cpu, const std::string& piorDisco, const Quadro& q,
                    std::vector<Upgrade>& r) {
  if (!q.sistema || piorDisco == "ruim") return;
  const Disco& d = *q.sistema;
  if (q.tipoSistema == "HD") {
    r.push_back(sugestao("Trocar o HD por SSD", "O Windows está num HD mecânico, a peça mais lenta do computador.",
                         "Liga em menos de 30 segundos e abre os programas até 5 vezes mais rápido",
                         formatar("%s de %s + clonagem do sistema", q.ssd, q.novoSSD), 1));
    return;
  }
  if (!ehSSD(d)) return;
  const bool nvme = d.Barramento == "NVMe";
  const std::string peca = nvme ? "SSD NVMe M.2" : q.ssd;
  if (d.Saude.Desgaste >= 70 && d.Saude.Desgaste <= 89)
    r.push_back(sugestao("Planejar a troca do SSD", formatar("O SSD já gastou %d%% da vida útil.", d.Saude.Desgaste),
                         "Troca com calma, antes de ele parar e levar os arquivos junto",
                         formatar("%s de %s + clonagem do sistema", peca, q.novoSSD), 2));
  if (d.TamanhoGB > 0 && d.TamanhoGB < 200 && q.volume && q.volume->TotalGB > 0) {
    const Volume& v = *q.volume;
    const double pct = 100 * v.LivreGB / v.TotalGB;
    const bool cheio = v.LivreGB < 5 || pct < 3;
    const bool pouco = v.LivreGB < 20 || pct < 15;
    if (!cheio && !pouco)
      r.push_back(sugestao("Trocar por um SSD maior",
                           formatar("O SSD tem só %s; com as atualizações do Windows ele enche rápido.",
                                    tamanhoGB(d.TamanhoGB)),
                           "Espaço para anos de atualizações, programas e arquivos",
                           peca + " de 480 GB + clonagem do sistema", 3));
  }
  if (!nvme && cpu.Nota >= 5 && q.m2 != "nao" && q.m2 != "sata")
    r.push_back(sugestao(q.m2 == "nvme" ? "Trocar por SSD NVMe (a placa tem encaixe M.2 NVMe)"
                                        : "Trocar por SSD NVMe (se a placa tiver encaixe M.2 NVMe)",
                         "O SSD atual é SATA, que fica limitado a uns 550 MB/s.",
                         "Jogos, arquivos grandes e programas pesados abrem mais rápido (no dia a dia a diferença é "
                         "pequena)",
                         formatar("SSD NVMe M.2 de %s + clonagem do sistema", q.novoSSD), 3));
}

// 12. Memory.
void memoria(const Ficha& f, const ClassificacaoCPU& cpu, const Quadro& q, std::vector<Upgrade>& r) {
  const MemoriaInfo& m = f.Memoria;
  const double total = m.TotalGB;
  // Memory that could not be read is no reason to sell any.
  if (!(total > 0)) return;
  const auto pentes = static_cast<int64_t>(m.Pentes.size());
  const bool encaixeLivre = m.Slots - pentes > 0;
  const std::string desc = descMemoria(m);

  double alvo = 0;
  if (total < 7.5)
    alvo = cpu.Nota < 5 || m.Tipo == "DDR3" || m.Tipo == "DDR2" ? 8 : 16;
  else if (total < 15)
    alvo = cpu.Nota >= 5 ? 16 : 0;
  if (q.maximo >= 2 && q.maximo < alvo) alvo = q.maximo;

  if (alvo > total + 0.5) {
    std::string motivo, peca;
    double novo = alvo;
    bool faz = true;
    if (q.soldada > 0) {
      motivo = formatar("Tem %s GB, sendo %s GB soldados na placa (não dá para trocar).", n0(total), n0(q.soldada));
      if (!encaixeLivre) {
        const double removivel = total - q.soldada;
        // All of it soldered and no free slot: there is no module to swap.
        faz = removivel >= 0.5;
        const double modulo = pente(alvo - q.soldada - 0.01);
        peca = comMemoria(formatar("trocar o pente de %s GB por um de %s GB", n0(removivel), n0(modulo)), desc);
        novo = modulo + q.soldada;
      } else {
        const double modulo = pente(alvo - total - 0.01);
        peca = comMemoria(formatar("1 pente de %s GB", n0(modulo)), desc) + " no encaixe livre";
        novo = total + modulo;
      }
    } else {
      motivo = formatar("Tem %s GB; o Windows de hoje com navegador aberto já usa perto de 6 GB.", n0(total));
      if (pentes > 0 && encaixeLivre && potenciaDeDois(alvo - total)) {
        peca = comMemoria(formatar("1 pente de %s GB", n0(alvo - total)), desc);
        if (pentes == 1) peca += " (liga o dual channel)";
      } else {
        peca = comMemoria(formatar("2 pentes de %s GB", n0(alvo / 2)), desc);
      }
    }
    if (q.maximo >= 2) motivo += formatar(" Aceita até %s GB.", n0(q.maximo));
    if (faz)
      r.push_back(sugestao(formatar("Aumentar a memória para %s GB", n0(novo)), motivo,
                           "Para de travar com várias abas e programas abertos", peca, total < 7.5 ? 1 : 2));
    return;
  }
  if (pentes == 1 && encaixeLivre && total >= 7.5 && q.soldada == 0)
    r.push_back(sugestao("Colocar um segundo pente igual (dual channel)",
                         "A memória está num pente só, trabalhando pela metade da velocidade.",
                         "Mais velocidade no processador e no vídeo integrado",
                         comMemoria(formatar("1 pente de %s GB", n0(m.Pentes.front().GB)), desc), 3));
}

// 13. and 14. Battery and Windows.
void bateriaEWindows(const Ficha& f, const ClassificacaoCPU& cpu, const Quadro& q, std::vector<Upgrade>& r) {
  if (f.Computador.Notebook && f.Bateria && f.Bateria->Desgaste >= 30) {
    const double desgaste = f.Bateria->Desgaste;
    r.push_back(sugestao("Trocar a bateria", formatar("A bateria guarda só %s%% da carga original.", n0(100 - desgaste)),
                         "Volta a ter autonomia longe da tomada",
                         texto::aparar("Bateria compatível com " + f.Computador.Fabricante + " " + f.Computador.Modelo),
                         desgaste >= 40 ? 2 : 3));
  }

  const std::string nome = texto::minusculas(f.Windows.Nome);
  const bool placaAceitaWin11 = q.chipsetCPU && q.chipsetCPU->Win11;
  if (texto::contem(nome, "windows 7") || texto::contem(nome, "windows 8") || texto::contem(nome, "vista") ||
      texto::contem(nome, "xp")) {
    const std::string semSuporte =
        "O " + f.Windows.Nome + " não recebe mais correções de segurança e vários sites e bancos já não abrem";
    // Windows 10 is out of support too: it is no fix. Without a processor
    // Windows 11 takes (this one or one the board accepts), the way out is
    // a newer computer, or board and processor.
    if (cpu.Win11 == 1 || placaAceitaWin11)
      r.push_back(sugestao("Atualizar para o Windows 11", semSuporte + ".",
                           "Volta a ter segurança e programas atualizados", "Licença + instalação (com backup)", 1));
    else
      r.push_back(sugestao("Planejar a troca do computador (ou placa e processador)",
                           semSuporte + (cpu.Win11 == 0
                                             ? "; este processador não é aceito oficialmente pelo Windows 11."
                                             : "; o Windows 10 também ficou sem suporte."),
                           "Volta a ter segurança e programas atualizados", "Placa-mãe + processador", 1));
  } else if (texto::contem(nome, "windows 10")) {
    if (cpu.Win11 == 1)
      r.push_back(sugestao("Atualizar para o Windows 11",
                           "O suporte do Windows 10 terminou em outubro de 2025; este processador é compatível com o "
                           "Windows 11.",
                           "Continua recebendo correções de segurança", "Atualização (com backup)", 3));
    else if (cpu.Win11 == 0 && !placaAceitaWin11)
      r.push_back(sugestao("Planejar a troca do computador (ou placa e processador)",
                           "O Windows 10 ficou sem suporte e este processador não é aceito oficialmente pelo Windows "
                           "11.",
                           "Continua recebendo correções de segurança", "Placa-mãe + processador", 3));
  }
}

// 15. to 18. Space, startup, antivirus and heat.
void manutencao(const Ficha& f, const Quadro& q, std::vector<Upgrade>& r) {
  if (q.volume && q.volume->TotalGB > 0) {
    const Volume& v = *q.volume;
    const bool ssd = q.sistema && ehSSD(*q.sistema);
    const double pct = 100 * v.LivreGB / v.TotalGB;
    const bool cheio = v.LivreGB < 5 || pct < 3;
    const bool pouco = v.LivreGB < 20 || pct < (ssd ? 15 : 8);
    if (cheio || pouco)
      r.push_back(sugestao("Liberar espaço ou colocar um disco maior",
                           formatar("Só %s GB livres no %s.", n0(v.LivreGB), v.Letra),
                           "O Windows volta a atualizar e para de travar por falta de espaço",
                           formatar("Limpeza ou %s de %s", q.ssd, tamanhoAcima(v.TotalGB)), cheio ? 2 : 3));
  }

  const auto inicio = static_cast<int64_t>(f.Inicializacao.size());
  if (inicio > 8)
    r.push_back(sugestao("Tirar programas desnecessários da inicialização",
                         formatar("%s abrem junto com o Windows.", n0(static_cast<double>(inicio)) + " programas"),
                         "Liga mais rápido e sobra memória para o que o cliente usa", "Serviço de otimização",
                         inicio > 12 ? 2 : 3));

  if (!f.Antivirus.empty() &&
      std::none_of(f.Antivirus.begin(), f.Antivirus.end(), [](const Antivirus& a) { return a.Ativo; }))
    r.push_back(sugestao("Ligar a proteção (antivírus)", "Nenhum antivírus está ligado.",
                         "Protege contra vírus, golpes e sequestro de arquivos", "Configuração", 2));

  bool quente = f.TempCPU >= 65;
  for (const auto& l : f.TempPlaca) {
    const double limite = limitePlaca(l.Nome, false);
    if (limite > 0 && l.C >= limite) quente = true;
  }
  if (f.Estresse)
    for (const auto& p : f.Estresse->Fases) {
      if (p.TempMaxCPU >= 90 || p.TempMaxGPU >= 85) quente = true;
      if (p.ClockInicioMHz > 0 && p.ClockFimMHz > 0 && p.ClockFimMHz < 0.75 * p.ClockInicioMHz) quente = true;
      if (p.FPSInicio > 0 && p.FPSFim > 0 && p.FPSFim < 0.75 * p.FPSInicio) quente = true;
    }
  for (double t : f.TempACPI)
    if (t >= 80) quente = true;
  for (const auto& d : f.Discos)
    if (d && !ehSSD(*d) && d->Saude.Temperatura > 59) quente = true;

  if (quente) {
    r.push_back(sugestao("Limpeza interna e troca da pasta térmica", "O computador está esquentando.",
                         "Menos barulho, menos travamento e vida mais longa para as peças", "Limpeza + pasta térmica",
                         2));
  } else if (!f.Placa.BIOSData.ehZero()) {
    using namespace std::chrono;
    const double horas = duration<double, std::ratio<3600>>(Tempo::agora().utc() - f.Placa.BIOSData.utc()).count();
    const double anos = horas / 24 / 365;
    if (anos >= 3)
      r.push_back(sugestao("Limpeza interna e troca da pasta térmica (preventiva)",
                           formatar("O computador tem cerca de %s anos e a pasta térmica resseca com o tempo.",
                                    n0(anos)),
                           "Evita superaquecimento e desligamentos", "Limpeza + pasta térmica", 3));
  }
}

// 19. to 22. Processor, video and Wi-Fi.
void desempenho(const Ficha& f, const ClassificacaoCPU& cpu, const Quadro& q, std::vector<Upgrade>& r) {
  if (const auto& c = q.chipsetCPU) {
    std::string motivo = formatar("A placa-mãe (chipset %s, soquete %s) aceita processadores bem mais fortes que o atual.",
                                  c->Nome, c->Soquete);
    if (!c->Obs.empty()) motivo += " Atenção: " + c->Obs + ".";
    std::string ganho = "Bem mais rápido sem trocar placa, memória e Windows";
    if (c->Win11 && cpu.Win11 == 0) ganho += "; e passa a aceitar o Windows 11";
    std::string peca = c->CPUMax;
    if (texto::contem(c->Obs, "BIOS")) peca += " + atualização da BIOS";
    r.push_back(sugestao("Trocar só o processador pelo " + c->CPUMax, motivo, ganho, peca, cpu.Nota < 5 ? 2 : 3));
  }

  const bool trocaBoa = q.chipsetCPU && avaliarCPU(q.chipsetCPU->CPUMax, 0).Nota >= 5;
  if (cpu.Nota > 0 && cpu.Nota < 3.5 && !trocaBoa) {
    if (f.Computador.Notebook)
      r.push_back(sugestao("Avaliar a troca do notebook",
                           "O processador (" + f.CPU.Nome + ") é o limite deste aparelho e não tem como trocar.",
                           "Desempenho de verdade para os programas de hoje", "Notebook novo", 3));
    else
      r.push_back(sugestao("Trocar placa-mãe e processador",
                           "O processador (" + f.CPU.Nome + ") é o limite deste computador.",
                           "O computador passa a ter desempenho atual aproveitando gabinete, fonte e disco",
                           "Kit placa-mãe + processador + memória", 2));
  }

  if (!f.Computador.Notebook && !f.Videos.empty() && cpu.Nota >= 5 &&
      std::all_of(f.Videos.begin(), f.Videos.end(), [](const Video& v) { return v.Integrada; }))
    r.push_back(sugestao("Placa de vídeo dedicada", "O vídeo é o integrado ao processador.",
                         "Jogos, edição de vídeo e vários monitores", "Placa de vídeo + revisão da fonte", 3));

  for (const auto& w : f.WiFi) {
    const std::string l = texto::minusculas(w);
    if (texto::contem(l, "802.11n") || texto::contem(l, "b/g/n") || texto::contem(l, "wireless n") ||
        texto::contem(l, "wireless-n") || texto::contem(l, "802.11g")) {
      r.push_back(sugestao("Adaptador Wi-Fi mais novo (Wi-Fi 5 ou 6)",
                           "O Wi-Fi deste computador é de padrão antigo (" + w + ").",
                           "Internet sem fio até 5 vezes mais rápida", "Adaptador Wi-Fi 5/6", 3));
      break;
    }
  }
}

// 23. and 24. Keyboard and screen.
void pecas(const Ficha& f, std::vector<Upgrade>& r) {
  if (!f.Pecas) return;
  if (const auto& t = f.Pecas->Teclado; t && t->comDefeito()) {
    std::vector<std::string> teclas = t->Defeito;
    teclas.insert(teclas.end(), t->Presas.begin(), t->Presas.end());
    r.push_back(sugestao("Trocar o teclado", "No teste tecla por tecla: " + texto::juntar(teclas, ", ") + ".",
                         "Todas as teclas funcionando", "Teclado compatível com o modelo", 1));
  }
  if (const auto& t = f.Pecas->Tela; t && t->comDefeito())
    r.push_back(sugestao("Trocar a tela", "No teste de cores: " + texto::juntar(t->Defeitos, ", ") + ".",
                         "Imagem sem defeito", "Tela compatível com o modelo", 1));
}

std::string primeiroTamanho(double minimo, std::initializer_list<double> tamanhos, bool inclusivo) {
  for (double t : tamanhos)
    if (inclusivo ? minimo <= 0.95 * t : t > minimo) return tamanhoGB(t);
  return "4 TB";
}

}  // namespace

std::string tamanhoSSD(double usadoGB) { return primeiroTamanho(1.5 * usadoGB, {240, 480, 1000, 2000}, true); }

std::string tamanhoAcima(double gb) { return primeiroTamanho(1.05 * gb, {240, 480, 1000, 2000, 4000}, false); }

std::string descMemoria(const MemoriaInfo& m) {
  std::vector<std::string> partes;
  if (!m.Tipo.empty()) partes.push_back(m.Tipo);
  if (m.Formato == "SODIMM") partes.push_back("de notebook");
  if (m.Velocidade > 0) partes.push_back(formatar("%d MHz", m.Velocidade));
  return texto::juntar(partes, " ");
}

std::shared_ptr<InfoChipset> upgradeProcessador(const Ficha& f, const ClassificacaoCPU& cpu) {
  if (!f.Chipset || f.Computador.Notebook || !(cpu.Nota > 0)) return nullptr;
  std::string melhor = f.Chipset->CPUMax;
  if (texto::comeca(melhor, "Core ")) melhor.erase(0, 5);
  if (texto::comeca(melhor, "Ryzen ")) melhor.erase(0, 6);
  // Already the best the board takes.
  if (texto::contem(texto::minusculas(f.CPU.Nome), texto::minusculas(melhor))) return nullptr;
  if (avaliarCPU(f.Chipset->CPUMax, 0).Nota < cpu.Nota + 1.5) return nullptr;
  return f.Chipset;
}

std::vector<Upgrade> sugerirUpgrades(const Ficha& f, const ClassificacaoCPU& cpu, const std::string& piorDisco) {
  const Quadro q = quadro(f, cpu);
  std::vector<Upgrade> r;
  discosComDefeito(f, q, r);
  defeitos(f, r);
  discoDoSistema(f, cpu, piorDisco, q, r);
  memoria(f, cpu, q, r);
  bateriaEWindows(f, cpu, q, r);
  manutencao(f, q, r);
  desempenho(f, cpu, q, r);
  pecas(f, r);
  std::stable_sort(r.begin(), r.end(), [](const Upgrade& a, const Upgrade& b) { return a.Prioridade < b.Prioridade; });
  for (std::size_t i = 0; i < r.size(); ++i) r[i].ID = "u" + std::to_string(i + 1);
  // The processor alone or board and processor: two ways to the same end,
  // so the customer is not quoted both.
  auto so = std::find_if(r.begin(), r.end(),
                         [](const Upgrade& u) { return u.Titulo.starts_with("Trocar só o processador"); });
  auto kit = std::find_if(r.begin(), r.end(),
                          [](const Upgrade& u) { return u.Titulo == "Trocar placa-mãe e processador"; });
  if (so != r.end() && kit != r.end()) kit->alternativaDe = so->Titulo;
  return r;
}
