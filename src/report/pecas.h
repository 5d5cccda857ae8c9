// The keyboard and screen test as report sections.
#pragma once

#include <vector>

#include "record/ficha.h"
#include "report/avaliacao.h"

/// "Teclado" then "Tela", each only when that part was tested.
std::vector<Parte> partesPecas(const Ficha& f);
