// What the other layers use of the sensors (sensors/): only the headers
// listed here may be included from outside this folder (the layer check
// in the test command holds to it). Nothing needs to include this file.
#pragma once

#include "sensors/gpu.h"
#include "sensors/medidor.h"
#include "sensors/pawnio.h"
#include "sensors/pawnio_abertura.h"
#include "sensors/pawnio_temperatura.h"
