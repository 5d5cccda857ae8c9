/*
 * Walks the user through a keyboard check and a screen check, prints a result line for each and
 * keeps both in the record. testarPecas drives it: it asks which checks to run, calls the test for
 * each, and passes the result to the matching print function. Each test has two routes: an open
 * window returns raw JSON, which is parsed and then cleaned into a result, while without a window
 * plain questions build the result directly. Along the whole path an empty optional means the
 * check was skipped, which is different from a result with no defects.
 */
#include "checks/pecas.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "base/json.h"
#include "base/texto.h"
#include "dialogo/dialogo.h"

namespace {

constexpr std::size_t maxRotulo = 60, maxEntradas = 120, maxObs = 300, maxConsole = 200;

// "1 tecla", else the number and "teclas".
std::string teclas(std::size_t n) {
  return n == 1 ? std::string("1 tecla") : num(static_cast<double>(n), 0) + " teclas";
}

// Text that does not parse and JSON that is not an object (a list, a number) both give nullopt, so
// the readers below only look up fields by name in a real object.
std::optional<nlohmann::ordered_json> objeto(std::string_view bruto) {
  auto j = jsonLer(bruto);
  if (!j || !j->is_object()) return std::nullopt;
  return std::move(*j);
}

}  // namespace

// The pieces are rejoined with single spaces before the cut, so the limit applies to the tidied
// text.
std::string cortarTexto(std::string_view s, std::size_t maximo) {
  return texto::primeiros(texto::juntar(texto::campos(s), " "), maximo);
}

// The cap counts entries kept, not entries read: 125 entries of which 10 come out empty give 115.
// Order and duplicates stay as they came.
std::vector<std::string> limparLista(const std::vector<std::string>& lista) {
  std::vector<std::string> r;
  for (const auto& e : lista) {
    if (r.size() >= maxEntradas) break;
    std::string t = cortarTexto(e, maxRotulo);
    if (!t.empty()) r.push_back(std::move(t));
  }
  return r;
}

// An unreadable reply is not reported as an error: the caller gets a default-constructed answer.
RespostaTeclado lerRespostaTeclado(std::string_view bruto) {
  RespostaTeclado r;
  if (auto j = objeto(bruto)) {
    jsonCampo(*j, "pulou", r.pulou);
    jsonCampo(*j, "funcionaram", r.funcionaram);
    jsonCampo(*j, "defeito", r.defeito);
    jsonCampo(*j, "presas", r.presas);
    jsonCampo(*j, "obs", r.obs);
  }
  return r;
}

RespostaTela lerRespostaTela(std::string_view bruto) {
  RespostaTela r;
  if (auto j = objeto(bruto)) {
    jsonCampo(*j, "pulou", r.pulou);
    jsonCampo(*j, "defeitos", r.defeitos);
    jsonCampo(*j, "obs", r.obs);
  }
  return r;
}

// A skip wins over anything else in the reply. Funcionaram is copied unchecked; escreverTeclado
// copes with zero or less.
std::optional<TesteTeclado> tecladoDaResposta(const RespostaTeclado& r) {
  if (r.pulou) return std::nullopt;
  TesteTeclado t;
  t.Funcionaram = r.funcionaram;
  t.Defeito = limparLista(r.defeito);
  t.Presas = limparLista(r.presas);
  t.Obs = cortarTexto(r.obs, maxObs);
  return t;
}

std::optional<TesteTela> telaDaResposta(const RespostaTela& r) {
  if (r.pulou) return std::nullopt;
  TesteTela t;
  t.Defeitos = limparLista(r.defeitos);
  t.Obs = cortarTexto(r.obs, maxObs);
  return t;
}

std::optional<TesteTeclado> testarTeclado() {
  if (auto j = janelaAberta()) {
    PerguntaUI p;
    p.tipo = "teclado";
    p.titulo = "Teste do teclado";
    p.texto =
        "Aperte cada tecla uma vez: ela fica verde quando funciona. A tecla Fn e as de brilho e volume não "
        "chegam ao Windows e ficam de fora.";
    return tecladoDaResposta(lerRespostaTeclado(j->perguntarBruto(std::move(p))));
  }
  TesteTeclado t;
  if (simNao("Teste do teclado: todas as teclas funcionam?", true)) return t;
  // The whole typed answer becomes one entry and does not pass through limparLista, so even an
  // empty answer leaves Defeito non-empty and the keyboard still counts as faulty.
  t.Defeito.push_back(cortarTexto(perguntar("Quais teclas não funcionam?"), maxConsole));
  return t;
}

std::optional<TesteTela> testarTela() {
  if (auto j = janelaAberta()) {
    PerguntaUI p;
    p.tipo = "tela";
    p.titulo = "Teste da tela";
    p.texto =
        "A tela vai mostrar uma cor de cada vez em tela cheia. Procure ponto que não muda de cor (pixel morto), "
        "mancha, linha ou parte mais clara nas bordas.";
    return telaDaResposta(lerRespostaTela(j->perguntarBruto(std::move(p))));
  }
  TesteTela t;
  if (simNao("Teste da tela: a tela está sem pixel morto, mancha ou linha?", true)) return t;
  t.Defeitos.push_back(cortarTexto(perguntar("Qual defeito?"), maxConsole));
  return t;
}

void escreverTeclado(const std::optional<TesteTeclado>& t) {
  if (!t) {
    linhaCor(corCinza, "  Teclado: pulado");
    return;
  }
  escrever("  Teclado ");
  const std::string defeitos = texto::juntar(t->Defeito, ", "), presas = texto::juntar(t->Presas, ", ");
  // The case with both lists must come first: either single-list branch would also match and leave
  // the other list out. The count of working keys matters only when both lists are empty, and zero
  // or less is taken as no count, hence "todas".
  if (!t->Defeito.empty() && !t->Presas.empty())
    linhaCor(corVermelho, "%s sem funcionar (%s) e %s presa (%s)", teclas(t->Defeito.size()), defeitos,
             teclas(t->Presas.size()), presas);
  else if (!t->Defeito.empty())
    linhaCor(corVermelho, "%s sem funcionar: %s", teclas(t->Defeito.size()), defeitos);
  else if (!t->Presas.empty())
    linhaCor(corVermelho, "%s presa, repetindo sozinha: %s", teclas(t->Presas.size()), presas);
  else if (t->Funcionaram <= 0)
    linhaCor(corVerde, "todas as teclas funcionando ok");
  else if (t->Funcionaram == 1)
    linhaCor(corVerde, "1 tecla funcionando ok");
  else
    linhaCor(corVerde, "%d teclas funcionando ok", t->Funcionaram);
}

void escreverTela(const std::optional<TesteTela>& t) {
  if (!t) {
    linhaCor(corCinza, "  Tela: pulada");
    return;
  }
  escrever("  Tela ");
  if (t->comDefeito())
    linhaCor(corVermelho, "com defeito: %s", texto::juntar(t->Defeitos, ", "));
  else
    linhaCor(corVerde, "sem defeito nas cores ok");
}

void testarPecas(Ficha& f) {
  if (modoAuto()) return;
  std::string escolha = escolher(
      "Teste das peças",
      "O teclado: você aperta cada tecla e ela acende na tela. A tela: cores em tela cheia pra achar pixel morto, "
      "mancha ou linha.",
      {{"tudo", "Testar teclado e tela", "uns 2 minutos"},
       {"teclado", "Só o teclado", ""},
       {"tela", "Só a tela", ""},
       {"pular", "Pular", ""}},
      "pular");
  // An empty choice is handled as a skip, and f.Pecas is left as it was.
  if (escolha.empty() || escolha == "pular") return;

  auto pecas = std::make_shared<TestePecas>();
  // The record and the local pointer share one object, so results filled in below show up in the
  // record without another assignment.
  f.Pecas = pecas;
  linha("");
  linhaCor(corCiano, "TESTE DAS PEÇAS");
  if (escolha == "tudo" || escolha == "teclado") {
    pecas->Teclado = testarTeclado();
    escreverTeclado(pecas->Teclado);
  }
  if (escolha == "tudo" || escolha == "tela") {
    pecas->Tela = testarTela();
    escreverTela(pecas->Tela);
  }
  // With nothing tested the record drops the object. Choosing only the keyboard and then skipping
  // it ends here too, since Tela was never filled.
  if (!pecas->Teclado && !pecas->Tela) f.Pecas.reset();
}
