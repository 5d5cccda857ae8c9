// The shop's CRM of service orders, on the maker's web service: the open
// orders and the technicians at the start of a run, a new order for a new
// customer, the notice that the diagnosis started, and the report at the end.
// A shop without CRM access (no code, no address, a 402 or 403) gets the
// error "loja sem CRM" (erroSemCRM in servico.h) and the run goes on without it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/erro.h"
#include "service/servico.h"

struct Ficha;
struct Avaliacao;

// An open service order as the CRM lists it.
struct OSCRM {
  int64_t Numero = 0;
  std::string Cliente;
  std::string Telefone;
  std::string Equipamento;
  std::string Defeito;
  std::string Situacao;
  int64_t Tecnico = 0;  // technician assigned to the order; 0 for none
};

struct TecnicoCRM {
  int64_t ID = 0;
  std::string Nome;
};

// A suggestion sent with the report.
struct SugestaoCRM {
  std::string Titulo;
  std::string Motivo;
  std::string Peca;
  int64_t Prioridade = 0;
};

/// One request to the CRM. Without code or address: "loja sem CRM" and no
/// request. Status 200 decodes the reply into `resposta` when one is wanted
/// (at most 1 MiB); 402 and 403 are "loja sem CRM"; any other status is
/// "CRM respondeu HTTP %d"; transport errors come back as they are.
Falha pedirCRM(const ServicoZelk& s, std::string_view metodo, std::string_view caminho,
               const nlohmann::ordered_json* corpo, nlohmann::ordered_json* resposta,
               std::chrono::milliseconds limite = limitesServico::crm);

struct InicioCRM {
  std::vector<OSCRM> OS;
  std::vector<TecnicoCRM> Tecnicos;
  bool Ok = false;  // the CRM answered: it serves this intake
};
/// The open orders and the technicians.
InicioCRM inicioCRM(const ServicoZelk& s);
/// Opens an order; its number, or an error (also when the CRM gives none).
Resultado<int64_t> criarOSnoCRM(const ServicoZelk& s, int64_t tecnico, const std::string& cliente,
                                const std::string& telefone, const std::string& defeito);
/// Tells the CRM that the diagnosis of the order started (nothing for a
/// number that is not above 0). Failures do not matter.
void avisarInicioCRM(const ServicoZelk& s, int64_t numero, int64_t tecnico);

/// Above this the report travels without its page (the CRM keeps the rest).
inline constexpr std::size_t htmlMaximoCRM = 6u << 20;
/// The upload's body: grade, class, summary, suggestions, the page, the equipment.
/// A swapped part comes first among the suggestions and opens the summary.
nlohmann::ordered_json corpoDoLaudo(const Ficha& f, const Avaliacao& a, const std::string& pecaLigar,
                                    const std::string& html);
/// Sends the saved report to the order; a number that is not above 0 is
/// refused without a request.
Falha mandarLaudoCRM(const ServicoZelk& s, int64_t numero, const std::string& arquivoLaudo, const Ficha& f,
                     const Avaliacao& a, const std::string& pecaLigar);

/// The technician to offer: the preferred id when above 0 and listed, else the
/// first whose name is the preferred one (any case), else the first; 0 when none.
int64_t tecnicoPadrao(const std::vector<TecnicoCRM>& tecnicos, int64_t idPreferido,
                      const std::string& nomePreferido);

inline constexpr const char* arquivoUltimoTecnico = "ultimo-tecnico.txt";
/// The last technician's name kept beside the program; empty when the file
/// cannot be read or holds more than 80 characters.
std::string ultimoTecnico(const std::string& pastaPrograma);
/// Keeps the name (trimmed), replacing the file atomically.
Falha guardarUltimoTecnico(const std::string& pastaPrograma, const std::string& nome);

/// Every text trimmed, the empty ones dropped.
std::vector<std::string> naoVazios(const std::vector<std::string>& textos);
