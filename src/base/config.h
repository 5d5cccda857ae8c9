// Build settings: the outside services the program talks to. The maker's
// hosts default to a reserved name that never resolves, so a build that was
// not given the real ones sends nothing to a stranger's server. A release
// build sets them with -DZR_SERVICO_URL=... etc. (see the README).
#pragma once

#ifndef ZR_SERVICO_URL
#define ZR_SERVICO_URL "https://servico.zelk.invalid/doze-divarizudu"
#endif
#ifndef ZR_SITE
#define ZR_SITE "zelk.invalid"
#endif
#ifndef ZR_PAGINA_DOWNLOAD
#define ZR_PAGINA_DOWNLOAD "https://zelk.invalid/raraduzida"
#endif
#ifndef ZR_SPEEDTEST_URL
#define ZR_SPEEDTEST_URL "https://speed.cloudflare.com"
#endif
#ifndef ZR_CHAT_URL
#define ZR_CHAT_URL "https://wa.me/"
#endif

// The key that signs update codes (32 bytes, standard Base64) and the label
// the signature starts with. The defaults are the development pair, whose
// private half lives in testdata/atualizacao; a release is built with the
// maker's own public key (see the README).
#ifndef ZR_CHAVE_ATUALIZACAO
#define ZR_CHAVE_ATUALIZACAO "cwZ40n3Oa7Oz7OmXgiJyf0VzRSmGjZLi89k0ctc3H4c="
#endif
#ifndef ZR_ROTULO_ATUALIZACAO
#define ZR_ROTULO_ATUALIZACAO "zelk-atualizacao:"
#endif

inline constexpr const char* produtoNome = "Zelk Raraduzida";
inline constexpr const char* produtoVersao = "1.6.0";
inline constexpr const char* servicoPadrao = ZR_SERVICO_URL;
inline constexpr const char* siteDoFabricante = ZR_SITE;
inline constexpr const char* paginaDeDownload = ZR_PAGINA_DOWNLOAD;
inline constexpr const char* servicoVelocidade = ZR_SPEEDTEST_URL;
inline constexpr const char* linkConversa = ZR_CHAT_URL;
inline constexpr const char* chaveAtualizacao = ZR_CHAVE_ATUALIZACAO;
inline constexpr const char* rotuloAtualizacao = ZR_ROTULO_ATUALIZACAO;
