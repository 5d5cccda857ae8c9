#include "checks/carga.h"

#include <cmath>
#include <cstring>

bool mesmoResultado(const ResultadoCiclo& a, const ResultadoCiclo& b) {
  return std::memcmp(&a.S, &b.S, sizeof a.S) == 0 && a.D == b.D;
}

CargaCPU::CargaCPU()
    : buffer_(bytesCarga), a_(ladoMatriz * ladoMatriz), b_(ladoMatriz * ladoMatriz), c_(ladoMatriz * ladoMatriz) {
  for (std::size_t i = 0; i < bytesCarga; ++i) buffer_[i] = static_cast<uint8_t>((31 * i + (i >> 8)) % 256);
  for (std::size_t i = 0; i < a_.size(); ++i) {
    a_[i] = 1.5 * std::sin(static_cast<double>(i));
    b_[i] = std::cos(0.7 * static_cast<double>(i)) + 0.25;
  }
}

ResultadoCiclo CargaCPU::ciclo() {
  ResultadoCiclo r;
  CalculoSHA256 h;
  for (int n = 0; n < hashesPorCiclo; ++n) {
    std::memcpy(buffer_.data(), r.D.data(), r.D.size());
    h.acrescentar(buffer_.data(), buffer_.size());
    r.D = h.finalizar();
  }
  constexpr int L = ladoMatriz;
  const double* a = a_.data();
  const double* b = b_.data();
  double* c = c_.data();
  for (int i = 0; i < L; ++i)
    for (int j = 0; j < L; ++j) {
      double s = 0;
      for (int k = 0; k < L; ++k) s += a[i * L + k] * b[k * L + j];
      c[i * L + j] = s;
    }
  double soma = 0;
  for (int i = 0; i < L * L; ++i) soma += c[i];
  r.S = soma;
  return r;
}

const ResultadoCiclo& cicloDeReferencia() {
  static const ResultadoCiclo r = [] {
    CargaCPU c;
    return c.ciclo();
  }();
  return r;
}
