// The evaluation of one run: the computer record turned into scores, a class,
// a one-sentence summary and the report's sections. It only reads the record,
// does no input or output and cannot fail: a missing reading leaves its
// section out or marks it "info", and every score has a defined value.
//
// The pieces other parts of the program reuse have their own headers:
// classificacao.h (processor class, disk kind, health and size text),
// estresse.h (stress labels), varredura.h (scan texts), pecas.h (keyboard
// and screen sections) and placa.h (board limits and the stopped-fan check).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "record/ficha.h"

// One report section.
struct Parte {
  std::string Nome;                // "Processador", "Memória RAM", "SSD NVMe 512 GB (Windows)", ...
  std::string Status;              // "ok", "atencao", "ruim" or "info"
  std::string Titulo;              // the verdict sentence
  std::string Detalhe;             // what the component is; may be empty
  std::vector<std::string> Itens;  // short facts, in the order found
};

// One suggestion of a service or part the shop can offer.
struct Upgrade {
  std::string ID;           // "u1", "u2", ... by position
  std::string Titulo;
  std::string Motivo;
  std::string Ganho;
  std::string Peca;
  int64_t Prioridade = 0;   // 1 urgent, 2 recommended, 3 optional
  // The title of the suggestion this one is the other choice to (the same
  // need met another way): the report leaves it unticked. Not written to
  // the data file.
  std::string alternativaDe;
};

struct Avaliacao {
  double Nota = 0;                  // 0 to 10, one decimal
  std::string Classe;               // "Ótimo", "Bom", "Regular" or "Fraco"
  std::string Cor;                  // "verde", "amarelo" or "vermelho"
  std::string Resumo;               // names at most two problems
  double NotaCPU = 0;               // 1 to 10
  double NotaRAM = 0;               // 10, 8.5, 7.5, 6.5, 4.5, 3 or 1
  double NotaDisco = 0;             // system disk; 5 without one
  double NotaSaude = 0;             // 0 to 10
  std::vector<Parte> Partes;        // in report order
  std::vector<Upgrade> Upgrades;
  std::vector<std::string> Relatos; // case notes, added after the evaluation
};

/// Evaluates the record. Never fails.
Avaliacao avaliar(const Ficha& f);

/// max(lo, min(hi, x)).
double limitar(double x, double lo, double hi);

/// The first character (a whole Unicode character) in upper case, the rest unchanged.
std::string primeiraMaiuscula(std::string_view s);
