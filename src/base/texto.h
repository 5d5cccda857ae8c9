// Small text helpers shared by every subsystem. Texts are UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace texto {

std::u16string paraUTF16(std::string_view s);   // invalid bytes become U+FFFD
std::string deUTF16(std::u16string_view s);     // lone surrogates become U+FFFD

// Number of Unicode characters (code points) in a UTF-8 text.
std::size_t caracteres(std::string_view s);
// The first n characters (whole code points).
std::string primeiros(std::string_view s, std::size_t n);
// Splits into code points, each as its own UTF-8 text.
std::vector<std::string> letras(std::string_view s);

bool ehEspaco(char32_t c);   // Unicode white space as strings.TrimSpace knows it
std::string aparar(std::string_view s);          // trims white space at both ends
std::string apararDireita(std::string_view s);
std::string minusculas(std::string_view s);      // ASCII and Latin-1 letters
std::string maiusculas(std::string_view s);      // ASCII and Latin-1 letters
// ASCII letters only, byte for byte: a position in the copy is the same
// position in the original, and every other byte stays as it is.
std::string minusculasASCII(std::string_view s);
std::string maiusculasASCII(std::string_view s);
// Comparisons that take ASCII letters without regard to case (names of
// headers, registry roots, WMI properties); other bytes must match exactly.
bool igualSemCaixa(std::string_view a, std::string_view b);
bool comecaSemCaixa(std::string_view s, std::string_view prefixo);

bool comeca(std::string_view s, std::string_view prefixo);
bool termina(std::string_view s, std::string_view sufixo);
bool contem(std::string_view s, std::string_view parte);
std::vector<std::string> dividir(std::string_view s, std::string_view sep);
// Splits at runs of white space, dropping empty pieces.
std::vector<std::string> campos(std::string_view s);
std::string juntar(const std::vector<std::string>& partes, std::string_view sep);
std::string trocarTodos(std::string s, std::string_view de, std::string_view para);

// Left-aligned (largura > 0 pads on the right) or right-aligned, counting characters.
std::string alinharEsquerda(std::string_view s, std::size_t largura);
std::string alinharDireita(std::string_view s, std::size_t largura);
// A URL query value: unreserved characters kept, blanks as "+", the rest %XX.
std::string codificarConsulta(std::string_view s);

}  // namespace texto
