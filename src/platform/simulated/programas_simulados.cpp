// The Windows tools of the simulated computer: canned outputs picked by the
// program's name and texts of its arguments.
#include <algorithm>

#include "base/formato.h"
#include "platform/simulated/modelo.h"

namespace {

// ERROR_FILE_NOT_FOUND, what starting a missing program gives on Windows.
constexpr long arquivoNaoEncontrado = 2;

bool aceita(const simulado::EntradaPrograma& e, const std::string& nome, const std::vector<std::string>& args) {
  if (e.programa != nome) return false;
  for (const auto& t : e.contem) {
    bool achou = false;
    for (const auto& a : args)
      if (a.find(t) != std::string::npos) {
        achou = true;
        break;
      }
    if (!achou) return false;
  }
  return true;
}

}  // namespace

SaidaPrograma ComputadorSimulado::rodar(std::chrono::milliseconds limite, const std::string& programa,
                                        const std::vector<std::string>& argumentos) {
  {
    std::lock_guard t(d_->mu);
    d_->pedidos.push_back({programa, argumentos, limite, true});
  }
  SaidaPrograma r;
  const std::string nome = simulado::nomeDoPrograma(programa);
  const simulado::EntradaPrograma* e = nullptr;
  for (const auto& x : d_->programas)
    if (aceita(x, nome, argumentos)) {
      e = &x;
      break;
    }
  if (!e) {
    r.erro = Erro(formatar(erroIniciarPrograma, programa, Erro("o programa não existe neste computador")),
                  arquivoNaoEncontrado);
    return r;
  }
  r.saida = e->saida;
  if (e->demora) {
    // A hang: the runner would wait out the limit and kill it. Nothing in the
    // program depends on the wall-clock wait, so it is not spent here.
    // Whole seconds as the Windows runner prints them: rounded, at least 1.
    long long segundos = limite.count() <= 0 ? 0 : std::max<long long>(1, (limite.count() + 500) / 1000);
    r.erro = Erro(formatar(erroTempoPrograma, programa, segundos));
    return r;
  }
  r.codigo = e->codigo;
  if (e->codigo != 0) r.erro = Erro(formatar(erroCodigoPrograma, programa, e->codigo), e->codigo);
  return r;
}

Falha ComputadorSimulado::iniciar(const std::string& programa, const std::vector<std::string>& argumentos) {
  std::lock_guard t(d_->mu);
  d_->pedidos.push_back({programa, argumentos, std::chrono::milliseconds(0), false});
  return {};
}
