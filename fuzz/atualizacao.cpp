// The update service's reply and the signed code in it. Most inputs never
// get past the signature, so half of them are taken as the payload itself
// and signed here with the development key: that way the payload reader is
// reached as well.
#include <cstdio>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "base/base64.h"
#include "base/config.h"
#include "fuzz/comum.h"
#include "run/atualizacao.h"

namespace {

struct Chave {
  EVP_PKEY* privada = nullptr;
  std::string publica;  // standard Base64, as the build setting holds it
};

const Chave& chaveDev() {
  static const Chave c = [] {
    Chave r;
    std::FILE* f = std::fopen(ZR_FUZZ_FONTE "/testdata/atualizacao/chave-dev.pem", "r");
    if (!f) __builtin_trap();
    r.privada = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    if (!r.privada) __builtin_trap();
    unsigned char pub[32];
    std::size_t n = sizeof pub;
    if (EVP_PKEY_get_raw_public_key(r.privada, pub, &n) != 1 || n != 32) __builtin_trap();
    r.publica = base64(std::string_view(reinterpret_cast<const char*>(pub), n));
    return r;
  }();
  return c;
}

std::string assinar(std::string_view texto) {
  unsigned char sig[64];
  std::size_t n = sizeof sig;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, chaveDev().privada) != 1 ||
      EVP_DigestSign(ctx, sig, &n, reinterpret_cast<const unsigned char*>(texto.data()), texto.size()) != 1)
    __builtin_trap();
  EVP_MD_CTX_free(ctx);
  return base64url(std::string_view(reinterpret_cast<const char*>(sig), n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  if (n == 0) return 0;
  const Chave& chave = chaveDev();
  auto resto = fuzz::texto(dados + 1, n - 1);
  AtualizacaoDados d;
  if (dados[0] & 1) {
    std::string carga = base64url(resto);
    std::string codigo = std::string(etiquetaAtualizacao) + "." + carga + "." +
                         assinar(std::string(rotuloAtualizacao) + carga);
    lerCodigo(codigo, etiquetaAtualizacao, rotuloAtualizacao, d, chave.publica);
  } else {
    // The code as it came, also against the build's own key.
    lerCodigo(resto, etiquetaAtualizacao, rotuloAtualizacao, d, chave.publica);
    lerCodigo(resto, etiquetaAtualizacao, rotuloAtualizacao, d);
    ServicoZelk s = fuzz::servicoQueResponde(resto);
    procurarAtualizacao(s, chave.publica);
    versaoMaior(resto, produtoVersao);
  }
  return 0;
}
