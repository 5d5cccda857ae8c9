// What the other layers use of the shop (shop/): only the headers
// listed here may be included from outside this folder (the layer check
// in the test command holds to it). Nothing needs to include this file.
#pragma once

#include "shop/atendimento_intake.h"
#include "shop/codigo_loja.h"
#include "shop/crm.h"
#include "shop/loja.h"
