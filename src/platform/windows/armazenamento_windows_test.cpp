#include "platform/windows/armazenamento_windows.h"

#include <gtest/gtest.h>

#include "platform/windows/comum_windows.h"

#include <winioctl.h>

#include <cstring>
#include <vector>

#include "base/texto.h"

namespace az = armazenamento;

namespace {

template <class T>
std::vector<uint8_t> bytesDe(const T& v) {
  std::vector<uint8_t> b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}

// The queries the readings send are the system's own structures, filled
// the ordinary way.
TEST(ArmazenamentoWindows, ConsultasIguaisAsEstruturasDoSistema) {
  for (STORAGE_PROPERTY_ID id : {StorageDeviceProperty, StorageDeviceSeekPenaltyProperty}) {
    STORAGE_PROPERTY_QUERY q;
    std::memset(&q, 0, sizeof q);
    q.PropertyId = id;
    q.QueryType = PropertyStandardQuery;
    EXPECT_EQ(az::consultaPadraoDe(static_cast<uint32_t>(id)), bytesDe(q)) << id;
  }

  // The protocol data starts at AdditionalParameters; the page follows it.
  std::vector<uint8_t> esperado(
      FIELD_OFFSET(STORAGE_PROPERTY_QUERY, AdditionalParameters) + sizeof(STORAGE_PROTOCOL_SPECIFIC_DATA) + 512, 0);
  auto* q = reinterpret_cast<STORAGE_PROPERTY_QUERY*>(esperado.data());
  q->PropertyId = StorageDeviceProtocolSpecificProperty;
  q->QueryType = PropertyStandardQuery;
  auto* dados = reinterpret_cast<STORAGE_PROTOCOL_SPECIFIC_DATA*>(q->AdditionalParameters);
  dados->ProtocolType = ProtocolTypeNvme;
  dados->DataType = NVMeDataTypeLogPage;
  dados->ProtocolDataRequestValue = 2;  // SMART / health information
  dados->ProtocolDataRequestSubValue = 0;
  dados->ProtocolDataOffset = sizeof(STORAGE_PROTOCOL_SPECIFIC_DATA);
  dados->ProtocolDataLength = 512;
  EXPECT_EQ(az::consultaLogNVMe(2, 512), esperado);
}

// Whatever the system has (under Wine, its emulated drives), opening and
// asking never crash, and a refusal is an error in Portuguese.
TEST(ArmazenamentoWindows, DiscosDaMaquinaRespondemOuRecusam) {
  auto a = win::novoArmazenamento();
  for (int n = 0; n < 4; ++n) {
    auto d = a->abrirDisco(n);
    if (!d) {
      EXPECT_TRUE(texto::comeca(d.error().mensagem, "não consegui abrir o disco ")) << d.error().mensagem;
      continue;
    }
    ASSERT_TRUE(*d);
    for (uint32_t prop : {az::propriedadeDispositivo, az::propriedadePenalidadeBusca}) {
      auto r = (*d)->consultaPropriedade(az::consultaPadraoDe(prop), 1024);
      if (r) {
        EXPECT_LE(r->size(), 1024u);
      } else {
        EXPECT_TRUE(texto::comeca(r.error().mensagem, "o disco ")) << r.error().mensagem;
      }
    }
    auto q = az::consultaLogNVMe(az::logSaudeNVMe, az::tamanhoLogNVMe);
    auto r = (*d)->consultaPropriedade(q, q.size());
    if (r) EXPECT_LE(r->size(), q.size());
    (void)(*d)->tamanho();
  }
  auto nenhum = a->abrirDisco(250);
  ASSERT_FALSE(nenhum.has_value());
  EXPECT_TRUE(texto::comeca(nenhum.error().mensagem, "não consegui abrir o disco 250: ")) << nenhum.error().mensagem;
  EXPECT_NE(nenhum.error().codigoSistema, 0);
  EXPECT_FALSE(a->abrirDisco(-1).has_value());
}

TEST(ArmazenamentoWindows, PastaDoWindows) {
  std::string w = win::novoSistema()->pastaDoWindows();
  ASSERT_GT(w.size(), 3u) << w;
  EXPECT_EQ(w[1], ':') << w;
  DWORD a = GetFileAttributesW(win::largo(w).c_str());
  EXPECT_TRUE(a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) << w;
}

}  // namespace
