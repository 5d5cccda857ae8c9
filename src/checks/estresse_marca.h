// The marker file "estresse-em-andamento.json": written before each stress
// phase and deleted after the last, so a run that froze or lost power leaves
// it behind and the next run on the same computer can say so.
#pragma once

#include <string>
#include <vector>

#include "base/tempo.h"

inline constexpr const char* arquivoMarca = "estresse-em-andamento.json";

/// The two places, in the order they are tried: beside the program, then
/// the folder "Zelk Raraduzida" inside the user's Documents.
std::vector<std::string> caminhosMarca(const std::string& pastaPrograma, const std::string& pastaDocumentos);

/// Writes {"Maquina", "Fase", "Inicio"} to the first place where the folder
/// can be made and the file written; false when neither worked.
bool gravarMarca(const std::vector<std::string>& caminhos, const std::string& maquina, const std::string& fase,
                 const Tempo& inicio);

/// Deletes the marker in every place, ignoring errors.
void apagarMarca(const std::vector<std::string>& caminhos);

/// At start-up: the warning for a marker this computer left (which is then
/// deleted), or empty. Damaged markers, and other computers' markers older
/// than 7 days before `agora`, are deleted silently.
std::string estresseInterrompido(const std::vector<std::string>& caminhos, const std::string& maquina,
                                 const Tempo& agora);
