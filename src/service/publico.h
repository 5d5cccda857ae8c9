// What the other layers use of the maker's web service (service/): only the headers
// listed here may be included from outside this folder (the layer check
// in the test command holds to it). Nothing needs to include this file.
#pragma once

#include "service/servico.h"
