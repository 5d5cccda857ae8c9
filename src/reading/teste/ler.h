// Test support for the component readings: small simulated computers built
// in the test, the sample computers of testdata/, and the readings run in
// the collection order.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/arquivos.h"
#include "platform/plataforma.h"
#include "platform/simulated/computador.h"
#include "record/ficha.h"
#include "reading/leituras.h"

namespace ler_teste {

using json = nlohmann::json;
using Leitura = void (*)(Ficha&, const Plataforma&);

inline const std::string cimv2 = "root\\cimv2";
inline const std::string wmiRaiz = "root\\wmi";

// A simulated computer written in the test: WMI entries and programs.
struct Maquina {
  json dados = json::object();

  // `entrada` is a list of rows, {"erro": ...}, {"linhas": [...], "erro": ...}.
  Maquina& wmi(const std::string& ns, const std::string& chave, json entrada) {
    dados["wmi"][ns][chave] = std::move(entrada);
    return *this;
  }
  Maquina& cim(const std::string& chave, json entrada) { return wmi(cimv2, chave, std::move(entrada)); }
  Maquina& programa(json entrada) {
    dados["programas"].push_back(std::move(entrada));
    return *this;
  }

  std::shared_ptr<ComputadorSimulado> computador() const {
    auto c = ComputadorSimulado::carregar(dados.dump(), {});
    if (!c) ADD_FAILURE() << c.error().mensagem;
    return c ? *c : nullptr;
  }
};

inline Plataforma plataformaDe(const std::shared_ptr<ComputadorSimulado>& c) {
  Plataforma p;
  p.wmi = c;
  p.sistema = c;
  p.programas = c;
  return p;
}

// Runs the readings, in this order, on a fresh record.
inline Ficha ler(const Plataforma& p, std::initializer_list<Leitura> leituras) {
  Ficha f;
  for (Leitura l : leituras) l(f, p);
  return f;
}
inline Ficha ler(const Maquina& m, std::initializer_list<Leitura> leituras) {
  return ler(plataformaDe(m.computador()), leituras);
}

// The component readings in the collection order.
inline const std::vector<std::pair<std::string, Leitura>>& componentes() {
  static const std::vector<std::pair<std::string, Leitura>> c{
      {"Fabricante e modelo", lerComputador}, {"Windows", lerWindows},
      {"Processador", lerCPU},                {"Memória", lerMemoria},
      {"Placa-mãe e BIOS", lerPlaca},         {"Vídeo", lerVideo},
      {"TRIM do SSD", lerTRIM},               {"Bateria", lerBateria},
      {"Temperatura", lerTemperaturas},       {"Antivírus", lerAntivirus},
      {"Rede Wi-Fi", lerWiFi},                {"Drivers e dispositivos", lerDispositivos},
  };
  return c;
}

inline Ficha lerTudo(const Plataforma& p) {
  Ficha f;
  for (const auto& [rotulo, l] : componentes()) l(f, p);
  return f;
}

// The test runner gives the source folder; by hand, the folder this file
// was compiled from.
inline fs::path pastaDasAmostras() {
  if (const char* f = std::getenv("ZR_FONTE")) return caminho(f) / "testdata" / "computadores";
  return caminho(__FILE__).parent_path() / ".." / ".." / "testdata" / "computadores";
}

inline std::shared_ptr<ComputadorSimulado> amostra(const std::string& nome) {
  auto c = ComputadorSimulado::carregarArquivo(textoDoCaminho(pastaDasAmostras() / nome), {});
  if (!c) ADD_FAILURE() << nome << ": " << c.error().mensagem;
  return c ? *c : nullptr;
}

}  // namespace ler_teste
