// What the other layers use of the record (record/): only the headers
// listed here may be included from outside this folder (the layer check
// in the test command holds to it). Nothing needs to include this file.
#pragma once

#include "record/atendimento.h"
#include "record/ficha.h"
#include "record/ficha_json.h"
#include "record/loja.h"
#include "record/normalizar.h"
#include "record/resultados.h"
#include "record/resultados_conhecimento.h"
#include "record/resultados_desempenho.h"
