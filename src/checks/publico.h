// What the other layers use of the checks (checks/): only the headers
// listed here may be included from outside this folder (the layer check
// in the test command holds to it). Nothing needs to include this file.
#pragma once

#include "checks/desempenho.h"
#include "checks/disco.h"
#include "checks/estresse.h"
#include "checks/internet.h"
#include "checks/memoria.h"
#include "checks/pecas.h"
#include "checks/varredura.h"
