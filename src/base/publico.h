// What the other layers use of the shared helpers (base/): only the headers
// listed here may be included from outside this folder (the layer check
// in the test command holds to it). Nothing needs to include this file.
#pragma once

#include "base/arquivos.h"
#include "base/base64.h"
#include "base/config.h"
#include "base/disco.h"
#include "base/ed25519.h"
#include "base/erro.h"
#include "base/excecao.h"
#include "base/formato.h"
#include "base/json.h"
#include "base/linha_comando.h"
#include "base/linha_solta.h"
#include "base/segredo.h"
#include "base/servidor_http.h"
#include "base/sha256.h"
#include "base/tempo.h"
#include "base/texto.h"
