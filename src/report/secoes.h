// The builders of the report sections and the tally they share while the
// evaluation runs. Internal to the evaluation.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "record/ficha.h"
#include "report/auxiliares.h"
#include "report/resultado.h"
#include "report/classificacao.h"

// What the sections found, kept while the evaluation runs.
struct Apuracao {
  double Saude = 10;                // health tally; may go below 0 until the end
  std::deque<std::string> Problemas;  // short lower-case phrases for the summary
  std::string PiorDisco = "ok";     // worst status of the internal disks

  void descontar(double pontos) { Saude -= pontos; }
  // A serious finding goes before everything found so far.
  void naFrente(std::string frase) { Problemas.push_front(std::move(frase)); }
  void noFim(std::string frase) { Problemas.push_back(std::move(frase)); }
  void discoCom(const std::string& status);
};

// "1 " + singular, otherwise the count and the plural.
std::string contagem(int64_t n, std::string_view singular, std::string_view plural);

// Each appends its section(s), when the record has what it needs, in report order.
void secaoProcessador(const Ficha& f, const ClassificacaoCPU& cpu, Apuracao& a, std::vector<Parte>& partes);
void secaoMemoria(const Ficha& f, Apuracao& a, std::vector<Parte>& partes);
void secoesDiscos(const Ficha& f, Apuracao& a, std::vector<Parte>& partes);
void secaoVideo(const Ficha& f, std::vector<Parte>& partes);
void secoesPecas(const Ficha& f, Apuracao& a, std::vector<Parte>& partes);
void secaoBateria(const Ficha& f, Apuracao& a, std::vector<Parte>& partes);
void secaoWindows(const Ficha& f, Apuracao& a, std::vector<Parte>& partes);
void secaoEstabilidade(const Ficha& f, Apuracao& a, std::vector<Parte>& partes);
void secaoTemperatura(const Ficha& f, Apuracao& a, std::vector<Parte>& partes);
void secaoPlaca(const Ficha& f, Apuracao& a, std::vector<Parte>& partes);
void secaoVentoinhas(const Ficha& f, Apuracao& a, std::vector<Parte>& partes);
void secaoAntivirus(const Ficha& f, Apuracao& a, std::vector<Parte>& partes);
void secaoEstresseAnterior(const Ficha& f, Apuracao& a, std::vector<Parte>& partes);
void secaoEstresse(const Ficha& f, Apuracao& a, std::vector<Parte>& partes);
void secaoDrivers(const Ficha& f, Apuracao& a, std::vector<Parte>& partes);
void secaoInicializacao(const Ficha& f, Apuracao& a, std::vector<Parte>& partes);
void secaoInternet(const Ficha& f, std::vector<Parte>& partes);
