// What the other layers use of the report (report/): only the headers
// listed here may be included from outside this folder (the layer check
// in the test command holds to it). Nothing needs to include this file.
#pragma once

#include "report/avaliacao.h"
#include "report/caso.h"
#include "report/laudo.h"
