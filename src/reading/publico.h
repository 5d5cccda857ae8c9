// What the other layers use of the readings (reading/): only the headers
// listed here may be included from outside this folder (the layer check
// in the test command holds to it). Nothing needs to include this file.
#pragma once

#include "reading/coletar.h"
#include "reading/discos.h"
#include "reading/eventos.h"
#include "reading/historico.h"
#include "reading/leituras.h"
#include "reading/ler_inicializacao.h"
#include "reading/ler_sensores.h"
#include "reading/wmi_consulta.h"
