// The shop record printed at the top of every report. Typed in once per
// stick and kept in loja.json beside the program (or, when the stick cannot
// be written, in "Zelk Raraduzida" under the user's Documents).
#pragma once

#include <string>
#include <string_view>

#include "base/erro.h"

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

/// loja.json in the program folder.
std::string caminhoLoja(const PastasLoja& p);

struct LojaCarregada {
  Loja loja;
  bool achou = false;
};
/// The primary file, else the fallback: the first that reads, decodes and
/// has a name. Damaged files count as absent.
LojaCarregada carregarLoja(const PastasLoja& p);
/// Writes the primary file atomically; only when that fails, the fallback
/// (its folder created). The error is that of the last write tried.
Falha salvarLoja(const PastasLoja& p, const Loja& l);
/// loja.json as written (two-blank indent, documented key order).
std::string lojaJSON(const Loja& l);

/// The shop form, prefilled with `atual`; saves the result (a failure is
/// printed and the record still serves this run). Also where the shop's
/// access code is entered, changed or removed (see codigo_loja.h).
Loja perguntarLoja(const PastasLoja& p, bool primeiraVez, const Loja& atual);
/// The start of a run: a saved shop is offered for confirmation or change;
/// without one the form opens empty. The window header gets the name.
Loja confirmarLoja(const PastasLoja& p);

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
