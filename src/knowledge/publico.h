// What the other layers use of the knowledge (knowledge/): only the headers
// listed here may be included from outside this folder (the layer check
// in the test command holds to it). Nothing needs to include this file.
#pragma once

#include "knowledge/base_modelos.h"
#include "knowledge/base_modelos_resumo.h"
#include "knowledge/chipset.h"
#include "knowledge/chipset_busca.h"
#include "knowledge/chipset_linha.h"
#include "knowledge/placa.h"
#include "knowledge/varredura.h"
