// Makes the signed update code the maker's service hands out:
//
//   zelk-assinar CHAVE.pem ARQUIVO.exe VERSAO      code for an executable
//   zelk-assinar CHAVE.pem --carga '{"v":1,...}'   code for any payload
//   zelk-assinar CHAVE.pem --publica               the public key (Base64)
//
// CHAVE.pem is an Ed25519 private key (openssl genpkey -algorithm ed25519),
// kept off the repository for a release. The label is the one the program
// is built with.
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "base/arquivos.h"
#include "base/base64.h"
#include "base/config.h"
#include "base/sha256.h"

namespace {

int erro(const std::string& m) {
  std::fprintf(stderr, "zelk-assinar: %s\n", m.c_str());
  return 1;
}

EVP_PKEY* lerChave(const char* arquivo) {
  std::FILE* f = std::fopen(arquivo, "rb");
  if (!f) return nullptr;
  EVP_PKEY* k = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  if (k && EVP_PKEY_get_id(k) != EVP_PKEY_ED25519) {
    EVP_PKEY_free(k);
    return nullptr;
  }
  return k;
}

std::string assinar(EVP_PKEY* k, const std::string& mensagem) {
  EVP_MD_CTX* c = EVP_MD_CTX_new();
  std::string sig(64, '\0');
  std::size_t n = sig.size();
  bool ok = c && EVP_DigestSignInit(c, nullptr, nullptr, nullptr, k) == 1 &&
            EVP_DigestSign(c, reinterpret_cast<unsigned char*>(sig.data()), &n,
                           reinterpret_cast<const unsigned char*>(mensagem.data()), mensagem.size()) == 1;
  EVP_MD_CTX_free(c);
  return ok && n == 64 ? sig : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return erro("uso: zelk-assinar CHAVE.pem (ARQUIVO.exe VERSAO | --carga JSON | --publica)");
  EVP_PKEY* k = lerChave(argv[1]);
  if (!k) return erro(std::string("não consegui ler a chave Ed25519 de ") + argv[1]);
  std::string a2 = argv[2];
  if (a2 == "--publica") {
    unsigned char pub[32];
    std::size_t n = sizeof pub;
    if (EVP_PKEY_get_raw_public_key(k, pub, &n) != 1 || n != 32) return erro("chave pública ilegível");
    std::printf("%s\n", base64(std::string(reinterpret_cast<char*>(pub), 32)).c_str());
    return 0;
  }
  std::string carga;
  if (a2 == "--carga") {
    if (argc != 4) return erro("--carga pede o JSON");
    carga = argv[3];
  } else {
    if (argc != 4) return erro("faltou a versão");
    auto conteudo = lerArquivo(caminho(a2), std::size_t{1} << 31);
    if (!conteudo) return erro(conteudo.error().mensagem);
    nlohmann::ordered_json j;
    j["v"] = 1;
    j["versao"] = argv[3];
    j["arq"] = "amd64";
    j["sha256"] = hexSHA256(sha256(*conteudo));
    j["tamanho"] = conteudo->size();
    carga = j.dump();
  }
  std::string parte2 = base64url(carga);
  std::string sig = assinar(k, std::string(rotuloAtualizacao) + parte2);
  EVP_PKEY_free(k);
  if (sig.empty()) return erro("a assinatura falhou");
  std::printf("ZELKU1.%s.%s\n", parte2.c_str(), base64url(sig).c_str());
  return 0;
}
