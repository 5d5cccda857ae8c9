#include "checks/carga.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#if __has_include(<openssl/evp.h>)
#include <openssl/evp.h>
#define ZR_COM_OPENSSL 1
#endif

namespace {

// Every cycle of every worker gives the reference result, bit for bit: the
// stress test counts any difference as a computing error.
TEST(CargaCPU, TodoCicloDaOResultadoDeReferencia) {
  const ResultadoCiclo ref = cicloDeReferencia();
  EXPECT_TRUE(std::isfinite(ref.S));
  EXPECT_NE(ref.D, DigestoSHA256{});
  std::vector<std::thread> ts;
  std::vector<int> diferentes(4, 0);
  for (int t = 0; t < 4; ++t)
    ts.emplace_back([&, t] {
      CargaCPU c;
      for (int i = 0; i < 5; ++i)
        if (!mesmoResultado(c.ciclo(), ref)) ++diferentes[static_cast<std::size_t>(t)];
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(diferentes, std::vector<int>(4, 0));
}

TEST(CargaCPU, MesmoResultadoComparaOsBits) {
  ResultadoCiclo a = cicloDeReferencia(), b = a;
  EXPECT_TRUE(mesmoResultado(a, b));
  b.D[31] ^= 1;
  EXPECT_FALSE(mesmoResultado(a, b));
  b = a;
  b.S = std::nextafter(a.S, 1e300);
  EXPECT_FALSE(mesmoResultado(a, b));
  a.S = 0.0;
  b.S = -0.0;
  b.D = a.D;
  EXPECT_FALSE(mesmoResultado(a, b));
}

// The cycle's digest and product rebuilt from their definition, the digest
// with the system's SHA-256 where the host has one.
TEST(CargaCPU, CicloConfereComADefinicao) {
  std::vector<uint8_t> buf(bytesCarga);
  for (std::size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<uint8_t>((31 * i + (i >> 8)) % 256);
  DigestoSHA256 d{};
  for (int n = 0; n < hashesPorCiclo; ++n) {
    std::memcpy(buf.data(), d.data(), d.size());
#ifdef ZR_COM_OPENSSL
    unsigned int tam = 0;
    ASSERT_EQ(EVP_Digest(buf.data(), buf.size(), d.data(), &tam, EVP_sha256(), nullptr), 1);
#else
    d = sha256(buf.data(), buf.size());
#endif
  }
  EXPECT_EQ(d, cicloDeReferencia().D);

  double soma = 0;
  for (int i = 0; i < ladoMatriz; ++i)
    for (int j = 0; j < ladoMatriz; ++j) {
      double s = 0;
      for (int k = 0; k < ladoMatriz; ++k)
        s += 1.5 * std::sin(static_cast<double>(i * ladoMatriz + k)) *
             (std::cos(0.7 * static_cast<double>(k * ladoMatriz + j)) + 0.25);
      soma += s;
    }
  EXPECT_DOUBLE_EQ(soma, cicloDeReferencia().S);
}

TEST(SHA256Portatil, IgualAoDoSistemaEmEntradasAleatorias) {
#ifdef ZR_COM_OPENSSL
  std::mt19937_64 g(20261218);
  for (int caso = 0; caso < 400; ++caso) {
    std::size_t n = caso < 300 ? static_cast<std::size_t>(caso) : static_cast<std::size_t>(g() % 200000);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(g());
    DigestoSHA256 oraculo{};
    unsigned int tam = 0;
    ASSERT_EQ(EVP_Digest(v.data(), v.size(), oraculo.data(), &tam, EVP_sha256(), nullptr), 1);
    ASSERT_EQ(sha256(v.data(), v.size()), oraculo) << n << " bytes";
  }
#else
  GTEST_SKIP() << "sem OpenSSL neste alvo";
#endif
}

}  // namespace
