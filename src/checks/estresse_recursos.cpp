/*
 * Ties the stress run to the real computer by filling a RecursosEstresse with functions that make
 * the sampler, start the video server and read the card's temperature. Two small adapters put the
 * meter and the server behind the interfaces the run uses. Both are created only when the run
 * calls for them, while the sources of the card's temperature are found as the record is built.
 */
#include <memory>

#include "sensors/gpu.h"
#include "sensors/medidor.h"
#include "checks/estresse.h"
#include "checks/video.h"

namespace {

class AmostradorMedidor : public AmostradorEstresse {
 public:
  explicit AmostradorMedidor(Medidor m) : m_(std::move(m)) {}
  LeituraMedidor ler() override { return m_.ler(); }

 private:
  Medidor m_;   // closed with the sampler
};

class VideoDoServidor : public VideoEstresse {
 public:
  explicit VideoDoServidor(std::unique_ptr<servidorGPU> s) : s_(std::move(s)) {}
  std::string endereco() override { return s_->endereco(); }
  void ligar() override { s_->ligar(); }
  bool conectou() override { return s_->conectou(); }
  bool esperarConexao(std::chrono::milliseconds limite) override { return s_->esperarConexao(limite); }
  estadoGPU estado() override { return s_->estado(); }
  void parar() override { s_->parar(); }

 private:
  std::unique_ptr<servidorGPU> s_;
};

}  // namespace

RecursosEstresse recursosDoComputador(const Plataforma& p, const std::string& pastaPrograma,
                                      const std::string& pastaDocumentos, bool semNavegador,
                                      std::function<Falha(const std::string&)> abrirNavegador) {
  RecursosEstresse r;
  r.plataforma = p;
  r.marcas = caminhosMarca(pastaPrograma, pastaDocumentos);
  r.semNavegador = semNavegador;
  r.abrirNavegador = std::move(abrirNavegador);
  // Keeps its own copy of `contadores`, because the function is called after the reference `p` may
  // have gone.
  r.novoAmostrador = [c = p.contadores]() -> std::unique_ptr<AmostradorEstresse> {
    return std::make_unique<AmostradorMedidor>(novoMedidor(c));
  };
  r.iniciarVideo = []() -> Resultado<std::shared_ptr<VideoEstresse>> {
    auto s = iniciarServidorGPU();
    if (!s) return std::unexpected(s.error());
    // The adapter owns the server, so it lives until the last holder of this pointer lets go.
    return std::make_shared<VideoDoServidor>(std::move(*s));
  };
  // The NVIDIA tool is looked for once, here.
  r.temperaturaVideo = [f = fontesGPU(p)] { return lerGPU(f).Temperatura; };
  return r;
}
