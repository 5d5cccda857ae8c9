// The file attributes, process snapshot and recycle bin of a simulated
// computer. Files are the real files of its sandbox (a symbolic link there is
// a reparse point); the file's own sections say the rest
// (testdata/computadores/README.md): "processos" (the snapshot), "lixeira"
// (the bin) and "emUso" (files another program holds open, so deleting them
// fails).
//
// Thread safety: every method may be called from any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/erro.h"
#include "platform/arquivos_sistema.h"
#include "platform/lixeira.h"
#include "platform/processos.h"
#include "platform/simulated/computador.h"

class ArquivosSimulados : public ArquivosSistema {
 public:
  /// The Windows paths of the files and folders deleted so far, in order.
  virtual std::vector<std::string> apagados() const = 0;
};

class LixeiraSimulada : public Lixeira {
 public:
  /// How many times it was asked to empty.
  virtual int esvaziamentos() const = 0;
};

struct LimpezaSimulada {
  std::shared_ptr<ArquivosSimulados> arquivos;
  std::shared_ptr<Processos> processos;
  std::shared_ptr<LixeiraSimulada> lixeira;
};

/// From the computer and the text of its file; a damaged section gives an
/// error in Portuguese naming the file (`nomeArquivo`).
Resultado<LimpezaSimulada> limpezaSimulada(std::shared_ptr<ComputadorSimulado> computador, std::string_view conteudo,
                                           const std::string& nomeArquivo);
/// The same from the sections the computer read with the rest of its file;
/// the error names the file without its folder ("embutido" for a text).
Resultado<LimpezaSimulada> limpezaDoComputador(std::shared_ptr<ComputadorSimulado> computador);
