// The model base: what Windows cannot tell about a model or motherboard
// (M.2 slot, soldered memory, most memory, processor, tips). Tried in order:
// the shop's own base-modelos.json, the maker's online service, the copy
// built into the program, and at last three short questions to the
// technician, whose answers go into the shop's file and to the service.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/erro.h"
#include "knowledge/base_modelos_resumo.h"
#include "platform/http.h"
#include "record/ficha.h"
#include "record/resultados_conhecimento.h"
#include "record/loja.h"
#include "service/servico.h"

/// The shop's file beside the program, then in "Zelk Raraduzida" under
/// Documents: the order both reading and writing try them.
std::vector<std::string> caminhosBase(const PastasLoja& p);

/// Both files merged, the earlier one winning on equal keys. A missing,
/// unreadable or damaged file counts as empty; never fails.
BaseModelos carregarBase(const std::vector<std::string>& caminhos);
/// Writes the base (two-blank indent, atomically) to the first path whose
/// folder can be made and whose file can be written; the last error when
/// none can.
Falha salvar(const BaseModelos& b, const std::vector<std::string>& caminhos);

/// The shop's key and the label shown: the computer's maker and model, or
/// the board's when the model is a placeholder; two empty texts when neither
/// is known. The key is the label's words in lower case, single blanks.
std::pair<std::string, std::string> chaveModelo(const Ficha& f);

struct ModeloConsulta {
  std::string fabricante, modelo;
  std::string tipo;  // "placa", "notebook" or "desktop"
};
/// What to ask the service about: the board when the computer model is
/// empty or a placeholder, else the computer.
ModeloConsulta modeloParaBase(const Ficha& f);

/// Accents folded, lower case, trademark marks dropped, only a–z, 0–9, ".",
/// "+", "-" kept, single blanks.
std::string limpoBase(std::string_view s);
/// The maker word ("asus", "hp", ...) of a maker name; else its first word.
std::string fabricanteBase(std::string_view s);
/// The built-in copy's key of a maker and model ("dell latitude 3420");
/// empty for a placeholder or a model too short or too long.
std::string chaveServico(std::string_view fabricante, std::string_view modelo);
/// The words of a key, stop words ("notebook", "board", ...) left out.
std::vector<std::string> palavrasBase(std::string_view s);
/// A word the computer's name may carry beyond the entry's key without
/// naming another model: a line name, a maker, a screen size, a year.
bool sobraInofensiva(std::string_view palavra);
/// The built-in key `candidato` describes the computer whose key is `chave`:
/// it names a model number, all its words are in the computer's key, and
/// the computer's other words are harmless.
bool cabeNaBase(std::string_view candidato, std::string_view chave);

struct RespostaOnline {
  std::optional<ModeloBase> entrada;  // a useful entry the service knows
  std::optional<Erro> erro;           // the service could not be asked or answered nonsense
};
/// Asks the service (nothing, without error, when `s.base` is empty). A
/// status other than 200, a null or a useless entry is no entry and no error.
RespostaOnline consultarOnline(const Ficha& f, const ServicoZelk& s);

/// The copy built into the program, read once; empty when it is damaged.
const BaseModelos& copiaEmbutida();
/// The entry of the copy under the computer's service key, else the one
/// fitting candidate with the fewest words; nothing when two tie. A desktop
/// the copy does not know by its model is looked up by its board.
std::optional<ModeloBase> procurarEmbutida(const Ficha& f, const BaseModelos& copia);

/// Sends the technician's answers to the service when there is an address
/// and a shop name. Fire and forget: the reply and any error are ignored.
void enviarResposta(const Ficha& f, const std::string& loja, const ModeloBase& m, const ServicoZelk& s);

// What the lookup works with.
struct AcessoBase {
  std::vector<std::string> caminhos;              // from caminhosBase
  ServicoZelk servico;                            // base empty: no lookup, no answers sent
  std::shared_ptr<const BaseModelos> embutida;    // empty: the copy built into the program
};

/// The run's access: the shop's files in these folders, the model-base
/// online address (empty with -sem-base-online) through this client.
AcessoBase acessoBase(const std::string& pastaPrograma, const std::string& pastaDocumentos,
                      std::shared_ptr<ClienteHTTP> http, const std::string& baseOnline);

/// The whole lookup with its lines and, when nothing is known and the run is
/// not automatic, the questions. The entry found or learnt goes into
/// `f.Modelo`; nothing learnt leaves it empty.
void consultarBase(Ficha& f, const std::string& loja, const AcessoBase& a);
