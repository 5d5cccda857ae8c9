// What the other layers use of the dialogue (dialogo/): only the headers
// listed here may be included from outside this folder (the layer check
// in the test command holds to it). Nothing needs to include this file.
#pragma once

#include "dialogo/dialogo.h"
#include "dialogo/janela.h"
