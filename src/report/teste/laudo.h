// A whole run's records for the report's tests and the browser test's sample
// program: every text that comes from the computer, the customer or the shop
// carries markup or script, so a report that shows them as text proves the
// escaping. Header-only and free of GoogleTest.
#pragma once

#include <memory>
#include <string>

#include "base/tempo.h"
#include "record/ficha.h"
#include "report/avaliacao.h"
#include "record/atendimento.h"
#include "record/loja.h"

namespace teste_laudo {

// Marks that a rendered page must never carry as live markup.
inline const std::string lojaHostil = "Loja <script>window.__xss=1</script> & Cia \"Aspas\" 'Simples'";
inline const std::string clienteHostil = "<img src=x onerror=\"window.__xss=2\">Maria";
inline const std::string problemaHostil = "</div><script>window.__xss=3</script>não liga & esquenta";
inline const std::string cpuHostil = "<b>Intel</b> Core i5 <svg onload=window.__xss=4>";
inline const std::string modeloHostil = "\"><script>window.__xss=5</script>SSD";

// 14/03/2025 09:05:30 at -03:00.
inline Tempo inicio(int minuto = 5, int segundo = 30) {
  CamposData c{2025, 3, 14, 9, minuto, segundo, 123456789};
  auto civil = std::chrono::sys_days(std::chrono::year{c.ano} / 3 / 14) + std::chrono::hours{c.hora} +
               std::chrono::minutes{c.minuto} + std::chrono::seconds{c.segundo} +
               std::chrono::nanoseconds{c.nanos};
  return Tempo(Tempo::Instante(civil + std::chrono::hours{3}), -180);
}

inline Loja loja() {
  Loja l;
  l.Nome = lojaHostil;
  l.WhatsApp = "(11) 3333-4444";
  l.Telefone2 = "<u>11 5555-6666</u>";
  l.Site = "www.loja-teste.com.br";
  l.Email = "contato@loja.com.br<script>";
  l.Endereco = "Rua <b>Um</b>, 10";
  l.Cidade = "São Paulo/SP";
  return l;
}

inline Atendimento atendimento() {
  Atendimento a;
  a.Cliente = clienteHostil;
  a.OS = "123\"><i>";
  a.Telefone = "(11) 98765-4321";
  a.Problema = problemaHostil;
  a.Tecnico = "";
  a.PecaLigar = "";
  a.Inicio = inicio();
  return a;
}

inline std::shared_ptr<Disco> disco(int64_t indice, bool externo) {
  auto d = std::make_shared<Disco>();
  d->Indice = indice;
  d->Modelo = externo ? "Pendrive <x>" : modeloHostil;
  d->TamanhoGB = externo ? 32 : 512.1;
  d->Barramento = externo ? "USB" : "NVMe";
  d->SSD = !externo;
  d->TipoSabido = true;
  d->Externo = externo;
  d->Windows = !externo;
  return d;
}

inline Ficha ficha() {
  Ficha f;
  f.Coletado = inicio(6);
  f.Admin = true;
  f.Computador.Fabricante = "Dell <Inc>";
  f.Computador.Modelo = "Latitude 3420";
  f.Computador.NomeMaquina = "BALCAO-01";
  f.Computador.Notebook = true;
  f.Windows.Nome = "Windows 11 Pro";
  f.Windows.Bits = "64 bits";
  f.Windows.Build = "22631";
  f.Windows.NumBuild = 22631;
  f.CPU.Nome = cpuHostil;
  f.CPU.Threads = 8;
  f.CPU.Nucleos = 4;
  f.Memoria.TotalGB = 15.7;
  f.Memoria.Tipo = "DDR4";
  f.Memoria.Velocidade = 3200;
  f.Memoria.Slots = 2;
  f.Memoria.Pentes.push_back(Pente{8, 3200, "DDR4", "Kingston", "KVR<32>", "DIMM 0", false});
  f.Placa.Fabricante = "Dell Inc.";
  f.Placa.Modelo = "0X1Y2Z";
  f.Placa.BIOS = "1.20.0";
  f.Placa.Serie = "ABC123";
  f.Placa.BIOSData = inicio();
  f.Videos.push_back(Video{"Intel(R) Iris(R) Xe <Graphics>", 1024, true, "1920 × 1080"});
  f.Discos.push_back(disco(0, false));
  f.Discos.push_back(disco(1, true));
  auto t = std::make_shared<TesteDisco>();
  t->Volume = "C:";
  t->LeituraMBs = 2100.4;
  t->EscritaMBs = 1500;
  t->AleatorioIOPS = 9000;
  f.Discos[0]->Teste = t;
  auto v = std::make_shared<VarreduraDisco>();
  v->Completa = false;
  v->PctLido = 10;
  v->GBLidos = 51;
  v->MBs = 1800;
  v->Lentos = 2;
  v->Erros = 1;
  v->Mapa = std::string(20, 'o') + "lle" + std::string(177, '-');
  f.Discos[0]->Varredura = v;
  f.Volumes.push_back(Volume{"C:", "Windows", "NTFS", 510, 200, 0, true, false});
  f.WiFi = {"Intel Wi-Fi 6 <AX201>"};
  f.Avisos = {"Não li a bateria: <erro & falha>"};
  auto e = std::make_shared<ResultadoEstresse>();
  e->Minutos = 4;
  FaseEstresse fase;
  fase.Nome = "Processador <cpu>";
  fase.Segundos = 60;
  fase.Resultado = "aprovado";
  fase.ClockInicioMHz = 3500;
  fase.ClockFimMHz = 3100;
  fase.ClockMedioMHz = 3300;
  fase.UsoMedio = 99.6;
  fase.TempMaxCPU = 88.4;
  fase.Motivos = {"esquentou <muito>"};
  e->Fases.push_back(fase);
  f.Estresse = e;
  auto l = std::make_shared<ResultadoLimpeza>();
  l->Feita = true;
  l->Itens.push_back(ItemLimpo{"Temporários <do Windows>", 1'500'000'000, 300, 0, ""});
  l->Total = 1'500'000'000;
  l->Letra = "C:";
  l->LivreAntesGB = 198.5;
  l->LivreDepoisGB = 200;
  f.Limpeza = l;
  return f;
}

inline Avaliacao avaliacao() {
  Avaliacao a;
  a.Nota = 7.4;
  a.Classe = "Bom";
  a.Cor = "verde";
  a.Resumo = "Computador bom <b>mesmo</b> & rápido.";
  a.NotaCPU = 7;
  a.NotaRAM = 8.5;
  a.NotaDisco = 9;
  a.NotaSaude = 6.25;
  a.Partes.push_back(Parte{"Processador <p>", "ok", "Rápido <o suficiente>", cpuHostil, {"8 threads <x>"}});
  a.Partes.push_back(Parte{"Bateria", "atencao", "Gasta", "", {}});
  a.Upgrades.push_back(Upgrade{"u1", "Trocar <b>SSD</b>", "Está <i>gasto</i>", "Mais vida", "SSD <NVMe>", 1});
  a.Upgrades.push_back(Upgrade{"u2", "Mais memória", "Pouca", "Rapidez", "8 GB DDR4", 2});
  a.Upgrades.push_back(Upgrade{"u3", "Limpeza interna", "Pó", "Menos calor", "Serviço", 3});
  a.Relatos = {"Caiu no chão <script>window.__xss=6</script>"};
  return a;
}

}  // namespace teste_laudo
