// The service call of the run: who the customer is and who diagnoses it.
// The service-call folder is named from it; the report prints it.
#pragma once

#include <string>

#include "base/tempo.h"

struct Atendimento {
  std::string Cliente;    // customer name
  std::string OS;         // service-order number (the CRM number when tied to one)
  std::string Telefone;   // customer phone / WhatsApp
  std::string Problema;   // what the customer complained about
  std::string Tecnico;    // technician's name
  std::string PecaLigar;  // part swapped to make the computer start, and why
  Tempo Inicio;           // when the intake started
};
