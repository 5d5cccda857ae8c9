// The service-call intake at the start of a run: with the shop's CRM the
// technician picks the open order (or opens a new one) and the technician;
// without it a local form. Either way the run gets its `Atendimento`.
#pragma once

#include <cstdint>
#include <string>

#include "record/atendimento.h"
#include "shop/crm.h"
#include "service/servico.h"

struct AtendimentoDoRun {
  Atendimento atendimento;
  int64_t numeroCRM = 0;  // the CRM order of this run; 0 when none
};

/// The intake. `pastaPrograma` holds ultimo-tecnico.txt. Nothing is printed
/// about a CRM that is missing or does not answer.
AtendimentoDoRun perguntarAtendimento(const ServicoZelk& s, const std::string& pastaPrograma);

/// Whether a part had to be swapped for the computer to start: what and why,
/// or empty.
std::string perguntarPecaLigar();

/// The label of an order in the choice: "OS <number> · <customer>", or
/// "OS sem número · <customer>" when the CRM gave no number above 0.
std::string rotuloDaOS(const OSCRM& o);
/// The hint of an order in the choice: equipment and defect, cut at 90 characters.
std::string dicaDaOS(const std::string& equipamento, const std::string& defeito);
