// The program's own sensor readers as the preparation opens them: the
// processor sensor and the motherboard chips, each with its module loader.
#pragma once

#include <memory>

#include "platform/acesso_hardware.h"
#include "platform/wmi.h"
#include "sensors/pawnio_temperatura.h"

/// `abrirSensorCPU` and `abrirSensoresPlaca` with these facilities (`hw`
/// may be null: no per-processor readings, no system-wide chip lock).
AberturaSensores aberturaDosSensores(std::shared_ptr<WMI> wmi, std::shared_ptr<AcessoHardware> hw);
