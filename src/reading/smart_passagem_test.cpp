// The pass-through reading: the bytes of each command, the readers of each
// reply (short, garbled, empty and refused ones), and the reading of
// simulated disks behind USB bridges and of internal SATA disks.
#include "reading/smart_passagem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "reading/discos.h"
#include "reading/teste/discos.h"
#include "record/ficha_json.h"
#include "reading/smart.h"

using namespace passagem;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using nlohmann::json;

namespace {

// Gives two lowercase digits per byte, high half first, so 0xA5 becomes "a5". The tests use it to
// put binary replies into the JSON that describes a simulated machine.
std::string emHex(const Bytes& b) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (uint8_t x : b) {
    s += d[x >> 4];
    s += d[x & 15];
  }
  return s;
}

// ATA strings keep the two characters of each 16-bit word swapped, so "WDC " is stored as 'D',
// 'W', ' ', 'C'. `palavra` and `palavras` count words, not bytes: word 27 starts at byte 54. Text
// shorter than the field is padded with spaces and longer text is cut. `b` must already reach the
// end of the field, since nothing here grows it.
void textoATA(Bytes& b, std::size_t palavra, std::size_t palavras, const std::string& t) {
  std::string s = t;
  s.resize(2 * palavras, ' ');
  for (std::size_t i = 0; i < palavras; ++i) {
    b[2 * (palavra + i)] = static_cast<uint8_t>(s[2 * i + 1]);
    b[2 * (palavra + i) + 1] = static_cast<uint8_t>(s[2 * i]);
  }
}

// The defaults describe a signed disk with SMART supported and switched on. A `rotacao` of 0 means
// the disk does not give its rate, which the reader must keep apart from "not an SSD".
struct OpcoesIdentificacao {
  bool smart = true, ligado = true, assinar = true;
  uint16_t rotacao = 0;
};

// IDENTIFY DEVICE of an ATA disk, with the checksum of word 255 when signed.
Bytes identificacao(const std::string& modelo, const std::string& serie, OpcoesIdentificacao o = {}) {
  Bytes b(512, 0);
  // Word 0 is little-endian, so its bit 15, the one that marks a device as not ATA, lies in b[1]
  // and stays clear here. The `naoATA` case sets exactly that byte.
  b[0] = 0x40;
  textoATA(b, 10, 10, serie);
  textoATA(b, 27, 20, modelo);
  // Bytes 164 and 170 are the low halves of words 82 (SMART supported) and 85 (SMART enabled).
  // Only bit 0 differs between the two values of each, so a reader that looked at another bit
  // would give the same answer for both options.
  b[164] = o.smart ? 0x6B : 0x6A;
  b[165] = 0x74;
  b[170] = o.ligado ? 0x69 : 0x68;
  b[171] = 0x34;
  // Word 217, low byte first: 5400 is 0x1518, so b[434] gets 0x18 and b[435] gets 0x15.
  b[434] = static_cast<uint8_t>(o.rotacao);
  b[435] = static_cast<uint8_t>(o.rotacao >> 8);
  // The signature has to be written before the sum is taken, because it is one of the 511 bytes
  // summed. The last byte is the negative of that sum modulo 256: a sum of 0xF0 gives 0x10, and
  // all 512 bytes then add up to 0. A test that changes a byte afterwards breaks the checksum on
  // purpose.
  if (o.assinar) {
    b[510] = 0xA5;
    uint8_t soma = 0;
    for (std::size_t i = 0; i < 511; ++i) soma = static_cast<uint8_t>(soma + b[i]);
    b[511] = static_cast<uint8_t>(-soma);
  }
  return b;
}

// One line of the SMART table: the attribute number, its normalized value and its raw counter, of
// which only the low 48 bits are stored.
struct Atributo {
  uint8_t id, atual;
  uint64_t cru;
};

// Entries are 12 bytes long and start at byte 2, so the second one begins at byte 14. The
// normalized value fills both the current and the worst field, and the raw value goes low byte
// first from offset 5 of the entry: 21344 is 0x5360, stored as 0x60, 0x53 and four zeros. Slots
// after the last attribute keep the number 0.
Bytes tabelaSMART(std::initializer_list<Atributo> lista) {
  Bytes t(512, 0);
  t[0] = 0x10;
  std::size_t i = 0;
  for (const auto& a : lista) {
    const std::size_t e = 2 + 12 * i++;
    t[e] = a.id;
    t[e + 3] = a.atual;
    t[e + 4] = a.atual;
    for (std::size_t k = 0; k < 6; ++k) t[e + 5 + k] = static_cast<uint8_t>(a.cru >> (8 * k));
  }
  return t;
}

// An NVMe health page with only the fields the tests look at. The temperature is in kelvin at
// bytes 1 and 2, low byte first: 318 is 0x013E, stored as 0x3E, 0x01, and must be read back as 45
// °C. The power-on hours take 16 bytes from byte 128; the low 8 are written and the rest stay 0.
Bytes paginaNVMe(uint16_t kelvin, uint8_t usado, uint64_t horas) {
  Bytes p(512, 0);
  p[1] = static_cast<uint8_t>(kelvin);
  p[2] = static_cast<uint8_t>(kelvin >> 8);
  p[3] = 100;
  p[5] = usado;
  for (std::size_t k = 0; k < 8; ++k) p[128 + k] = static_cast<uint8_t>(horas >> (8 * k));
  return p;
}

// Compares whole commands, so a register that lands in the wrong place fails even when its value
// is right. The two forms differ in layout: the feature (0xD0) is at byte 4 of the 16-byte form
// and byte 3 of the 12-byte one, and the command (0xEC or 0xB0) at byte 14 or byte 9. SMART also
// needs 0x4F and 0xC2 in the LBA registers, without which a disk refuses it.
TEST(PassagemComandos, BytesDeCadaComando) {
  struct Caso {
    const char* nome;
    Bytes obtido, esperado;
  };
  const Caso casos[] = {
      {"IDENTIFY em 16 bytes", cdbSAT(ComandoATA::identificar, FormaSAT::de16),
       {0x85, 0x08, 0x0E, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0xA0, 0xEC, 0}},
      {"SMART READ DATA em 16 bytes", cdbSAT(ComandoATA::lerSMART, FormaSAT::de16),
       {0x85, 0x08, 0x0E, 0, 0xD0, 0, 1, 0, 0, 0, 0x4F, 0, 0xC2, 0xA0, 0xB0, 0}},
      {"IDENTIFY em 12 bytes", cdbSAT(ComandoATA::identificar, FormaSAT::de12),
       {0xA1, 0x08, 0x0E, 0, 1, 0, 0, 0, 0xA0, 0xEC, 0, 0}},
      {"SMART READ DATA em 12 bytes", cdbSAT(ComandoATA::lerSMART, FormaSAT::de12),
       {0xA1, 0x08, 0x0E, 0xD0, 1, 0, 0x4F, 0xC2, 0xA0, 0xB0, 0, 0}},
  };
  for (const auto& c : casos) EXPECT_EQ(c.obtido, c.esperado) << c.nome;

  // The task file holds the same registers in a row: feature, count, three LBA bytes, device,
  // command at index 6, and a last byte left 0.
  auto r = registrosATA(ComandoATA::lerSMART);
  EXPECT_EQ(Bytes(r.begin(), r.end()), (Bytes{0xD0, 1, 0, 0x4F, 0xC2, 0xA0, 0xB0, 0}));
  r = registrosATA(ComandoATA::identificar);
  EXPECT_EQ(Bytes(r.begin(), r.end()), (Bytes{0, 1, 0, 0, 0, 0xA0, 0xEC, 0}));
}

// Fixes the exact bytes of each bridge family's conversation. Realtek and ASMedia need a single
// data-in command, while JMicron needs three in a fixed order: send the command block, fetch the
// page, fetch the completion.
TEST(PassagemComandos, ConversasDasPontes) {
  auto realtek = conversaNVMe(FamiliaPonte::realtek, 5);
  ASSERT_EQ(realtek.pedidos.size(), 1u);
  EXPECT_EQ(realtek.pedidos[0].cdb, (Bytes{0xE4, 0x00, 0x02, 0x02, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(realtek.pedidos[0].tamanhoEntrada, 512u);
  EXPECT_FALSE(realtek.conclusao);

  auto asmedia = conversaNVMe(FamiliaPonte::asmedia, 5);
  ASSERT_EQ(asmedia.pedidos.size(), 1u);
  EXPECT_EQ(asmedia.pedidos[0].cdb, (Bytes{0xE6, 0x02, 0, 0x02, 0, 0, 0, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0}));

  // The limit here is 7 and not the 5 used above, so the check at the end of this block proves
  // that the argument reaches each of the three requests.
  auto jm = conversaNVMe(FamiliaPonte::jmicron, 7);
  ASSERT_EQ(jm.pedidos.size(), 3u);
  EXPECT_EQ(jm.pedidos[0].cdb, (Bytes{0xA1, 0x80, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(jm.pedidos[0].sentido, PedidoSCSI::Sentido::saida);
  const Bytes& bloco = jm.pedidos[0].saida;
  ASSERT_EQ(bloco.size(), 512u);
  EXPECT_EQ(std::string(bloco.begin(), bloco.begin() + 4), "NVME");
  EXPECT_EQ(bloco[8], 0x02);                                        // Get Log Page
  EXPECT_EQ(Bytes(bloco.begin() + 12, bloco.begin() + 16), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));   // all namespaces
  // The NVMe count of dwords is zero-based: 0x7F is 127, which asks for 128 dwords of 4 bytes, the
  // 512 bytes of the page.
  EXPECT_EQ(Bytes(bloco.begin() + 48, bloco.begin() + 52), (Bytes{0x02, 0, 0x7F, 0}));         // log 2, 128 dwords
  EXPECT_EQ(jm.pedidos[1].cdb, (Bytes{0xA1, 0x82, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(jm.pedidos[2].cdb, (Bytes{0xA1, 0x8F, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0}));
  // These are positions in `pedidos`, counted from 0: the second reply is the page and the third
  // the completion.
  EXPECT_EQ(jm.pagina, 1u);
  EXPECT_EQ(jm.conclusao, 2u);
  for (const auto& p : jm.pedidos) EXPECT_EQ(p.limiteSegundos, 7u);

  EXPECT_TRUE(conversaNVMe(FamiliaPonte::desconhecida, 5).pedidos.empty());
}

// Checks the guard from both sides. Whatever the builders produce must pass, or no disk could be
// read; then requests that differ from a permitted one, mostly by a single byte, must be refused,
// which shows that the guard looks at the whole command and not only at its opcode.
TEST(PassagemComandos, SoSaemOsComandosDeLeitura) {
  for (auto f : {FamiliaPonte::jmicron, FamiliaPonte::asmedia, FamiliaPonte::realtek})
    for (const auto& p : conversaNVMe(f, 5).pedidos) EXPECT_TRUE(pedidoPermitido(p));
  for (auto c : {ComandoATA::identificar, ComandoATA::lerSMART})
    for (auto forma : {FormaSAT::de16, FormaSAT::de12}) {
      PedidoSCSI p;
      p.cdb = cdbSAT(c, forma);
      p.tamanhoEntrada = 512;
      EXPECT_TRUE(pedidoPermitido(p));
    }

  // Gives a request with the usual direction and a 512-byte reply, so that a refusal can only come
  // from the CDB itself.
  auto comCDB = [](Bytes cdb, PedidoSCSI::Sentido s = PedidoSCSI::Sentido::entrada) {
    PedidoSCSI p;
    p.cdb = std::move(cdb);
    p.sentido = s;
    p.tamanhoEntrada = 512;
    return p;
  };
  Bytes escreverSetores = cdbSAT(ComandoATA::identificar, FormaSAT::de16);
  escreverSetores[14] = 0x30;   // WRITE SECTORS
  Bytes smartEscreverLog = cdbSAT(ComandoATA::lerSMART, FormaSAT::de16);
  smartEscreverLog[4] = 0xD6;   // SMART WRITE LOG
  Bytes paraODisco = cdbSAT(ComandoATA::identificar, FormaSAT::de12);
  // Going from 0x0E to 0x06 clears bit 3, the direction bit of the transfer; the command is still
  // IDENTIFY DEVICE.
  paraODisco[2] = 0x06;         // transfer to the device
  Bytes realtekOutroLog = conversaNVMe(FamiliaPonte::realtek, 5).pedidos[0].cdb;
  realtekOutroLog[3] = 0x09;    // Set Features
  // The CDB of this request and of the next one stays as built. Only the data-out block changes,
  // so the guard has to inspect that block as well as the CDB.
  PedidoSCSI jmOutro = conversaNVMe(FamiliaPonte::jmicron, 5).pedidos[0];
  jmOutro.saida[8] = 0x09;      // Set Features inside the command block
  PedidoSCSI jmLixo = conversaNVMe(FamiliaPonte::jmicron, 5).pedidos[0];
  jmLixo.saida[100] = 1;        // anything beyond the command
  // A permitted CDB and a data-in direction, yet with output bytes attached. Their being all zeros
  // does not excuse them.
  PedidoSCSI identificarComSaida = comCDB(cdbSAT(ComandoATA::identificar, FormaSAT::de16));
  identificarComSaida.saida = Bytes(512, 0);

  const std::pair<const char*, PedidoSCSI> recusados[] = {
      {"WRITE SECTORS", comCDB(escreverSetores)},
      {"SMART WRITE LOG", comCDB(smartEscreverLog)},
      {"transferência para o disco", comCDB(paraODisco)},
      {"WRITE(10)", comCDB({0x2A, 0, 0, 0, 0, 0, 0, 0, 1, 0})},
      {"Set Features pela Realtek", comCDB(realtekOutroLog)},
      {"Set Features pela JMicron", jmOutro},
      {"bloco da JMicron com sobra", jmLixo},
      {"leitura com dados de saída", identificarComSaida},
      {"CDB vazio", comCDB({})},
  };
  for (const auto& [nome, p] : recusados) EXPECT_FALSE(pedidoPermitido(p)) << nome;
}

TEST(PassagemRespostas, RespostaSCSI) {
  const Bytes dados(512, 7);
  // Fixed sense: ILLEGAL REQUEST, invalid command operation code.
  Bytes invalido(18, 0);
  // Fixed format: the sense key is the low half of byte 2 (5), byte 7 counts the bytes that follow
  // it (10, hence 18 in all), and byte 12 holds the additional sense code.
  invalido[0] = 0x70, invalido[2] = 0x05, invalido[7] = 10, invalido[12] = 0x20;
  // Descriptor sense: RECOVERED ERROR, "ATA pass-through information
  // available", with an ATA Status Return descriptor of `status`.
  auto comStatus = [](uint8_t status) {
    // Eight header bytes and one 14-byte descriptor. Byte 7 gives the length after the header, and
    // byte 9 the descriptor's length after its own first two bytes, 12. The ATA status is the
    // descriptor's last byte, s[21].
    Bytes s(8 + 14, 0);
    s[0] = 0x72, s[1] = 0x01, s[2] = 0x00, s[3] = 0x1D, s[7] = 14;
    s[8] = 0x09, s[9] = 12, s[8 + 13] = status;
    return s;
  };
  Bytes fixoComErro(18, 0);
  fixoComErro[0] = 0x70, fixoComErro[2] = 0x01, fixoComErro[7] = 10, fixoComErro[12] = 0x00, fixoComErro[13] = 0x1D;
  fixoComErro[4] = 0x51;   // ATA status with the error bit
  Bytes midia(18, 0);
  // Sense key 3, a medium error. It is paired below with SCSI status GOOD, so the sense data must
  // be read even when the status alone looks fine.
  midia[0] = 0x70, midia[2] = 0x03, midia[7] = 10;

  struct Caso {
    const char* nome;
    RespostaSCSI r;
    bool aceita;
  };
  // The ATA statuses all build on 0x50, a disk that is ready. 0x51 adds bit 0 (error), 0x70 adds
  // bit 5 (device fault) and 0xD0 adds bit 7 (busy). Two of them come with SCSI status GOOD, so a
  // reader that trusted the SCSI status would accept bad data. CHECK CONDITION (0x02) is accepted
  // only when the sense data explains it as a mere note.
  const Caso casos[] = {
      {"bom", {0x00, dados, {}}, true},
      {"bom, com sobra", {0x00, Bytes(600, 7), {}}, true},
      {"curto", {0x00, Bytes(511, 7), {}}, false},
      {"sem dados", {0x00, {}, {}}, false},
      {"comando recusado", {0x02, {}, invalido}, false},
      {"CHECK CONDITION sem sentido", {0x02, dados, {}}, false},
      {"registros ATA sem erro", {0x02, dados, comStatus(0x50)}, true},
      {"registros ATA com erro", {0x02, dados, comStatus(0x51)}, false},
      {"registros ATA com falha do disco", {0x00, dados, comStatus(0x70)}, false},
      {"disco ocupado", {0x00, dados, comStatus(0xD0)}, false},
      {"sentido fixo com erro ATA", {0x02, dados, fixoComErro}, false},
      {"bom com erro de mídia no sentido", {0x00, dados, midia}, false},
      {"BUSY do SCSI", {0x08, dados, {}}, false},
      {"sentido truncado", {0x02, dados, Bytes{0x72}}, false},
  };
  for (const auto& c : casos) {
    auto r = dadosDaRespostaSCSI(c.r, 512);
    EXPECT_EQ(r.has_value(), c.aceita) << c.nome;
    // Holds for the 600-byte reply too: what exceeds the requested size is cut off.
    if (r) EXPECT_EQ(r->size(), 512u) << c.nome;
  }
}

// On this path no sense data exists, so the verdict rests on the status register, index 6 of the
// registers returned, and on the length. The status bits are the same as in the SCSI cases: 0x51
// has the error bit and 0x70 the device fault bit.
TEST(PassagemRespostas, RespostaATA) {
  RespostaATA bom;
  bom.registros[6] = 0x50;
  bom.dados = Bytes(512, 1);
  EXPECT_TRUE(dadosDaRespostaATA(bom));
  RespostaATA erro = bom;
  erro.registros[6] = 0x51;
  EXPECT_FALSE(dadosDaRespostaATA(erro));
  RespostaATA falhaDisco = bom;
  falhaDisco.registros[6] = 0x70;
  EXPECT_FALSE(dadosDaRespostaATA(falhaDisco));
  RespostaATA curto = bom;
  curto.dados.resize(100);
  EXPECT_FALSE(dadosDaRespostaATA(curto));
}

TEST(PassagemRespostas, Identificacao) {
  auto id = lerIdentificacao(identificacao("WDC WD10EZRX-00A8LB0", "WD-WCC4J2KT7A51", {.rotacao = 5400}));
  ASSERT_TRUE(id) << id.error().mensagem;
  EXPECT_EQ(id->Modelo, "WDC WD10EZRX-00A8LB0");
  EXPECT_EQ(id->Serie, "WD-WCC4J2KT7A51");
  EXPECT_TRUE(id->SMARTSuportado);
  EXPECT_TRUE(id->SMARTLigado);
  // The optional must hold a value, and that value must be false: a rate of 5400 proves that the
  // disk rotates.
  EXPECT_EQ(id->SSD, false);

  // A nominal rate of 1 is the ATA code for a medium that does not rotate, not one turn per
  // minute.
  id = lerIdentificacao(identificacao("Samsung SSD 860 EVO", "S3Z", {.ligado = false, .rotacao = 1}));
  ASSERT_TRUE(id);
  EXPECT_EQ(id->SSD, true);
  EXPECT_FALSE(id->SMARTLigado);
  id = lerIdentificacao(identificacao("X", "Y", {.smart = false}));
  ASSERT_TRUE(id);
  EXPECT_FALSE(id->SMARTSuportado);
  // Tests the optional itself, not the bool within: it passes only when nothing is held or, in
  // other words, when the type stays unknown.
  EXPECT_FALSE(id->SSD);   // rate not given

  Bytes somaErrada = identificacao("WDC", "1");
  // Flips one bit inside the model name. The sum is then off by one while the signature is still
  // there, so the block must be refused.
  somaErrada[60] ^= 0x01;
  Bytes semAssinatura = identificacao("WDC", "1", {.assinar = false});
  semAssinatura[60] ^= 0x01;   // nothing to check it against
  // Left unsigned so that the refusal comes from bit 15 of word 0; with a signature, the changed
  // byte would also break the checksum and hide which rule acted.
  Bytes naoATA = identificacao("WDC", "1", {.assinar = false});
  naoATA[1] = 0x80;
  const std::pair<const char*, Bytes> recusadas[] = {
      {"curta", Bytes(511, 0x20)},
      {"zeros", Bytes(512, 0)},
      {"uns", Bytes(512, 0xFF)},
      {"soma errada", somaErrada},
      {"não é ATA", naoATA},
  };
  for (const auto& [nome, b] : recusadas) EXPECT_FALSE(lerIdentificacao(b)) << nome;
  EXPECT_TRUE(lerIdentificacao(semAssinatura));
}

TEST(PassagemRespostas, BlocoDe512) {
  EXPECT_TRUE(lerBloco512(tabelaSMART({{5, 100, 3}}), "tabela"));
  EXPECT_FALSE(lerBloco512(Bytes(511, 1), "tabela"));
  EXPECT_FALSE(lerBloco512(Bytes(512, 0), "tabela"));
  EXPECT_FALSE(lerBloco512(Bytes(512, 0xFF), "tabela"));
  // A longer reply is accepted and cut to the first 512 bytes, since some sources may hand over a
  // larger buffer.
  auto b = lerBloco512(Bytes(520, 3), "tabela");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->size(), 512u);

  // The status shares bytes 14 and 15 with the phase bit, which is bit 0 and says nothing about
  // success. 0x01 therefore leaves a status of 0, while 0x02 leaves 1 and is a failure. Fifteen
  // bytes are refused even when all are zero, because the entry is incomplete.
  Bytes conclusao(16, 0);
  EXPECT_TRUE(conclusaoNVMeBoa(conclusao));
  conclusao[14] = 0x01;   // only the phase bit
  EXPECT_TRUE(conclusaoNVMeBoa(conclusao));
  conclusao[14] = 0x02;   // status: invalid field
  EXPECT_FALSE(conclusaoNVMeBoa(conclusao));
  EXPECT_FALSE(conclusaoNVMeBoa(Bytes(15, 0)));
}

// Keeps two outcomes apart: an identity that was read but is not in the table (`desconhecida`) and
// a text from which no identity can be read (`nullopt`). A number with fewer than four digits,
// such as PID_92, or with a letter outside hexadecimal, such as 0BDG, belongs to the second. Upper
// and lower case read alike.
TEST(PassagemPontes, IdentidadeEFamilia) {
  struct Caso {
    const char* caminho;
    std::optional<FamiliaPonte> familia;   // nothing: no identity read
  };
  const Caso casos[] = {
      {"USB\\VID_152D&PID_0583\\0123", FamiliaPonte::jmicron},
      {"usb\\vid_174c&pid_2362\\x", FamiliaPonte::asmedia},
      {"USB\\VID_0BDA&PID_9210\\012345678904", FamiliaPonte::realtek},
      {"USB\\VID_152D&PID_0578\\0123", FamiliaPonte::desconhecida},   // a SATA bridge of the same maker
      {"USB\\VID_0BDA&PID_9211\\1", FamiliaPonte::desconhecida},
      {"USB\\VID_0BDA&PID_92", std::nullopt},
      {"USB\\VID_0BDG&PID_9210", std::nullopt},
      {"USBSTOR\\DISK&VEN_JMICRON", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : casos) {
    auto id = identidadeUSB(c.caminho);
    EXPECT_EQ(id.has_value(), c.familia.has_value()) << c.caminho;
    if (id && c.familia) EXPECT_EQ(familiaDaPonte(*id), *c.familia) << c.caminho;
  }
}

// The disk reading on simulated disks: the Win32 side as lerDiscos leaves it.
class PassagemDiscos : public ::testing::Test {
 protected:
  // An external disk starts with the generic name a bridge would show, so a test can see the name
  // from IDENTIFY DEVICE replace it. `Saude` is left untouched, as for a disk without any reading.
  static std::shared_ptr<Disco> disco(int64_t indice, const std::string& barramento, bool externo) {
    auto d = std::make_shared<Disco>();
    d->Indice = indice;
    d->Modelo = externo ? "Generic USB Device" : "ST1000DM010-2EP102";
    d->Barramento = barramento;
    d->Externo = externo;
    d->TamanhoGB = 1000;
    return d;
  }

  // Picks one disk's commands from the simulator's log in the order they were sent. Refused
  // commands are in the log too, so the tests can count attempts and not just successes.
  static std::vector<ComandoDisco> comandosDe(const ComputadorSimulado& c, int disco) {
    std::vector<ComandoDisco> r;
    for (const auto& x : c.comandosDisco())
      if (x.disco == disco) r.push_back(x);
    return r;
  }

  // A command of a bridge's own (not the standard ATA PASS-THROUGH).
  static bool deFabricante(const ComandoDisco& c) {
    // Opcode 0xA1 alone does not decide: the standard 12-byte form and JMicron's commands share
    // it. Byte 1 tells them apart, being 0x08 in the standard form and 0x80, 0x82 or 0x8F in
    // JMicron's.
    if (c.via != "scsi" || c.bytes.empty()) return false;
    if (c.bytes[0] == 0x85) return false;
    if (c.bytes[0] == 0xA1 && c.bytes.size() > 1 && c.bytes[1] == 0x08) return false;
    return true;
  }
};

// Six external disks in one run: a SATA bridge, one NVMe bridge of each family, a bridge outside
// the table and a disk with no USB identity. The command log matters as much as the readings,
// because it shows what was sent to a device that must not receive a vendor command.
TEST_F(PassagemDiscos, PontesUSB) {
  const Bytes hd = identificacao("WDC WD10EZRX-00A8LB0", "WD-WCC4J2KT7A51", {.rotacao = 5400});
  const Bytes tabela = tabelaSMART({{5, 197, 12}, {9, 71, 21344}, {194, 106, 41}, {197, 200, 0}});
  const Bytes pagina = paginaNVMe(318, 7, 2870);
  json j = {{"admin", true},
            {"discos",
             {
                 // A SATA bridge that knows only the 12-byte form.
                 {{"numero", 1}, {"usb", "USB\\VID_152D&PID_0578\\1"}, {"sat", {12}},
                  {"respostas", {{"identificar", emHex(hd)}, {"lerSMART", emHex(tabela)}}}},
                 {{"numero", 2}, {"usb", "USB\\VID_0BDA&PID_9210\\2"}, {"ponteNVMe", "realtek"}, {"nvmeLog", emHex(pagina)}},
                 {{"numero", 3}, {"usb", "USB\\VID_174C&PID_2362\\3"}, {"ponteNVMe", "asmedia"}, {"nvmeLog", emHex(pagina)}},
                 {{"numero", 4}, {"usb", "USB\\VID_152D&PID_0583\\4"}, {"ponteNVMe", "jmicron"}, {"nvmeLog", emHex(pagina)}},
                 // Unknown bridge that would answer Realtek's command: it must get none.
                 {{"numero", 5}, {"usb", "USB\\VID_1E4E&PID_7001\\5"}, {"ponteNVMe", "realtek"}, {"nvmeLog", emHex(pagina)}},
                 // No USB identity at all.
                 {{"numero", 6}, {"ponteNVMe", "asmedia"}, {"nvmeLog", emHex(pagina)}},
             }}};
  auto m = discos_teste::maquina(j);
  Ficha f;
  // The index must equal the simulator's "numero". Disk i ends up at position i - 1 of `Discos`.
  for (int i = 1; i <= 6; ++i) f.Discos.push_back(disco(i, "USB", true));
  lerSaudePassagem(f, m.plataforma, {}, 5s);

  const Disco& sata = *f.Discos[0];
  EXPECT_EQ(sata.Saude.Fontes, std::vector<std::string>{"SMART (USB)"});
  EXPECT_EQ(sata.Modelo, "WDC WD10EZRX-00A8LB0");
  EXPECT_EQ(sata.Serie, "WD-WCC4J2KT7A51");
  // `TipoSabido` separates "known to be a hard disk" from an `SSD` that is false merely because
  // nobody knows; the 5400 rate settles it here.
  EXPECT_TRUE(sata.TipoSabido);
  EXPECT_FALSE(sata.SSD);
  EXPECT_EQ(sata.Saude.Realocados, 12);
  EXPECT_EQ(sata.Saude.HorasLigado, 21344);
  EXPECT_EQ(sata.Saude.Temperatura, 41);
  // A real zero read from attribute 197, which differs from the -1 of a value never read.
  EXPECT_EQ(sata.Saude.Pendentes, 0);
  // The 16-byte form first, refused, then the 12-byte one for both commands.
  auto c1 = comandosDe(*m.computador, 1);
  // Three and not four: once a form has answered IDENTIFY DEVICE, it is used for SMART READ DATA
  // without trying the 16-byte form again.
  ASSERT_EQ(c1.size(), 3u);
  EXPECT_EQ(c1[0].bytes.size(), 16u);
  EXPECT_EQ(c1[1].bytes, cdbSAT(ComandoATA::identificar, FormaSAT::de12));
  EXPECT_EQ(c1[2].bytes, cdbSAT(ComandoATA::lerSMART, FormaSAT::de12));

  // These are positions in `Discos`, so they stand for disks 2, 3 and 4, one per bridge family.
  // All share the same page: 318 K less 273 gives 45 °C.
  for (int i : {1, 2, 3}) {
    const Disco& d = *f.Discos[i];
    EXPECT_EQ(d.Saude.Fontes, std::vector<std::string>{"NVMe (USB)"}) << d.Indice;
    EXPECT_EQ(d.Saude.Temperatura, 45) << d.Indice;
    EXPECT_EQ(d.Saude.Desgaste, 7) << d.Indice;
    EXPECT_EQ(d.Saude.HorasLigado, 2870) << d.Indice;
    EXPECT_TRUE(d.SSD && d.TipoSabido) << d.Indice;
    // A bridge found in the table gets its own commands straight away, with no ATA attempt before
    // them.
    for (const auto& c : comandosDe(*m.computador, static_cast<int>(d.Indice))) EXPECT_TRUE(deFabricante(c));
  }
  EXPECT_EQ(comandosDe(*m.computador, 4).size(), 3u);   // JMicron's three phases

  // Here the values are disk numbers, hence the i - 1 below.
  for (int i : {5, 6}) {
    EXPECT_TRUE(f.Discos[i - 1]->Saude.Fontes.empty()) << i;
    auto c = comandosDe(*m.computador, i);
    EXPECT_EQ(c.size(), 2u) << i;   // the two forms of IDENTIFY, refused
    for (const auto& x : c) EXPECT_FALSE(deFabricante(x)) << i;
  }
}

// Each disk fails for a different reason: a wrong checksum, an IDENTIFY of zeros, a table of 300
// bytes, a good table sent with an error status, SMART switched off, and an NVMe page of all ones.
// None of them may leave a partial reading, even where the other reply of the same disk is good.
TEST_F(PassagemDiscos, RespostasRuinsDeixamSemLeitura) {
  const Bytes tabela = tabelaSMART({{5, 100, 3}});
  Bytes somaErrada = identificacao("WDC", "1");
  somaErrada[60] ^= 1;
  Bytes recusado(18, 0);
  recusado[0] = 0x70, recusado[2] = 0x0B, recusado[7] = 10;   // ABORTED COMMAND
  // A SATA bridge that knows the 16-byte form, so the first attempt gets through and the outcome
  // depends on the replies alone.
  auto sat = [&](int n, json respostas) {
    return json{{"numero", n}, {"usb", "USB\\VID_152D&PID_0578\\x"}, {"sat", {16}}, {"respostas", respostas}};
  };
  json j = {{"admin", true},
            {"discos",
             {
                 sat(1, {{"identificar", emHex(somaErrada)}, {"lerSMART", emHex(tabela)}}),
                 sat(2, {{"identificar", emHex(Bytes(512, 0))}, {"lerSMART", emHex(tabela)}}),
                 sat(3, {{"identificar", emHex(identificacao("WDC", "1"))}, {"lerSMART", emHex(Bytes(300, 1))}}),
                 sat(4, {{"identificar", emHex(identificacao("WDC", "1"))},
                         {"lerSMART", {{"hex", emHex(tabela)}, {"status", 2}, {"sentido", emHex(recusado)}}}}),
                 // SMART switched off: the table is not asked for.
                 sat(5, {{"identificar", emHex(identificacao("WDC", "1", {.ligado = false}))}, {"lerSMART", emHex(tabela)}}),
                 {{"numero", 6}, {"usb", "USB\\VID_0BDA&PID_9210\\6"}, {"ponteNVMe", "realtek"},
                  {"nvmeLog", emHex(Bytes(512, 0xFF))}},
             }}};
  auto m = discos_teste::maquina(j);
  Ficha f;
  for (int i = 1; i <= 6; ++i) f.Discos.push_back(disco(i, "USB", true));
  lerSaudePassagem(f, m.plataforma, {}, 5s);
  for (const auto& d : f.Discos) {
    EXPECT_TRUE(d->Saude.Fontes.empty()) << d->Indice;
    // -1 means not read. A 0 would claim that the disk has no reallocated sectors, and a 3 would
    // mean that the table was used after all.
    EXPECT_EQ(d->Saude.Realocados, -1) << d->Indice;
  }
  // Only IDENTIFY DEVICE was sent; it answered in the first form and said that SMART is off.
  EXPECT_EQ(comandosDe(*m.computador, 5).size(), 1u);
}

// One disk hangs on the ATA path and the other on the vendor path. Both must give up after the
// limit, without a reading and without holding back the caller.
TEST_F(PassagemDiscos, ComandoQueNaoRespondeEAbandonado) {
  json j = {{"admin", true},
            {"discos",
             {{{"numero", 1}, {"usb", "USB\\VID_152D&PID_0578\\1"}, {"sat", {16, 12}},
               {"respostas", {{"identificar", {{"demora", true}}}}}},
              {{"numero", 2}, {"usb", "USB\\VID_0BDA&PID_9210\\2"}, {"ponteNVMe", "realtek"},
               {"respostas", {{"logNVMe", {{"demora", true}}}}}}}}};
  auto m = discos_teste::maquina(j);
  Ficha f;
  f.Discos = {disco(1, "USB", true), disco(2, "USB", true)};
  const auto antes = std::chrono::steady_clock::now();
  lerSaudePassagem(f, m.plataforma, {}, 200ms);
  // The bound is far above the 200 ms limit so that a busy machine does not fail the test; it only
  // has to tell giving up from waiting for replies that do not come.
  EXPECT_LT(std::chrono::steady_clock::now() - antes, 3s);
  // One command each, then the disk is left alone.
  EXPECT_EQ(comandosDe(*m.computador, 1).size(), 1u);
  // Disk 1 also knows the 12-byte form, yet its single command shows that silence is treated
  // differently from a refusal: a refusal leads to the other form, silence ends the attempts.
  EXPECT_EQ(comandosDe(*m.computador, 2).size(), 1u);
  for (const auto& d : f.Discos) EXPECT_TRUE(d->Saude.Fontes.empty());
  // The abandoned tasks still hold the disks; they end once released.
  m.computador->liberarEsperas();
}

// Four internal disks with the same replies, so only the conditions differ: disk 0 qualifies, disk
// 1 is in the WMI set, disk 2 is on the NVMe bus and disk 3 has no "ataDireto" in its description.
TEST_F(PassagemDiscos, DiscosInternosSemTabelaDoWindows) {
  const Bytes tabela = tabelaSMART({{5, 100, 0}, {9, 90, 5000}, {197, 100, 2}});
  json respostas = {{"identificar", emHex(identificacao("ST1000DM010-2EP102", "Z9A1", {.rotacao = 7200}))},
                    {"lerSMART", emHex(tabela)}};
  json j = {{"admin", true},
            {"discos",
             {{{"numero", 0}, {"ataDireto", true}, {"respostas", respostas}},
              {{"numero", 1}, {"ataDireto", true}, {"respostas", respostas}},
              {{"numero", 2}, {"ataDireto", true}, {"respostas", respostas}},
              {{"numero", 3}, {"respostas", respostas}}}}};
  auto m = discos_teste::maquina(j);
  Ficha f;
  f.Discos = {disco(0, "SATA", false), disco(1, "SATA", false), disco(2, "NVMe", false), disco(3, "SATA", false)};
  // The set holds disk indexes, not positions, though the two coincide in this test.
  lerSaudePassagem(f, m.plataforma, {1}, 5s);

  const Disco& d0 = *f.Discos[0];
  EXPECT_EQ(d0.Saude.Fontes, std::vector<std::string>{"SMART (ATA)"});
  EXPECT_EQ(d0.Modelo, "ST1000DM010-2EP102");   // an internal disk keeps the name Windows gives
  EXPECT_EQ(d0.Saude.Pendentes, 2);
  EXPECT_EQ(d0.Saude.HorasLigado, 5000);
  auto c0 = comandosDe(*m.computador, 0);
  // One IDENTIFY DEVICE and one SMART READ DATA: this path has no second form to try.
  ASSERT_EQ(c0.size(), 2u);
  EXPECT_EQ(c0[0].via, "ata");
  // WMI gave disk 1 a table; disk 2 is NVMe: neither is asked.
  EXPECT_TRUE(comandosDe(*m.computador, 1).empty());
  EXPECT_TRUE(comandosDe(*m.computador, 2).empty());
  EXPECT_TRUE(f.Discos[1]->Saude.Fontes.empty());
  // The control code refused: no reading.
  EXPECT_TRUE(f.Discos[3]->Saude.Fontes.empty());
}

// The bridge is in the table and its page is good, so the missing administrator rights are all
// that stands between this disk and a reading.
TEST_F(PassagemDiscos, SemAdministradorNadaResponde) {
  json j = {{"admin", false},
            {"discos",
             {{{"numero", 1}, {"usb", "USB\\VID_0BDA&PID_9210\\2"}, {"ponteNVMe", "realtek"},
               {"nvmeLog", emHex(paginaNVMe(318, 7, 2870))}}}}};
  auto m = discos_teste::maquina(j);
  Ficha f;
  f.Discos = {disco(1, "USB", true)};
  lerSaudePassagem(f, m.plataforma, {}, 5s);
  EXPECT_TRUE(f.Discos[0]->Saude.Fontes.empty());
}

// The sample computer with the USB disks, through the real step table and in
// its data-file form; no vendor command reaches its unknown bridge.
TEST_F(PassagemDiscos, AmostraComDiscosUSB) {
  auto m = discos_teste::amostra("desktop-usb.json");
  ASSERT_TRUE(m.computador);
  Ficha f;
  // The order matters: `lerDiscos` fills the list of disks, and `lerSMART` then adds health to the
  // disks it finds there.
  lerDiscos(f, m.plataforma);
  lerSMART(f, m.plataforma);
  json dados = json::parse(fichaParaJSON(f));
  // Keyed by `Indice`, so the checks do not depend on the order of the disks in the JSON. Looking
  // up an absent key in the map would quietly create a null entry, which is why the presence of
  // disk 3 is asserted first.
  std::map<int, json> porIndice;
  for (const auto& d : dados["Discos"]) porIndice[d["Indice"].get<int>()] = d;
  ASSERT_EQ(porIndice.count(3), 1u);
  EXPECT_EQ(porIndice[3]["Modelo"], "WDC WD10EZRX-00A8LB0");
  EXPECT_EQ(porIndice[3]["Saude"]["Fontes"], json({"SMART (USB)"}));
  EXPECT_EQ(porIndice[3]["Saude"]["Realocados"], 12);
  EXPECT_EQ(porIndice[4]["Saude"]["Fontes"], json({"NVMe (USB)"}));
  EXPECT_EQ(porIndice[4]["Saude"]["Temperatura"], 45);
  // An unread disk may have no "Fontes" at all, which reads as null here, or an empty list; both
  // mean that no source answered.
  EXPECT_TRUE(porIndice[5]["Saude"]["Fontes"].is_null() || porIndice[5]["Saude"]["Fontes"].empty());
  // Without this flag the loop would pass just as well if no command had been sent to disk 5, and
  // would prove nothing about the vendor commands.
  bool algum = false;
  for (const auto& c : comandosDe(*m.computador, 5)) {
    algum = true;
    EXPECT_FALSE(deFabricante(c));
  }
  EXPECT_TRUE(algum);   // the standard commands were tried
  m.computador->liberarEsperas();
}

}  // namespace
