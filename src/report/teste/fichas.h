// Small builders of computer records for the evaluation's tests.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "record/ficha.h"
#include "report/avaliacao.h"

namespace teste {

// A record with nothing to complain about and no section beyond the ones
// that are always there: a processor of score 7, 16 GB, Windows 11.
inline Ficha fichaLimpa() {
  Ficha f;
  f.Admin = true;
  f.CPU.Nome = "Intel Core i5-10400";
  f.CPU.Threads = 12;
  f.Memoria.TotalGB = 16;
  f.Windows.Nome = "Windows 11 Pro";
  return f;
}

inline std::shared_ptr<Disco> disco(std::string barramento, bool ssd, double gb = 512) {
  auto d = std::make_shared<Disco>();
  d->Modelo = "Modelo de teste";
  d->Barramento = std::move(barramento);
  d->SSD = ssd;
  d->TipoSabido = true;
  d->TamanhoGB = gb;
  return d;
}

inline std::shared_ptr<Disco> nvme(double gb = 512) { return disco("NVMe", true, gb); }
inline std::shared_ptr<Disco> ssdSata(double gb = 480) { return disco("SATA", true, gb); }
inline std::shared_ptr<Disco> hd(double gb = 1000) { return disco("SATA", false, gb); }

inline std::shared_ptr<TesteDisco> testeDisco(double leitura, double escrita = 0, int64_t erros = 0,
                                              std::string erro = "") {
  auto t = std::make_shared<TesteDisco>();
  t->LeituraMBs = leitura;
  t->EscritaMBs = escrita;
  t->Erros = erros;
  t->Erro = std::move(erro);
  return t;
}

inline FaseEstresse fase(std::string nome, std::string resultado) {
  FaseEstresse f;
  f.Nome = std::move(nome);
  f.Resultado = std::move(resultado);
  return f;
}

// The section of that name; fails the test when there is none.
inline const Parte& parte(const Avaliacao& a, const std::string& nome) {
  auto it = std::find_if(a.Partes.begin(), a.Partes.end(), [&](const Parte& p) { return p.Nome == nome; });
  if (it == a.Partes.end()) {
    ADD_FAILURE() << "sem a seção " << nome;
    static const Parte vazia;
    return vazia;
  }
  return *it;
}

inline bool temParte(const Avaliacao& a, const std::string& nome) {
  return std::any_of(a.Partes.begin(), a.Partes.end(), [&](const Parte& p) { return p.Nome == nome; });
}

inline std::vector<std::string> nomes(const Avaliacao& a) {
  std::vector<std::string> r;
  for (const auto& p : a.Partes) r.push_back(p.Nome);
  return r;
}

}  // namespace teste
