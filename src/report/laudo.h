// The technical report of a run: the HTML page the technician prints or
// saves as PDF, and the JSON data file beside it that later visits read back
// (the performance comparison looks for "dados *.json" in the service-call
// folders, so those names are fixed).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/erro.h"
#include "base/tempo.h"
#include "record/ficha.h"
#include "report/avaliacao.h"
#include "record/atendimento.h"
#include "record/loja.h"

// One row of the technical sheet: label and value (a value may hold line breaks).
using LinhaFicha = std::pair<std::string, std::string>;

// Everything the report page shows. Trusted fields (built here, inserted
// into the page as they are): Logo, Favicon, Calendario. Every other text is
// escaped by the template engine.
struct DadosLaudo {
  std::string ID;                 // Atendimento.Inicio in nanoseconds since 1970; keys the page's storage
  ::Loja Loja;
  std::string Logo;               // trusted "data:" address; empty without a logo
  Atendimento At;
  ::Ficha F;
  Avaliacao A;
  std::string Data;               // dd/mm/aaaa of the start
  std::string Hora;               // HH:MM of the start
  std::string Versao;
  std::string Programa;
  std::string Equipamento;        // "Notebook Dell Latitude 3420"
  std::vector<LinhaFicha> Ficha;  // from montarFicha
  std::string WhatsLoja;          // the shop's number as international digits; not shown
  std::string SiteLoja;           // link built by siteDaLoja; empty when none
  std::string SiteTexto;
  std::string WhatsCliente;       // chat link to the customer; empty when the phone is too short
  std::string NotaTexto;
  double NotaPct = 0;             // 10 × Nota
  std::vector<std::shared_ptr<Disco>> Discos;  // the internal disks, in record order
  bool Simulada = false;          // the cleanup or the optimisation only simulated
  std::string Favicon;            // trusted "data:image/png;base64,..."
  std::string Calendario;         // trusted HTML fragment of the 60-day history; empty when none
  std::optional<PainelDesempenho> Desemp;
};

/// The rows of the technical sheet, in the report's order; rows whose value is
/// blank are left out.
std::vector<LinhaFicha> montarFicha(const Ficha& f);

/// "Notebook"/"Desktop" + maker + model, outer blanks trimmed.
std::string equipamento(const Ficha& f);

/// A phone as international WhatsApp digits: only the ASCII digits; 9 or
/// fewer give an empty text, 10 or 11 get the country code 55 in front,
/// 12 or more are used as they are.
std::string numeroWhatsApp(std::string_view telefone);

/// The chat link that sends the result to the customer; empty when the
/// customer's phone is too short. The host is the build's chat-link setting.
std::string linkWhatsCliente(const Atendimento& at, const Loja& loja, const Avaliacao& a);

/// "Laudo 2025-03-14 09h05.html" and "dados 2025-03-14 09h05.json" for a call
/// started then (in the zone the start time carries).
std::string nomeDoLaudo(const Tempo& inicio);
std::string nomeDosDados(const Tempo& inicio);

/// The date-and-time part of this run's report and data file names in
/// `pasta` ("2025-03-14 09h05", or with " (2)", " (3)"... after it). The
/// plain name is used when it is free or holds the report of this same
/// service call on this same computer (same order number and customer), which
/// the new one replaces; any other run's files are never written over, and
/// the first free numbered name is taken instead. A free name is reserved
/// with an empty page (`reservado`) before this returns, so two runs saving
/// at once never get the same one.
struct NomeLaudo {
  std::string nome;
  bool reservado = false;
};
Resultado<NomeLaudo> reservarNomeDoLaudo(const std::string& pasta, const Atendimento& at, const Ficha& f);

/// Fills the page record. `logo` is the shop logo as a data address (empty
/// for none). The 60-day calendar and the performance panel come from their
/// own builders; until those exist the fields stay empty and the page leaves
/// the blocks out.
DadosLaudo montarDadosLaudo(const Ficha& f, const Avaliacao& a, const Loja& loja, const Atendimento& at,
                            std::string logo);

/// Renders the embedded page with the record. A template that does not parse
/// or render is an error; nothing is half-made.
Resultado<std::string> paginaDoLaudo(const DadosLaudo& d);
/// The same with another template text (for tests of the failure paths).
Resultado<std::string> paginaDoLaudo(const DadosLaudo& d, std::string_view modelo);

/// The data file's text: Gerado, Versao, Atendimento, Ficha, Avaliacao, two
/// blanks per level, "<", ">" and "&" written as \u escapes.
std::string dadosDoLaudo(const Atendimento& at, const Ficha& f, const Avaliacao& a, const Tempo& gerado);

/// Writes the report page and the data file into the service-call folder and
/// returns the page's path. The logo is looked up in `pastaPrograma`. Only a
/// failure to render or write the page is an error; a data file that cannot
/// be written is skipped.
Resultado<std::string> salvarLaudo(const std::string& pasta, const Ficha& f, const Avaliacao& a,
                                   const Loja& loja, const Atendimento& at,
                                   const std::string& pastaPrograma);
