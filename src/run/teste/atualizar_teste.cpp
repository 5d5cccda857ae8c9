// A stand-in for the program in the update test: it runs only the update
// offer, with the real platform and a console that answers every question
// with its default, and records how it was started. A copy that finds no
// update writes "reaberto.txt" into the folder of -pasta (its arguments, then
// whether the old copy's ".velho" went away within 25 s).
#include <chrono>
#include <thread>

#include "base/arquivos.h"
#include "base/linha_comando.h"
#include "platform/plataforma.h"
#include "run/ambiente.h"
#include "run/atualizacao.h"
#include "dialogo/dialogo.h"
#include "run/opcoes.h"
#include "dialogo/teste/console.h"

int main(int argc, char** argv) {
  auto args = argumentosDoPrograma(argc, argv);
  auto lidas = lerOpcoes(args, false);
  if (lidas.fim != LeituraOpcoes::Fim::seguir) return 2;
  definirAmbiente(ambienteDasOpcoes(lidas.opcoes));
  definirAuto(false);
  usarConsole(std::make_shared<ConsoleFalso>());
  auto p = plataformaDoComputador("", false);
  if (!p) return 3;

  oferecerAtualizacao(*p);

  // No update this time (the service said so): this is the new copy.
  std::string exe = p->sistema->caminhoDoPrograma();
  auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(25);
  while (fs::exists(caminho(exe + ".velho")) && std::chrono::steady_clock::now() < fim)
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::string relato = juntarArgumentos(args) + "\n" +
                       (fs::exists(caminho(exe + ".velho")) ? "velho ficou" : "velho apagado") + "\n";
  (void)gravarAtomico(caminho(lidas.opcoes.pasta) / "reaberto.txt", relato);
  return 0;
}
