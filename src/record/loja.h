// The shop record printed at the top of every report, the folders its files
// live in, and the shop's contacts as the report shows them. Kept and asked
// for by the shop (shop/loja.h).
#pragma once

#include <string>
#include <string_view>

struct Loja {
  std::string Nome;       // never empty once saved
  std::string WhatsApp;   // main phone / WhatsApp, free text
  std::string Telefone2;  // another phone
  std::string Site;       // web site, free text
  std::string Email;
  std::string Endereco;   // street, number, district
  std::string Cidade;     // city/state
};

// The folders the shop files live in; the run fills them from
// pastaDoPrograma() and pastaDocumentos().
struct PastasLoja {
  std::string programa;    // the program folder
  std::string documentos;  // the user's Documents folder
  /// Documents + "Zelk Raraduzida": where the files go when the program folder cannot be written.
  std::string reserva() const;
};

inline constexpr const char* nomeLojaPadrao = "Assistência Técnica";

/// The first usable logo file of the program folder as a "data:" address;
/// empty when none.
std::string logoDaLoja(const std::string& pastaPrograma);

struct SiteLoja {
  std::string link;   // the address for the report's link
  std::string texto;  // the text shown
};
/// The shop's site as a safe link; two empty texts when it cannot be one.
SiteLoja siteDaLoja(std::string_view site);

/// Only the ASCII digits of a text, in order.
std::string soDigitos(std::string_view s);
