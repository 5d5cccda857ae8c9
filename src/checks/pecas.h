// The keyboard and screen test. No hardware reading sees a broken key or a
// damaged panel, so the technician checks them: in the program window with
// the page's keyboard and colour views, on the console with yes/no questions
// and a typed answer. Runs after the internet test, never in auto mode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/ficha.h"
#include "record/resultados.h"

/// The page's answer to the keyboard view (question kind "teclado").
struct RespostaTeclado {
  bool pulou = false;
  int64_t funcionaram = 0;
  std::vector<std::string> defeito;
  std::vector<std::string> presas;
  std::string obs;
};

/// The page's answer to the screen view (question kind "tela").
struct RespostaTela {
  bool pulou = false;
  std::vector<std::string> defeitos;
  std::string obs;
};

/// Decode the raw JSON answer. A value that is not an object, or members of
/// the wrong type, leave the fields at their empty values (so an answer that
/// does not decode counts as tested without defects).
RespostaTeclado lerRespostaTeclado(std::string_view bruto);
RespostaTela lerRespostaTela(std::string_view bruto);

/// Asks what to test and stores it in `Ficha.Pecas`; nothing in auto mode.
/// `Ficha.Pecas` stays empty when both parts were skipped.
void testarPecas(Ficha& f);

/// One part each; none when skipped.
std::optional<TesteTeclado> testarTeclado();
std::optional<TesteTela> testarTela();

/// None when skipped; otherwise the lists cleaned, the note cut to 300
/// characters, the count as sent.
std::optional<TesteTeclado> tecladoDaResposta(const RespostaTeclado& r);
std::optional<TesteTela> telaDaResposta(const RespostaTela& r);

/// The progress lines.
void escreverTeclado(const std::optional<TesteTeclado>& t);
void escreverTela(const std::optional<TesteTela>& t);

/// Each entry through cortarTexto to 60 characters, blanks dropped, at most
/// 120 entries kept.
std::vector<std::string> limparLista(const std::vector<std::string>& lista);

/// Runs of white space become one blank, the ends are trimmed, at most
/// `maximo` characters are kept.
std::string cortarTexto(std::string_view s, std::size_t maximo);
