// Where the program keeps what it writes: beside itself on the stick, or in
// the user's Documents when the stick cannot be written. Also the three
// small process operations: open with the shell, open a folder, run a tool.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/erro.h"
#include "platform/plataforma.h"
#include "record/atendimento.h"

struct Ficha;

/// Process-wide set-up: the facilities to use and the `pasta` option.
void configurarPastas(const Plataforma& p, const std::string& opcaoPasta);

std::string pastaDoPrograma();
std::string pastaDocumentos();
bool podeGravar(const std::string& pasta);
/// The history root and the fallback history root, in that order.
std::pair<std::string, std::string> pastasDoHistorico();
/// The service-call folder and a warning (empty when none).
std::pair<std::string, std::string> pastaDoAtendimento(const Atendimento& a);
std::string nomeSeguro(std::string_view s);
/// The service-call folder name (without the history root).
std::string nomeDoAtendimento(const Atendimento& a);
/// Appends a note to the service-call folder's log and the program folder's;
/// true when it reached the service-call folder.
bool registrarErroDoLaudo(const std::string& pasta, const Ficha& f, const std::string& nota);
Falha abrirNoNavegador(const std::string& caminhoOuEndereco);
void abrirPasta(const std::string& pasta);

struct SaidaRodar {
  std::string saida;
  std::optional<Erro> erro;
};
SaidaRodar rodar(std::chrono::milliseconds limite, const std::string& programa,
                 const std::vector<std::string>& argumentos);

inline constexpr const char* pastaHistoricoNome = "HISTÓRICO DE ATENDIMENTOS";
inline constexpr const char* avisoPendrive =
    "O pendrive está protegido contra gravação ou cheio: o laudo foi salvo em Documentos.";

/// Polls every 200 ms until `limite` for the file to hold more than 10 bytes;
/// its content trimmed, or empty when the limit passes.
std::string esperarArquivo(const std::string& caminho, std::chrono::milliseconds limite);
