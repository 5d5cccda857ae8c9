#include "report/avaliacao.h"

#include <algorithm>

#include "report/auxiliares.h"
#include "base/texto.h"
#include "report/classificacao.h"
#include "report/secoes.h"
#include "report/upgrades.h"
#include "dialogo/dialogo.h"

std::string contagem(int64_t n, std::string_view singular, std::string_view plural) {
  if (n == 1) return "1 " + std::string(singular);
  return num(static_cast<double>(n), 0) + " " + std::string(plural);
}

void Apuracao::discoCom(const std::string& status) {
  if (status == "ruim")
    PiorDisco = "ruim";
  else if (status == "atencao" && PiorDisco == "ok")
    PiorDisco = "atencao";
}

namespace {

double notaMemoria(double gb) {
  if (gb >= 31) return 10;
  if (gb >= 15) return 8.5;
  if (gb >= 11) return 7.5;
  if (gb >= 7.5) return 6.5;
  if (gb >= 5.5) return 4.5;
  if (gb >= 3.5) return 3;
  return 1;
}

std::string resumo(const std::deque<std::string>& problemas) {
  if (problemas.empty()) return "Computador em bom estado, sem defeitos encontrados.";
  if (problemas.size() == 1) return primeiraMaiuscula(problemas[0]) + ".";
  return primeiraMaiuscula(problemas[0]) + ", e " + problemas[1] + ".";
}

}  // namespace

Avaliacao avaliar(const Ficha& f) {
  Avaliacao r;
  const ClassificacaoCPU cpu = avaliarCPU(f.CPU.Nome, f.CPU.Threads);
  r.NotaCPU = cpu.Nota;
  r.NotaRAM = notaMemoria(f.Memoria.TotalGB);
  r.NotaDisco = notaDisco(f.DiscoWindows());

  Apuracao a;
  secaoProcessador(f, cpu, a, r.Partes);
  secaoMemoria(f, a, r.Partes);
  secoesDiscos(f, a, r.Partes);
  secaoVideo(f, r.Partes);
  secoesPecas(f, a, r.Partes);
  secaoBateria(f, a, r.Partes);
  secaoWindows(f, a, r.Partes);
  secaoEstabilidade(f, a, r.Partes);
  secaoTemperatura(f, a, r.Partes);
  secaoPlaca(f, a, r.Partes);
  secaoVentoinhas(f, a, r.Partes);
  secaoAntivirus(f, a, r.Partes);
  secaoEstresseAnterior(f, a, r.Partes);
  secaoEstresse(f, a, r.Partes);
  secaoDrivers(f, a, r.Partes);
  secaoInicializacao(f, a, r.Partes);
  secaoInternet(f, r.Partes);

  if (a.PiorDisco == "ruim")
    a.descontar(5);
  else if (a.PiorDisco == "atencao")
    a.descontar(2);
  r.NotaSaude = limitar(a.Saude, 0, 10);

  double total = 0.35 * r.NotaCPU + 0.20 * r.NotaRAM + 0.25 * r.NotaDisco + 0.20 * r.NotaSaude;
  // A failing disk or memory loses data; a computer that fails or froze under
  // load is unreliable. Either keeps the score low whatever else is good.
  if (a.PiorDisco == "ruim" || (f.Testes.Memoria && f.Testes.Memoria->Erros > 0)) total = std::min(total, 4.5);
  if ((f.Estresse && f.Estresse->Resultado == "reprovado") || !f.EstresseAnterior.empty())
    total = std::min(total, 5.0);
  r.Nota = arredondar(limitar(total, 0, 10) * 10) / 10;

  if (r.Nota >= 8.5) {
    r.Classe = "Ótimo";
    r.Cor = "verde";
  } else if (r.Nota >= 7) {
    r.Classe = "Bom";
    r.Cor = "verde";
  } else if (r.Nota >= 5) {
    r.Classe = "Regular";
    r.Cor = "amarelo";
  } else {
    r.Classe = "Fraco";
    r.Cor = "vermelho";
  }
  r.Resumo = resumo(a.Problemas);
  r.Upgrades = sugerirUpgrades(f, cpu, a.PiorDisco);
  return r;
}
