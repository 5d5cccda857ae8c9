#include "reading/coletar.h"

#include <chrono>
#include <exception>

#include "base/excecao.h"
#include "reading/discos.h"
#include "reading/eventos.h"
#include "reading/ler_chipset.h"
#include "reading/ler_inicializacao.h"
#include "reading/historico.h"
#include "reading/leituras.h"
#include "reading/smart.h"
#include "dialogo/dialogo.h"

const std::vector<PassoLeitura>& passosDeLeitura() {
  // The order matters: later steps use what earlier ones filled (the chipset
  // needs the portable flag, the models and the memory modules; SMART needs
  // the disk list; the event counts go into the disks). Each reading joins
  // this list at its place when it exists:
  //   Fabricante e modelo, Windows, Processador, Memória, Placa-mãe e BIOS,
  //   Chipset, Vídeo, Discos e partições, Saúde dos discos (SMART),
  //   TRIM do SSD, Bateria, Temperatura, Antivírus, Rede Wi-Fi,
  //   Registro de erros do Windows, Calendário dos últimos 60 dias,
  //   Programas que abrem com o Windows, Drivers e dispositivos.
  static const std::vector<PassoLeitura> passos{
      {"Fabricante e modelo", lerComputador},
      {"Windows", lerWindows},
      {"Processador", lerCPU},
      {"Memória", lerMemoria},
      {"Placa-mãe e BIOS", lerPlaca},
      {"Chipset", lerChipset},
      {"Vídeo", lerVideo},
      {"Discos e partições", lerDiscos},
      {"Saúde dos discos (SMART)", lerSMART},
      {"TRIM do SSD", lerTRIM},
      {"Bateria", lerBateria},
      {"Temperatura", lerTemperaturas},
      {"Antivírus", lerAntivirus},
      {"Rede Wi-Fi", lerWiFi},
      {"Registro de erros do Windows", lerEventos},
      {"Calendário dos últimos 60 dias", lerHistorico},
      {"Programas que abrem com o Windows", lerInicializacao},
      {"Drivers e dispositivos", lerDispositivos},
  };
  return passos;
}

Ficha coletar(const Plataforma& plataforma, const std::vector<PassoLeitura>& passos) {
  Ficha f;
  f.Coletado = Tempo::agora();
  f.Admin = plataforma.sistema && plataforma.sistema->elevado();
  f.TRIM = -1;
  for (const auto& passo : passos) {
    escrever(formatar("  %-34s ", passo.rotulo));
    auto inicio = std::chrono::steady_clock::now();
    // A crash costs the rest of that step only; what it filled stays.
    try {
      if (passo.operacao) passo.operacao(f, plataforma);
    } catch (...) {
      f.aviso("%s: falha inesperada (%v)", passo.rotulo, textoDaExcecao(std::current_exception()));
    }
    linhaCor(corVerde, "ok  %s", tempoCurto(std::chrono::steady_clock::now() - inicio));
  }
  return f;
}
