// Big memory blocks taken straight from the operating system rather than
// from the heap, so that handing one back returns its pages to the system at
// once (the memory test must not leave a gigabyte parked in the allocator).
// Real memory on both builds; there is no simulated version.
#pragma once

#include <cstddef>

#include "base/erro.h"

/// Obtains `bytes` of readable and writable memory, page-aligned and zeroed.
/// The error names the size in MB and the system's reason.
Resultado<void*> obterBlocoMemoria(std::size_t bytes);

/// Hands a block from obterBlocoMemoria back to the system; `bytes` is the
/// size it was obtained with. A null block does nothing.
void devolverBlocoMemoria(void* bloco, std::size_t bytes);

/// Hands memory the program has freed back to the system (the allocator's
/// unused pages), so that the free memory the system reports is what a big
/// block can really take.
void devolverMemoriaLivre();
