// The names of a run's report and data file inside the service-call folder.
// Runs started in the same minute share the date-and-time name; only a run
// of the same service call on the same computer may write over an earlier
// one. Any other run gets a name of its own, so no report is ever lost.
#include <nlohmann/json.hpp>

#include <system_error>

#include "base/arquivos.h"
#include "base/disco.h"
#include "base/formato.h"
#include "base/json.h"
#include "base/texto.h"
#include "record/ficha_json.h"
#include "report/laudo.h"

namespace {

// Told apart as the computer's code does it: the board's serial and model
// when there is a serial, else the network name, board model and processor.
std::string chaveDoComputador(const Ficha& f) {
  using texto::maiusculas;
  std::string serie = texto::aparar(f.Placa.Serie);
  if (!serie.empty()) return "serie|" + maiusculas(serie) + "|" + maiusculas(f.Placa.Modelo);
  return "nome|" + maiusculas(f.Computador.NomeMaquina) + "|" + maiusculas(f.Placa.Modelo) + "|" +
         maiusculas(f.CPU.Nome);
}

bool arquivoComum(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(p, ec));
}

// Whether the data file was written by this same service call on this same
// computer. A service call is known again only by its order number (with the
// customer): without one, every run is a call of its own. A file that cannot
// be read says nothing, so it is kept.
bool mesmoAtendimento(const fs::path& dados, const Atendimento& at, const Ficha& f) {
  if (texto::aparar(at.OS).empty() || !arquivoComum(dados)) return false;
  auto bruto = lerArquivo(dados, 64u << 20);
  if (!bruto) return false;
  auto j = jsonLer(*bruto);
  if (!j || !j->is_object()) return false;
  const auto* a = jsonMembro(*j, "Atendimento");
  const auto* ficha = jsonMembro(*j, "Ficha");
  if (!a || !ficha || !ficha->is_object()) return false;
  std::string os, cliente;
  if (!jsonCampo(*a, "OS", os) || !jsonCampo(*a, "Cliente", cliente)) return false;
  if (os != at.OS || cliente != at.Cliente) return false;
  Ficha outra;
  try {
    from_json(*ficha, outra);
  } catch (const std::exception&) {
    return false;
  }
  return chaveDoComputador(outra) == chaveDoComputador(f);
}

}  // namespace

Resultado<NomeLaudo> reservarNomeDoLaudo(const std::string& pasta, const Atendimento& at, const Ficha& f) {
  const std::string hora = at.Inicio.aaaammddHHhMM();
  const fs::path dir = caminho(pasta);
  constexpr int maximo = 1000;
  for (int n = 1, voltas = 0; n <= maximo && voltas < 4 * maximo; ++voltas) {
    std::string nome = n == 1 ? hora : hora + " (" + std::to_string(n) + ")";
    fs::path html = dir / caminho("Laudo " + nome + ".html");
    fs::path dados = dir / caminho("dados " + nome + ".json");
    if (arquivoComum(html) || arquivoComum(dados)) {
      if (mesmoAtendimento(dados, at, f)) return NomeLaudo{nome, false};
      ++n;
      continue;
    }
    // Free: taken at once with an empty page, so that a run saving at the
    // same moment sees it as taken.
    if (criarSeAusente(html)) return NomeLaudo{nome, true};
    std::error_code ec;
    auto st = fs::symlink_status(html, ec);
    // Nothing appeared there: the folder itself cannot be written, and the
    // page's own write says why.
    if (!fs::exists(st)) return NomeLaudo{nome, false};
    // A folder or the like in the way is passed over; a page another run
    // took just now is looked at again.
    if (!fs::is_regular_file(st)) ++n;
  }
  return falha(formatar("não achei um nome livre para o laudo em %s", pasta));
}
