// The small conversions the report page uses for its figures, bars and
// labels. Kept apart so the page's wording is tested without rendering.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace laudo {

/// One entry per character of a surface-scan map: "-" (not read) becomes
/// "n", anything else stays itself; the page styles each as class "c" + entry.
std::vector<std::string> celulas(std::string_view mapa);

/// "ok" → "OK", "atencao" → "Atenção", "ruim" → "Defeito", else "Info".
std::string rotulo(std::string_view status);

/// 1 → "Urgente", 2 → "Recomendado", else "Opcional".
std::string prioridade(int64_t p);

/// a × 100 / b within 0..100; 0 when b is 0 or less.
double pct(double a, double b);

/// Position of a disk speed on a logarithmic bar from 20 to 4000 MB/s, in %
/// with one decimal; 0 at 20 MB/s or less.
double escala(double mbs);

/// "0", "512 KB", "37 MB", "2,3 GB" (decimal units).
std::string arquivos(int64_t bytes);

/// The badge status of a stress verdict.
std::string seloEstresse(std::string_view resultado);


/// MHz as GHz with one decimal.
std::string ghz(double mhz);

/// MB as GB of 1024 MB.
double gb(double mb);

/// A fan speed without decimals.
std::string rpm(int64_t valor);

/// `tamanhoGB` of the disk classification.
std::string tamanho(double gb);

/// A suggestion is ticked by default when its priority is 1 or 2.
bool marcado(int64_t prioridade);

}  // namespace laudo
