// Temporary-file cleanup: measures what Windows and the browsers recreate by
// themselves (temporary folders, update leftovers, error reports, browser
// caches), shows it, asks, and deletes only that; also the recycle bin and an
// SSD re-trim afterwards. A simulation measures and reports, deleting nothing.
//
// Safety: a reparse point (junction, symbolic link, mount point) is never
// entered, followed or deleted, at any depth, nor when it is a category
// folder or one of its parents; nothing outside the expanded category
// folders is touched.
//
// Every function takes the facilities it needs from `Plataforma` (files,
// processes, recycle bin, WMI, storage, programs). Called from the main run
// task only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/erro.h"
#include "platform/lixeira.h"
#include "platform/plataforma.h"
#include "record/ficha.h"

/// One cleanup category.
struct categoriaLimpeza {
  std::string nome;
  std::vector<std::string> pastas;         // patterns; "*" matches one path element
  std::chrono::hours minIdade{0};          // newer files are kept; 0: no age limit
  std::vector<std::string> processos;      // while one runs, the category waits
};

/// The measurement of one category.
struct previa {
  categoriaLimpeza categoria;
  std::vector<std::string> pastas;   // expanded
  int64_t bytes = 0;
  std::string aberto;                // program name of a running browser holding it; empty when none
};

struct ResultadoPasta {
  int64_t bytes = 0, arquivos = 0, presos = 0;
};

/// SystemDrive when it has exactly two characters, else the start of the Windows folder.
std::string discoSistema(const Plataforma& p);
/// The eight categories, built on each call.
std::vector<categoriaLimpeza> categoriasLimpeza(const Plataforma& p);
/// Every existing folder the patterns match, pattern by pattern in sorted
/// name order, without repeats and without any that is or lies under a reparse point.
std::vector<std::string> expandir(const Plataforma& p, const std::vector<std::string>& padroes);
/// The path has the reparse-point attribute; a path the system cannot take
/// counts as one, a path whose attributes cannot be read does not.
bool ehReparse(const Plataforma& p, const std::string& caminho);
/// The cleaned path, or a parent above the drive root, is a reparse point.
bool caminhoTemReparse(const Plataforma& p, const std::string& caminho);
/// Deletes (or, simulating, counts) the files of a folder tree older than
/// `minIdade`, at most 40 levels down, skipping reparse points; empty
/// subfolders go too, the folder itself stays.
ResultadoPasta limparPasta(const Plataforma& p, const std::string& pasta, std::chrono::hours minIdade, bool simular);
/// Deletes a file; when that fails, clears its attributes and tries once more.
bool apagarArquivo(const Plataforma& p, const std::string& caminho);

/// Lower-case program names of the running Chrome, Edge and Firefox, not
/// counting the program window's own browser; the process snapshot when WMI fails.
std::set<std::string> navegadoresAbertos(const Plataforma& p);
/// The command line belongs to the program window's browser (its profile folder).
bool ehNossaJanela(std::string_view linhaDeComando);
/// Lower-case program names of every running process; empty when the snapshot fails.
std::set<std::string> processosAbertos(const Plataforma& p);

/// The recycle bin of all drives; (0, 0) when the shell does not answer.
TamanhoLixeira tamanhoLixeira(const Plataforma& p);
/// Empties it; an empty bin's "unexpected failure" counts as success.
Falha esvaziarLixeira(const Plataforma& p);

/// Asks Windows to re-trim an SSD system disk; the outcome text, or empty
/// when not run (no SSD, or Windows older than 8).
std::string otimizarSSD(const Plataforma& p, const Ficha& f);
/// Free space for this user on drive + "\", GB (10^9 bytes); 0 on failure.
double livreGB(const Plataforma& p, const std::string& drive);
/// Refreshes every volume's free space that can be read.
void atualizarEspaco(const Plataforma& p, Ficha& f);
/// "0", KB, MB or GB with one decimal.
std::string tamanhoArquivos(int64_t bytes);

/// The whole cleanup with its questions; nothing when nothing was cleaned
/// (or would have been, simulating) and the bin was not emptied.
std::shared_ptr<ResultadoLimpeza> fazerLimpeza(const Plataforma& p, Ficha& f, bool simular);

/// The run's "Limpeza" phase: unless in auto mode without `limpar`, the
/// cleanup into `Limpeza` and the optimisation into `Otimizacao`, whose
/// undo file goes to the folder `pastaDesfazer` gives.
void etapaLimpeza(const Plataforma& p, Ficha& f, bool automatico, bool limpar, bool simular,
                  const std::function<std::string()>& pastaDesfazer = {});
