#include "platform/plataforma.h"
#include "platform/windows/armazenamento_windows.h"
#include "platform/windows/comum_windows.h"

// The real facilities; a simulated computer exists only on the host build.
Resultado<Plataforma> plataformaDoComputador(const std::string&, bool) {
  Plataforma p;
  p.console = win::novoConsole();
  p.sistema = win::novoSistema();
  p.programas = programasReais();
  p.wmi = win::novoWMI();
  p.falhas = win::novasFalhas();
  p.http = clienteHTTP();
  p.armazenamento = win::novoArmazenamento();
  return p;
}

bool aceitaMaquinaSimulada() { return false; }

std::shared_ptr<Programas> programasReais() {
  static const std::shared_ptr<Programas> p = win::novosProgramas();
  return p;
}
