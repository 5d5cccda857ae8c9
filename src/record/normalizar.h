// Text normalisers shared by the readings: the names, models, serial numbers
// and dates that firmware and WMI give are full of marks and placeholders.
#pragma once

#include <string>
#include <string_view>

#include "base/tempo.h"

/// Removes "(R)", "(TM)", "(tm)" and "(r)", and joins the words with single
/// blanks (trimming both ends).
std::string limpar(std::string_view s);

/// The maker's display name ("HP" for "Hewlett-Packard" or "HP Inc."); empty
/// for a placeholder; otherwise the text without company endings such as
/// " Technology Co., Ltd.".
std::string nomeFabricante(std::string_view s);

/// The text is a placeholder ("To Be Filled By O.E.M.", "System Product
/// Name", empty...) rather than a model name.
bool modeloGenerico(std::string_view s);

/// The serial number trimmed, or empty when it is a placeholder.
std::string serieValida(std::string_view s);

/// A memory module is soldered to the board: LPDDR, a soldered SMBIOS form
/// factor, or a socket label that says so.
bool memoriaSoldada(std::string_view tipo, int formato, std::string_view soquete);

/// A WMI date-time ("20240315093000.000000-180"): the first 14 digits read
/// as local time, the fraction and offset ignored. Zero time when the text
/// has 13 characters or fewer or is not a valid date.
Tempo dataCIM(std::string_view s);

namespace leitura {

/// The text with every control character (C0, DEL, C1) turned into a blank.
/// Firmware strings sometimes carry them; they would garble the console and
/// the report, and a blank is what `limpar` and trimming then remove.
std::string semControle(std::string_view s);

/// `limpar` of the text after semControle.
std::string limpo(std::string_view s);

/// The text after semControle, trimmed.
std::string aparado(std::string_view s);

}  // namespace leitura
