// Test support for the disk and health readings: simulated computers written
// in the test or taken from testdata/, and the byte fixtures of testdata/smart.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/arquivos.h"
#include "platform/plataforma.h"
#include "platform/simulated/armazenamento_simulado.h"
#include "platform/simulated/computador.h"

namespace discos_teste {

// The test runner gives the source folder; by hand, the folder this file
// was compiled from.
inline fs::path testdata() {
  if (const char* f = std::getenv("ZR_FONTE")) return caminho(f) / "testdata";
  return caminho(__FILE__).parent_path() / ".." / ".." / "testdata";
}

// A fixture of testdata/smart: hex digits, blanks ignored, "#" to the end
// of the line a comment.
inline std::vector<uint8_t> bytesDe(const std::string& nome) {
  auto texto = lerArquivo(testdata() / "smart" / nome);
  EXPECT_TRUE(texto) << "não li testdata/smart/" << nome;
  std::vector<uint8_t> r;
  if (!texto) return r;
  int alto = -1;
  bool comentario = false;
  for (char c : *texto) {
    if (c == '\n') comentario = false;
    if (comentario || c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '#') {
      comentario = true;
      continue;
    }
    int v = (c >= '0' && c <= '9')   ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                     : -1;
    EXPECT_NE(v, -1) << nome << ": caractere inválido '" << c << "'";
    if (v < 0) continue;
    if (alto < 0) {
      alto = v;
    } else {
      r.push_back(static_cast<uint8_t>(alto * 16 + v));
      alto = -1;
    }
  }
  EXPECT_EQ(alto, -1) << nome << ": número ímpar de dígitos";
  return r;
}

// The facilities the disk readings use, all answered by one simulated computer.
struct Maquina {
  std::shared_ptr<ComputadorSimulado> computador;
  Plataforma plataforma;
};

inline Maquina maquinaDe(Resultado<std::shared_ptr<ComputadorSimulado>> c) {
  Maquina m;
  EXPECT_TRUE(c.has_value()) << (c ? "" : c.error().mensagem);
  if (!c) return m;
  m.computador = *c;
  m.plataforma.wmi = *c;
  m.plataforma.sistema = *c;
  m.plataforma.programas = *c;
  m.plataforma.armazenamento = armazenamentoSimulado(*c);
  return m;
}

inline Maquina maquina(const nlohmann::json& dados) {
  return maquinaDe(ComputadorSimulado::carregar(dados.dump(), {}));
}

inline Maquina amostra(const std::string& arquivo) {
  return maquinaDe(ComputadorSimulado::carregarArquivo(textoDoCaminho(testdata() / "computadores" / arquivo), {}));
}

inline std::string hex(const std::vector<uint8_t>& b) {
  static const char* d = "0123456789abcdef";
  std::string r;
  for (uint8_t x : b) {
    r += d[x >> 4];
    r += d[x & 15];
  }
  return r;
}

}  // namespace discos_teste
