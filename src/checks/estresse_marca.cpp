#include "checks/estresse_marca.h"

#include <chrono>
#include <system_error>

#include <nlohmann/json.hpp>

#include "base/arquivos.h"
#include "base/formato.h"
#include "base/json.h"
#include "base/texto.h"

std::vector<std::string> caminhosMarca(const std::string& pastaPrograma, const std::string& pastaDocumentos) {
  return {juntarCaminho(pastaPrograma, arquivoMarca),
          juntarCaminho(juntarCaminho(pastaDocumentos, "Zelk Raraduzida"), arquivoMarca)};
}

bool gravarMarca(const std::vector<std::string>& caminhos, const std::string& maquina, const std::string& fase,
                 const Tempo& inicio) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["Maquina"] = maquina;
  j["Fase"] = fase;
  j["Inicio"] = inicio;
  const std::string conteudo = jsonTexto(j, -1);
  for (const auto& c : caminhos) {
    std::error_code ec;
    fs::path p = caminho(c);
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    if (gravarAtomico(p, conteudo)) return true;
  }
  return false;
}

void apagarMarca(const std::vector<std::string>& caminhos) {
  for (const auto& c : caminhos) {
    std::error_code ec;
    fs::remove(caminho(c), ec);
  }
}

std::string estresseInterrompido(const std::vector<std::string>& caminhos, const std::string& maquina,
                                 const Tempo& agora) {
  const std::string eu = texto::minusculas(maquina);
  for (const auto& c : caminhos) {
    const fs::path p = caminho(c);
    std::error_code ec;
    auto conteudo = lerArquivo(p, 1u << 20);
    if (!conteudo) {
      // A marker that is there but cannot be read (too big, damaged) would
      // stay for ever: it goes. A missing one, or a folder, is left alone.
      if (fs::is_regular_file(fs::symlink_status(p, ec))) fs::remove(p, ec);
      continue;
    }
    auto j = jsonLer(*conteudo);
    if (!j || !j->is_object()) {
      fs::remove(p, ec);
      continue;
    }
    std::string quem, fase;
    Tempo inicio;
    jsonCampo(*j, "Maquina", quem);
    jsonCampo(*j, "Fase", fase);
    jsonCampo(*j, "Inicio", inicio);
    if (texto::minusculas(quem) == eu) {
      fs::remove(p, ec);
      return formatar("O computador travou ou desligou durante o teste de estresse (%s, em %s).",
                      texto::minusculas(fase), inicio.emLocal().ddmmaaaaHHMM());
    }
    // Another computer's marker (the stick goes round the bench) is kept a
    // week, for that computer's next run.
    if (inicio < agora.mais(-std::chrono::hours(24 * 7))) fs::remove(p, ec);
  }
  return "";
}
