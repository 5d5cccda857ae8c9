// The real file attributes, process snapshot and recycle bin.
#pragma once

#include <memory>

#include "platform/arquivos_sistema.h"
#include "platform/lixeira.h"
#include "platform/processos.h"

namespace win {

std::shared_ptr<ArquivosSistema> novosArquivosSistema();
std::shared_ptr<Processos> novosProcessos();
std::shared_ptr<Lixeira> novaLixeira();

}  // namespace win
