// What the other layers use of the operating-system layer (platform/): only the headers
// listed here may be included from outside this folder (the layer check
// in the test command holds to it). Nothing needs to include this file.
#pragma once

#include "platform/acesso_hardware.h"
#include "platform/armazenamento.h"
#include "platform/arquivo_teste.h"
#include "platform/arquivos_sistema.h"
#include "platform/console.h"
#include "platform/contadores.h"
#include "platform/falhas.h"
#include "platform/http.h"
#include "platform/lixeira.h"
#include "platform/memoria_bloco.h"
#include "platform/pawnio.h"
#include "platform/pawnio_modulo.h"
#include "platform/plataforma.h"
#include "platform/processos.h"
#include "platform/programas.h"
#include "platform/registro.h"
#include "platform/sistema.h"
#include "platform/wmi.h"
