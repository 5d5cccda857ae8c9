// The storage device controls of a simulated computer: its `discos` entries
// answer the property queries (bus type, seek penalty, NVMe health log) and
// the disk length, decoding the query bytes as a Windows driver would. A
// query they do not know, or a malformed one, is refused.
#pragma once

#include <memory>

#include "platform/armazenamento.h"
#include "platform/simulated/computador.h"

// The disk test's file is a real file in the drive's folder of the sandbox;
// the free space is the volume's `livreMB`, else the host folder's.
std::shared_ptr<Armazenamento> armazenamentoSimulado(std::shared_ptr<ComputadorSimulado> computador);
