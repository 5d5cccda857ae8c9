#include "report/laudo_funcoes.h"

#include <cmath>

#include "report/auxiliares.h"
#include "base/texto.h"
#include "report/avaliacao.h"
#include "report/classificacao.h"
#include "dialogo/dialogo.h"

namespace laudo {

std::vector<std::string> celulas(std::string_view mapa) {
  std::vector<std::string> r;
  for (auto& c : texto::letras(mapa)) r.push_back(c == "-" ? "n" : std::move(c));
  return r;
}

std::string rotulo(std::string_view status) {
  if (status == "ok") return "OK";
  if (status == "atencao") return "Atenção";
  if (status == "ruim") return "Defeito";
  return "Info";
}

std::string prioridade(int64_t p) {
  if (p == 1) return "Urgente";
  if (p == 2) return "Recomendado";
  return "Opcional";
}

double pct(double a, double b) {
  if (!(b > 0)) return 0;
  double r = a * 100 / b;
  if (std::isnan(r)) return 0;
  return limitar(r, 0, 100);
}

double escala(double mbs) {
  // Written so that a NaN speed also lands at the start of the bar.
  if (!(mbs > 20)) return 0;
  double r = (std::log10(mbs) - std::log10(20.0)) / (std::log10(4000.0) - std::log10(20.0)) * 100;
  return arredondar(limitar(r, 0, 100) * 10) / 10;
}

std::string arquivos(int64_t bytes) {
  if (bytes > 999'999'999) return num(static_cast<double>(bytes) / 1e9, 1) + " GB";
  if (bytes > 999'999) return num(static_cast<double>(bytes) / 1e6, 0) + " MB";
  if (bytes <= 0) return "0";
  return num(static_cast<double>(bytes) / 1000, 0) + " KB";
}

std::string seloEstresse(std::string_view resultado) {
  if (resultado == "aprovado") return "ok";
  if (resultado == "reprovado") return "ruim";
  if (resultado == "atencao") return "atencao";
  return "info";
}

std::string ghz(double mhz) { return num(mhz / 1000, 1); }

double gb(double mb) { return mb / 1024; }

std::string rpm(int64_t valor) { return num(static_cast<double>(valor), 0); }

std::string tamanho(double gb) { return tamanhoGB(gb); }

bool marcado(int64_t prioridade) { return prioridade < 3; }

}  // namespace laudo
