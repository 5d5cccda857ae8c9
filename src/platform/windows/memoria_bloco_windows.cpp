#include "platform/memoria_bloco.h"

#include <malloc.h>

#include "base/formato.h"
#include "platform/windows/comum_windows.h"

Resultado<void*> obterBlocoMemoria(std::size_t bytes) {
  if (bytes == 0) return falha("bloco de memória vazio");
  void* p = VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!p) {
    DWORD e = GetLastError();
    return falha(formatar("não consegui reservar %v MB de memória: %v", bytes >> 20, win::causa(e)),
                 static_cast<long>(e));
  }
  return p;
}

void devolverBlocoMemoria(void* bloco, std::size_t) {
  // MEM_RELEASE frees the whole reservation; it takes size 0.
  if (bloco) VirtualFree(bloco, 0, MEM_RELEASE);
}

void devolverMemoriaLivre() {
  // The C runtime's free blocks go back to its heap, the heap's free pages
  // back to the system.
  _heapmin();
  HeapCompact(GetProcessHeap(), 0);
}
