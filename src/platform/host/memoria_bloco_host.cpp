#include "platform/memoria_bloco.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cerrno>
#include <system_error>

#include "base/formato.h"

Resultado<void*> obterBlocoMemoria(std::size_t bytes) {
  if (bytes == 0) return falha("bloco de memória vazio");
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) {
    int e = errno;
    return falha(formatar("não consegui reservar %v MB de memória: %v", bytes >> 20,
                          std::error_code(e, std::generic_category()).message()),
                 e);
  }
  return p;
}

void devolverBlocoMemoria(void* bloco, std::size_t bytes) {
  if (bloco) munmap(bloco, bytes);
}

void devolverMemoriaLivre() { malloc_trim(0); }
