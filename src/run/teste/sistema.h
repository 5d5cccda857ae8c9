// A Sistema for tests: folders and answers set by the test, calls recorded.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sistema.h"

class SistemaDeTeste : public Sistema {
 public:
  bool admin = false;
  bool aceitaElevar = false;
  std::string exe;
  std::optional<std::string> documentos, pessoal;
  std::string temp = "/tmp";
  bool temEstado = true;

  std::mutex mu;
  std::vector<std::string> elevacoes;  // command lines asked for
  std::vector<uint32_t> estados;       // execution states set, in order

  bool elevado() override { return admin; }
  bool iniciarElevado(const std::string& programa, const std::string& argumentos, const std::string& pasta) override {
    std::lock_guard t(mu);
    elevacoes.push_back(argumentos);
    return aceitaElevar;
  }
  std::string caminhoDoPrograma() override { return exe; }
  std::optional<std::string> pastaDocumentosConhecida() override { return documentos; }
  std::optional<std::string> pastaPessoal() override { return pessoal; }
  std::string pastaTemporaria() override { return temp; }
  std::optional<std::string> variavel(const std::string&) override { return std::nullopt; }
  std::string nomeMaquina() override { return "TESTE"; }
  bool temEstadoExecucao() override { return temEstado; }
  uint32_t estadoExecucao(uint32_t flags) override {
    std::lock_guard t(mu);
    estados.push_back(flags);
    return 0;
  }
  StatusMemoria memoria() override { return {}; }
  StatusEnergia energia() override { return {}; }
};
