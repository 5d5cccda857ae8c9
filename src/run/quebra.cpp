#include "run/quebra.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>

#include "base/arquivos.h"
#include "base/excecao.h"
#include "dialogo/dialogo.h"
#include "run/pastas.h"
#include "run/saida.h"

namespace {

std::shared_ptr<Falhas> falhasArmadas;
std::atomic<bool> tratando{false};
std::recursive_mutex muQuebra;

std::string descricaoDaExcecao(std::exception_ptr e) {
  if (!e) return "std::terminate sem exceção";
  return textoDaExcecao(e);
}

// Called with the stack still at the throw point: with no handler found the
// exception is not unwound before terminate, so the trace shows where it began.
[[noreturn]] void aoTerminar() {
  std::string pilha = falhasArmadas ? falhasArmadas->pilha() : std::string();
  tratarQuebra(descricaoDaExcecao(std::current_exception()), pilha);
}

}  // namespace

std::string textoDaQuebra(const std::string& descricao, const std::string& pilha) {
  return descricao + "\n\n" + pilha;
}

void armarTratadorDeQuebra(std::shared_ptr<Falhas> falhas) {
  falhasArmadas = falhas;
  std::set_terminate(aoTerminar);
  if (falhas) falhas->armar([](const std::string& d, const std::string& p) { tratarQuebra(d, p); });
}

void tratarQuebra(const std::string& descricao, const std::string& pilha) {
  // A second failure while handling the first (or on another thread) must
  // not start a second report: that thread just waits for the end.
  if (tratando.exchange(true)) {
    std::lock_guard t(muQuebra);
    std::_Exit(1);
  }
  std::lock_guard t(muQuebra);
  try {
    limpezasDeSaida();
    limparTemperaturaAgora();
    apagarMarcaAgora();
    const std::string texto = textoDaQuebra(descricao, pilha);
    const std::string nome = "erro-diagnostico.txt";
    std::string linhaFinal, mensagemFinal;
    if (gravarAtomico(caminho(pastaDoPrograma()) / nome, texto)) {
      linhaFinal = "Os detalhes foram salvos em erro-diagnostico.txt, ao lado do programa.";
      mensagemFinal = formatar(
          "Aconteceu um erro inesperado (%v). Os detalhes foram salvos em erro-diagnostico.txt, ao lado do programa.",
          descricao);
    } else {
      // A write-protected stick: the same Documents folder that takes the
      // shop record, and the technician is told where.
      fs::path reserva = caminho(pastaDocumentos()) / caminho("Zelk Raraduzida");
      std::error_code ec;
      fs::create_directories(reserva, ec);
      auto g = gravarAtomico(reserva / nome, texto);
      if (g) {
        std::string onde = textoDoCaminho(reserva / nome);
        linhaFinal = formatar("Os detalhes foram salvos em %v (a pasta do programa não aceitou gravação).", onde);
        mensagemFinal = formatar("Aconteceu um erro inesperado (%v). Os detalhes foram salvos em %v.", descricao, onde);
      } else {
        linhaFinal = formatar("Não consegui salvar os detalhes do erro (%v).", g.error());
        mensagemFinal =
            formatar("Aconteceu um erro inesperado (%v). Não consegui salvar os detalhes do erro.", descricao);
      }
    }
    linha("");
    linhaCor(corVermelho, "Aconteceu um erro inesperado: %v", descricao);
    linhaCorTexto(corVermelho, linhaFinal);
    esperarEnter(mensagemFinal);
  } catch (...) {
    // Nothing more can be reported; the exit status still says it failed.
  }
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(1);
}
