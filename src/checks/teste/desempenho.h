// Shared pieces of the performance tests: a system with set memory and power
// answers, a temporary history folder, and data files as the report writer
// leaves them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "base/arquivos.h"
#include "base/json.h"
#include "base/teste/pasta_temporaria.h"
#include "record/ficha_json.h"
#include "run/teste/sistema.h"

class SistemaDeDesempenho : public SistemaDeTeste {
 public:
  StatusMemoria mem;
  StatusEnergia luz;
  StatusMemoria memoria() override { return mem; }
  StatusEnergia energia() override { return luz; }
};

// A history root under the temporary folder, removed at the end.
class PastaHistorico {
 public:
  std::string raiz() const { return raiz_.texto(); }
  fs::path caminhoDe(const std::string& atendimento, const std::string& arquivo) const {
    return raiz_ / caminho(atendimento) / caminho(arquivo);
  }
  // Writes `conteudo` as `arquivo` in the service-call folder `atendimento`.
  fs::path gravar(const std::string& atendimento, const std::string& arquivo, const std::string& conteudo) const {
    fs::create_directories(raiz_ / caminho(atendimento));
    fs::path p = caminhoDe(atendimento, arquivo);
    EXPECT_TRUE(gravarAtomico(p, conteudo));
    return p;
  }

 private:
  PastaTemporaria raiz_{"zr-desempenho-"};
};

// The data file's text around one performance record, in the writer's form.
inline std::string textoDeDados(const Desempenho& d) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["Gerado"] = d.Medido.rfc3339();
  j["Versao"] = "1.6.0";
  nlohmann::ordered_json ficha = nlohmann::ordered_json::object();
  ficha["Desempenho"] = d;
  j["Ficha"] = ficha;
  return jsonTexto(j, 2);
}
