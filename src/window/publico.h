// What the other layers use of the window (window/): only the headers
// listed here may be included from outside this folder (the layer check
// in the test command holds to it). Nothing needs to include this file.
#pragma once

#include "window/entrega.h"
#include "window/janela_ui.h"
#include "window/navegador.h"
