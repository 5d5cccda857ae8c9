// The shop's site as typed, made into the report's link.
#include "fuzz/comum.h"
#include "shop/loja.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  SiteLoja s = siteDaLoja(fuzz::texto(dados, n));
  if (s.link.empty() != s.texto.empty()) __builtin_trap();
  if (s.link.empty()) return 0;
  // The link goes into an attribute: a scheme of the web and nothing that ends it.
  if (!s.link.starts_with("https://") && !s.link.starts_with("http://")) __builtin_trap();
  if (s.link.find_first_of(" \t\r\n\"'<>") != std::string::npos) __builtin_trap();
  for (unsigned char c : s.link)
    if (c < 0x20 || c == 0x7f) __builtin_trap();
  return 0;
}
