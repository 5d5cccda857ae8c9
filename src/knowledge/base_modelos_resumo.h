// How a model-base entry is told to the technician: its one-line summary and
// the words for where it came from. Header-only like the chipset table: the
// report prints both on the computer sheet without linking the lookup, its
// HTTP client and its files.
#pragma once

#include <string>
#include <vector>

#include "record/resultados_conhecimento.h"
#include "dialogo/dialogo.h"

/// M.2, soldered memory, most memory, memory kind and slots, room for a 2.5"
/// drive and the best processor, joined by " · "; "sem informações" when the
/// entry says none of them.
inline std::string resumoModelo(const ModeloBase& m) {
  std::vector<std::string> partes;
  if (m.M2 == "nao")
    partes.push_back("sem M.2");
  else if (m.M2 == "nvme")
    partes.push_back("M.2 NVMe");
  else if (m.M2 == "sata")
    partes.push_back("M.2 só SATA");
  if (m.SoldadaGB > 0)
    partes.push_back(num(static_cast<double>(m.SoldadaGB), 0) + " GB soldados");
  else if (m.SoldadaGB == 0)
    partes.push_back("sem memória soldada");
  if (m.MaxGB > 0) partes.push_back("aceita até " + num(static_cast<double>(m.MaxGB), 0) + " GB");
  if (!m.MemoriaTipo.empty()) {
    std::string p = m.MemoriaTipo;
    if (m.Slots) p += ", " + num(static_cast<double>(*m.Slots), 0) + " slot(s)";
    partes.push_back(std::move(p));
  }
  if (m.Sata25) partes.push_back(*m.Sata25 ? "cabe SSD SATA 2,5\"" : "sem lugar para SSD 2,5\"");
  if (!m.CPUMax.empty()) partes.push_back("processador até " + m.CPUMax);
  if (partes.empty()) return "sem informações";
  std::string r;
  for (const auto& p : partes) {
    if (!r.empty()) r += " · ";
    r += p;
  }
  return r;
}

/// Where the entry came from, in lower case: the maker's base (checked
/// against the maker's own page when the confidence is high), the answers
/// of other technicians, or this shop's own file.
inline std::string origemModelo(const ModeloBase& m) {
  if (m.Origem == "ia" || m.Origem == "manual")
    return m.Confianca == "alta" ? "base Zelk (página oficial do fabricante)" : "base Zelk";
  if (m.Origem == "tecnicos") return "base Zelk (respostas de técnicos)";
  return "base da loja";
}
