// Windows command-line rules: quoting one argument (as CommandLineToArgvW
// reads it back) and splitting a command line into arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Quotes `arg` only when it needs it (empty, blanks, tabs or quotes), doubling
// the backslashes that precede a quote or the closing quote.
std::string citarArgumento(std::string_view arg);
// Quotes each argument and joins them with single blanks.
std::string juntarArgumentos(const std::vector<std::string>& args);
// Splits a command line (without the program name) by the same rules.
std::vector<std::string> dividirLinhaDeComando(std::string_view linha);
