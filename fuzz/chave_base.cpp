// The keys of the model base from the maker and model Windows reports, and
// the match of a built-in key against a computer's key.
#include "fuzz/comum.h"
#include "knowledge/base_modelos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  auto t = fuzz::texto(dados, n);
  // The input split in two at the first line break: maker and model, or
  // candidate and key.
  auto corte = t.find('\n');
  auto a = t.substr(0, corte);
  auto b = corte == std::string_view::npos ? std::string_view() : t.substr(corte + 1);
  std::string chave = chaveServico(a, b);
  palavrasBase(t);
  limpoBase(t);
  fabricanteBase(t);
  cabeNaBase(a, b);
  if (!chave.empty()) cabeNaBase(chave, chave);
  return 0;
}
