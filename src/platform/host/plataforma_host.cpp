// The host build: the simulated computer answers what only Windows has; the
// terminal, processes and signals are the host's own.
#include <unistd.h>

#include <cstdio>

#include "platform/host/host.h"
#include "platform/plataforma.h"
#include "platform/simulated/armazenamento_simulado.h"
#include "platform/simulated/computador.h"
#include "platform/simulated/limpeza_simulada.h"
#include "platform/simulated/registro_simulado.h"
#include "platform/simulated/pawnio_simulado.h"
#include "platform/simulated/contadores_simulado.h"

std::string_view ativo_computador_padrao();

namespace {

std::string executavel() {
  char buf[4096];
  auto n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

Resultado<Plataforma> plataformaDoComputador(const std::string& maquina, bool relancadoElevado) {
  OpcoesComputador op;
  op.relancadoElevado = relancadoElevado;
  op.caminhoDoPrograma = executavel();
  Resultado<std::shared_ptr<ComputadorSimulado>> c;
  if (maquina.empty()) {
    op.nome = "embutido (notebook-nvme-win11.json)";
    c = ComputadorSimulado::carregar(ativo_computador_padrao(), std::move(op));
  } else {
    c = ComputadorSimulado::carregarArquivo(maquina, std::move(op));
  }
  if (!c) return std::unexpected(c.error());
  Plataforma p;
  p.console = consoleDoHost();
  p.sistema = *c;
  p.programas = *c;
  p.wmi = *c;
  p.falhas = falhasDoHost();
  p.http = clienteHTTP();
  p.armazenamento = armazenamentoSimulado(*c);
  p.registro = registroSimulado(*c);
  auto lz = limpezaDoComputador(*c);
  if (!lz) return std::unexpected(lz.error());
  p.arquivos = lz->arquivos;
  p.processos = lz->processos;
  p.lixeira = lz->lixeira;
  auto pw = pawnioDoComputador(*c, p.registro);
  if (!pw) return std::unexpected(pw.error());
  p.pawnio = *pw;
  if (auto h = (*pw)->hardware()) p.acessoHardware = h->acesso();   // the emulated chips' affinity and mutex
  auto ct = contadoresDoComputador(*c);
  if (!ct) return std::unexpected(ct.error());
  p.contadores = *ct;
  return p;
}

// Nothing on the host: its terminal and message boxes need no preparing.
void prepararProcesso() {}

void escreverNaSaidaPadrao(bool erros, std::string_view texto) {
  std::FILE* f = erros ? stderr : stdout;
  std::fwrite(texto.data(), 1, texto.size(), f);
  std::fflush(f);
}

bool aceitaMaquinaSimulada() { return true; }
