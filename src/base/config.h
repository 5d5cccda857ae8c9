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

inline constexpr const char* produtoNome = "Zelk Raraduzida";
inline constexpr const char* produtoVersao = "1.6.0";
inline constexpr const char* servicoPadrao = ZR_SERVICO_URL;
inline constexpr const char* siteDoFabricante = ZR_SITE;
inline constexpr const char* paginaDeDownload = ZR_PAGINA_DOWNLOAD;
inline constexpr const char* servicoVelocidade = ZR_SPEEDTEST_URL;
inline constexpr const char* linkConversa = ZR_CHAT_URL;
