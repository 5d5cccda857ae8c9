// What the other layers use of the cleanup (cleanup/): only the headers
// listed here may be included from outside this folder (the layer check
// in the test command holds to it). Nothing needs to include this file.
#pragma once

#include "cleanup/limpeza.h"
#include "cleanup/otimizacao.h"
