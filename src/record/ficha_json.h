// The computer record and its result records as JSON, for the run's data file
// and for reading back the data files of earlier visits.
//
// Keys are the field names, in field order; the model-base entry and the
// online comparison use their own lower-case keys. Times are RFC 3339 texts,
// empty lists and absent sub-records are null, maps keyed by number use
// decimal keys. Fields whose names start with a lower-case letter are working
// values and are not written.
//
// Reading is lenient (see base/json.h): a missing key, or a value of the wrong
// type, leaves the field at the record's initial value; unknown keys are
// ignored; from_json never throws on a damaged value.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "base/erro.h"
#include "record/ficha.h"

// The whole record as JSON text, two blanks per level.
std::string fichaParaJSON(const Ficha& f);
// A record from the text fichaParaJSON wrote (or an earlier version did).
// Fails only when the text is not JSON or not an object.
Resultado<Ficha> fichaDeJSON(std::string_view texto);

#define ZR_JSON_DO_REGISTRO(T)                              \
  void to_json(nlohmann::ordered_json& j, const T& valor); \
  void from_json(const nlohmann::ordered_json& j, T& valor)

ZR_JSON_DO_REGISTRO(Ficha);
ZR_JSON_DO_REGISTRO(Computador);
ZR_JSON_DO_REGISTRO(WindowsInfo);
ZR_JSON_DO_REGISTRO(CPUInfo);
ZR_JSON_DO_REGISTRO(MemoriaInfo);
ZR_JSON_DO_REGISTRO(Pente);
ZR_JSON_DO_REGISTRO(PlacaInfo);
ZR_JSON_DO_REGISTRO(Video);
ZR_JSON_DO_REGISTRO(Disco);
ZR_JSON_DO_REGISTRO(SaudeDisco);
ZR_JSON_DO_REGISTRO(Volume);
ZR_JSON_DO_REGISTRO(Bateria);
ZR_JSON_DO_REGISTRO(LeituraPlaca);
ZR_JSON_DO_REGISTRO(Ventoinha);
ZR_JSON_DO_REGISTRO(Antivirus);
ZR_JSON_DO_REGISTRO(Eventos);
ZR_JSON_DO_REGISTRO(Historico);
ZR_JSON_DO_REGISTRO(DiaHist);
ZR_JSON_DO_REGISTRO(Ocorrencia);
ZR_JSON_DO_REGISTRO(Testes);
ZR_JSON_DO_REGISTRO(ProgInicio);
ZR_JSON_DO_REGISTRO(DispositivoRuim);

ZR_JSON_DO_REGISTRO(TesteDisco);
ZR_JSON_DO_REGISTRO(VarreduraDisco);
ZR_JSON_DO_REGISTRO(TesteMemoria);
ZR_JSON_DO_REGISTRO(TesteInternet);
ZR_JSON_DO_REGISTRO(TestePecas);
ZR_JSON_DO_REGISTRO(TesteTeclado);
ZR_JSON_DO_REGISTRO(TesteTela);
ZR_JSON_DO_REGISTRO(ResultadoEstresse);
ZR_JSON_DO_REGISTRO(FaseEstresse);
ZR_JSON_DO_REGISTRO(ResultadoLimpeza);
ZR_JSON_DO_REGISTRO(ItemLimpo);
ZR_JSON_DO_REGISTRO(ResultadoOtimizacao);

// The measures are written among the members of the record that embeds them.
ZR_JSON_DO_REGISTRO(Desempenho);
ZR_JSON_DO_REGISTRO(DesempenhoAntes);
ZR_JSON_DO_REGISTRO(MedidasDesempenho);
ZR_JSON_DO_REGISTRO(NotasDesempenho);
ZR_JSON_DO_REGISTRO(ComparacaoBase);  // keys "total", "minimo", "percentil"

ZR_JSON_DO_REGISTRO(InfoChipset);
ZR_JSON_DO_REGISTRO(ModeloBase);   // its own keys; optional ones left out when empty
ZR_JSON_DO_REGISTRO(BaseModelos);  // {"modelos": {key: entry}}; other top-level keys ignored

#undef ZR_JSON_DO_REGISTRO
