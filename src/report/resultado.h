// What the evaluation of a run gives: its scores, class and summary, the
// report's sections and the suggestions. Written to the data file and read
// by the report, the CRM and the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
