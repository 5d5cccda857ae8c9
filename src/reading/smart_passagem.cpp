#include "reading/smart_passagem.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "base/texto.h"
#include "record/normalizar.h"
#include "reading/smart.h"

namespace az = armazenamento;

namespace passagem {
namespace {

// ATA commands (ACS): IDENTIFY DEVICE, and SMART with its READ DATA
// feature and the signature the LBA mid and high registers must carry.
constexpr uint8_t ataIdentificar = 0xEC;
constexpr uint8_t ataSMART = 0xB0;
constexpr uint8_t smartLerDados = 0xD0;
constexpr uint8_t smartAssinaturaMeio = 0x4F;
constexpr uint8_t smartAssinaturaAlto = 0xC2;
// Obsolete bits ACS still shows set in the device register; old bridges want them.
constexpr uint8_t ataDispositivoPadrao = 0xA0;

// ATA PASS-THROUGH (SAT): opcodes, PIO data-in protocol in byte 1, and in
// byte 2 transfer from the device, length in blocks, length in the sector
// count field.
constexpr uint8_t satOpcode16 = 0x85;
constexpr uint8_t satOpcode12 = 0xA1;
constexpr uint8_t satPIOEntrada = 4 << 1;
constexpr uint8_t satEntradaEmBlocos = 0x08 | 0x04 | 0x02;

// ATA status bits that void a reply: error, device fault, busy.
constexpr uint8_t ataErro = 0x01, ataFalhaDispositivo = 0x20, ataOcupado = 0x80;

// SCSI status and sense.
constexpr uint8_t scsiBom = 0x00, scsiVerificar = 0x02;
constexpr uint8_t sentidoNenhum = 0x0, sentidoRecuperado = 0x1;

// The bridges' vendor commands. JMicron reuses the 12-byte opcode with the
// top bit of byte 1 set and the low bits naming the phase; ASMedia and
// Realtek have one 16-byte command that carries the NVMe opcode and the log.
constexpr uint8_t jmicronOpcode = 0xA1;
constexpr uint8_t jmicronNVMe = 0x80;
constexpr uint8_t jmicronComando = 0x00, jmicronEntrada = 0x02, jmicronResposta = 0x0F;
constexpr uint8_t asmediaOpcode = 0xE6;
constexpr uint8_t realtekOpcode = 0xE4;

// NVMe Get Log Page (admin opcode 02h) of the SMART / health page (02h).
constexpr uint8_t nvmeObterLog = 0x02;
constexpr uint8_t nvmeLogSaude = 0x02;
constexpr std::size_t bloco = 512;
constexpr uint16_t dwordsMenosUm = bloco / 4 - 1;   // NUMD is zero-based
constexpr std::size_t tamanhoConclusao = 16;
// JMicron's command block: a signature, then the 64-byte NVMe command at 8.
constexpr std::array<uint8_t, 4> jmicronAssinatura{'N', 'V', 'M', 'E'};
constexpr std::size_t jmicronComandoEm = 8;

struct PonteConhecida {
  uint16_t vid, pid;
  FamiliaPonte familia;
};

// USB-to-NVMe bridge chips, by the vendor and product numbers their makers
// registered (the public USB ID list names them so).
constexpr PonteConhecida pontes[] = {
    {0x152D, 0x0583, FamiliaPonte::jmicron},   // JMicron JMS583
    {0x174C, 0x2362, FamiliaPonte::asmedia},   // ASMedia ASM2362
    {0x0BDA, 0x9210, FamiliaPonte::realtek},   // Realtek RTL9210
};

bool todosIguais(std::span<const uint8_t> b, uint8_t v) {
  return std::all_of(b.begin(), b.end(), [v](uint8_t x) { return x == v; });
}

uint16_t palavra(std::span<const uint8_t> b, std::size_t i) {
  return static_cast<uint16_t>(b[2 * i] | (b[2 * i + 1] << 8));
}

// ATA strings hold two characters per word, the first in the high byte.
std::string textoATA(std::span<const uint8_t> b, std::size_t primeira, std::size_t palavras) {
  std::string s;
  for (std::size_t i = primeira; i < primeira + palavras; ++i) {
    uint16_t w = palavra(b, i);
    for (char c : {static_cast<char>(w >> 8), static_cast<char>(w & 0xFF)})
      if (c >= 0x20 && c < 0x7F) s += c;
  }
  return limpar(s);
}

std::optional<std::string> erroDeStatusATA(uint8_t status) {
  if (status & ataOcupado) return "o disco ficou ocupado";
  if (status & (ataErro | ataFalhaDispositivo)) return "o disco recusou o comando";
  return std::nullopt;
}

// The ATA status inside sense data, when it carries one: the ATA Status
// Return descriptor (09h) of descriptor-format sense, or the information
// bytes of fixed-format sense with the note "ATA pass-through information
// available" (ASC 00h, ASCQ 1Dh).
std::optional<uint8_t> statusATANoSentido(std::span<const uint8_t> s) {
  if (s.empty()) return std::nullopt;
  const uint8_t formato = s[0] & 0x7F;
  if (formato == 0x72 || formato == 0x73) {
    if (s.size() < 8) return std::nullopt;
    const std::size_t fim = std::min<std::size_t>(s.size(), 8 + std::size_t{s[7]});
    for (std::size_t i = 8; i + 1 < fim;) {
      const std::size_t tam = 2 + std::size_t{s[i + 1]};
      if (s[i] == 0x09 && i + 14 <= fim && tam >= 14) return s[i + 13];
      i += tam;
    }
    return std::nullopt;
  }
  if ((formato == 0x70 || formato == 0x71) && s.size() >= 14 && s[12] == 0x00 && s[13] == 0x1D) return s[4];
  return std::nullopt;
}

// The sense key, the additional sense code and its qualifier.
struct Sentido {
  uint8_t chave = 0, asc = 0, ascq = 0;
};
std::optional<Sentido> chaveDoSentido(std::span<const uint8_t> s) {
  if (s.empty()) return std::nullopt;
  const uint8_t formato = s[0] & 0x7F;
  if ((formato == 0x72 || formato == 0x73) && s.size() >= 4) return Sentido{uint8_t(s[1] & 0x0F), s[2], s[3]};
  if ((formato == 0x70 || formato == 0x71) && s.size() >= 14) return Sentido{uint8_t(s[2] & 0x0F), s[12], s[13]};
  if (formato == 0x70 || formato == 0x71 || formato == 0x72 || formato == 0x73) return Sentido{0xFF, 0, 0};
  return std::nullopt;
}

struct CamposATA {
  uint8_t recurso = 0, contagem = 1, lbaBaixo = 0, lbaMeio = 0, lbaAlto = 0, comando = 0;
};
CamposATA camposDe(ComandoATA c) {
  if (c == ComandoATA::identificar) return {0, 1, 0, 0, 0, ataIdentificar};
  return {smartLerDados, 1, 0, smartAssinaturaMeio, smartAssinaturaAlto, ataSMART};
}

bool comandoATAPermitido(uint8_t recurso, uint8_t meio, uint8_t alto, uint8_t comando) {
  if (comando == ataIdentificar) return true;
  return comando == ataSMART && recurso == smartLerDados && meio == smartAssinaturaMeio && alto == smartAssinaturaAlto;
}

// Runs `f` on a task of its own and waits at most `limite`; nothing when it
// did not end in time. The task owns all it uses (`f` holds its copies), so
// an abandoned one may go on safely after the caller has left.
template <class T>
std::optional<T> comLimite(std::function<T()> f, std::chrono::milliseconds limite) {
  struct Estado {
    std::mutex mu;
    std::condition_variable cv;
    std::optional<T> r;
  };
  auto e = std::make_shared<Estado>();
  try {
    std::thread([e, f = std::move(f)] {
      std::optional<T> r;
      try {
        r.emplace(f());
      } catch (...) {
      }
      std::lock_guard t(e->mu);
      e->r = std::move(r);
      if (!e->r) e->r.emplace(falha("o comando falhou"));
      e->cv.notify_all();
    }).detach();
  } catch (...) {
    return std::nullopt;
  }
  std::unique_lock t(e->mu);
  if (!e->cv.wait_for(t, limite, [&] { return e->r.has_value(); })) return std::nullopt;
  return std::move(e->r);
}

// One disk asked through the pass-through; once a command hangs, nothing
// more is sent to it.
struct DiscoPassagem {
  std::shared_ptr<DiscoAberto> disco;
  std::chrono::milliseconds limite;
  bool abandonado = false;

  Resultado<RespostaSCSI> scsi(const PedidoSCSI& p) {
    if (abandonado) return falha("o disco não respondeu");
    if (!pedidoPermitido(p)) return falha("comando não permitido");
    auto d = disco;
    auto r = comLimite<Resultado<RespostaSCSI>>([d, p] { return d->comandoSCSI(p); }, limite);
    if (!r) {
      abandonado = true;
      return falha("o disco não respondeu");
    }
    return std::move(*r);
  }

  Resultado<RespostaATA> ata(const PedidoATA& p) {
    if (abandonado) return falha("o disco não respondeu");
    auto d = disco;
    auto r = comLimite<Resultado<RespostaATA>>([d, p] { return d->comandoATA(p); }, limite);
    if (!r) {
      abandonado = true;
      return falha("o disco não respondeu");
    }
    return std::move(*r);
  }
};

uint32_t segundosDe(std::chrono::milliseconds limite) {
  auto s = std::chrono::duration_cast<std::chrono::seconds>(limite).count();
  return static_cast<uint32_t>(std::clamp<long long>(s, 1, 60));
}

void aplicarIdentificacao(Disco& d, const Identificacao& id, bool externo) {
  // Behind a bridge Windows names the bridge; the disk's own name is better.
  if (externo && !id.Modelo.empty()) d.Modelo = id.Modelo;
  if (d.Serie.empty()) d.Serie = id.Serie;
  if (!d.TipoSabido && id.SSD) {
    d.SSD = *id.SSD;
    d.TipoSabido = true;
  }
}

// The attribute table after a good IDENTIFY: only from a disk that says
// SMART is supported and on (switching it on would be a write).
template <class Enviar>
void lerTabela(Disco& d, const Identificacao& id, Enviar lerSMART, std::string_view fonte) {
  if (!id.SMARTSuportado || !id.SMARTLigado) return;
  auto dados = lerSMART();
  if (!dados) return;
  auto tabela = lerBloco512(*dados, "tabela SMART");
  if (!tabela) return;
  aplicarAtributos(d.Saude, lerAtributosSMART(*tabela), d.SSD, d.Modelo, d.TamanhoGB, fonte);
}

bool lerNVMeUSB(Disco& d, DiscoPassagem& dp, FamiliaPonte familia) {
  const ConversaPonte c = conversaNVMe(familia, segundosDe(dp.limite));
  if (c.pedidos.empty()) return false;
  std::vector<uint8_t> pagina;
  for (std::size_t i = 0; i < c.pedidos.size(); ++i) {
    const PedidoSCSI& p = c.pedidos[i];
    auto r = dp.scsi(p);
    if (!r) return false;
    auto dados = dadosDaRespostaSCSI(*r, p.sentido == PedidoSCSI::Sentido::entrada ? p.tamanhoEntrada : 0);
    if (!dados) return false;
    if (c.conclusao && i == *c.conclusao && !conclusaoNVMeBoa(*dados)) return false;
    if (i == c.pagina) pagina = std::move(*dados);
  }
  auto pg = lerBloco512(pagina, "página de saúde do NVMe");
  if (!pg) return false;
  aplicarNVMe(d.Saude, *pg, "NVMe (USB)");
  d.SSD = true;
  d.TipoSabido = true;
  return true;
}

void lerSATUSB(Disco& d, DiscoPassagem& dp) {
  const uint32_t s = segundosDe(dp.limite);
  auto pedido = [s](ComandoATA c, FormaSAT f) {
    PedidoSCSI p;
    p.cdb = cdbSAT(c, f);
    p.sentido = PedidoSCSI::Sentido::entrada;
    p.tamanhoEntrada = bloco;
    p.limiteSegundos = s;
    return p;
  };
  // Some bridges know only the 12-byte form: it is tried when the 16-byte
  // one is refused.
  for (FormaSAT forma : {FormaSAT::de16, FormaSAT::de12}) {
    auto r = dp.scsi(pedido(ComandoATA::identificar, forma));
    if (dp.abandonado) return;
    if (!r) continue;
    auto dados = dadosDaRespostaSCSI(*r, bloco);
    if (!dados) continue;
    auto id = lerIdentificacao(*dados);
    if (!id) return;
    aplicarIdentificacao(d, *id, true);
    lerTabela(
        d, *id,
        [&]() -> Resultado<std::vector<uint8_t>> {
          auto t = dp.scsi(pedido(ComandoATA::lerSMART, forma));
          if (!t) return std::unexpected(t.error());
          return dadosDaRespostaSCSI(*t, bloco);
        },
        "SMART (USB)");
    return;
  }
}

void lerATAInterno(Disco& d, DiscoPassagem& dp) {
  const uint32_t s = segundosDe(dp.limite);
  auto enviar = [&](ComandoATA c) -> Resultado<std::vector<uint8_t>> {
    PedidoATA p;
    p.registros = registrosATA(c);
    p.tamanhoEntrada = bloco;
    p.limiteSegundos = s;
    auto r = dp.ata(p);
    if (!r) return std::unexpected(r.error());
    return dadosDaRespostaATA(*r);
  };
  auto dados = enviar(ComandoATA::identificar);
  if (!dados) return;
  auto id = lerIdentificacao(*dados);
  if (!id) return;
  aplicarIdentificacao(d, *id, false);
  lerTabela(d, *id, [&] { return enviar(ComandoATA::lerSMART); }, "SMART (ATA)");
}

// Internal buses where a SATA disk may hide behind a driver without SMART.
bool barramentoATA(const std::string& b) { return b.empty() || b == "SATA" || b == "ATA" || b == "RAID"; }

}  // namespace

std::vector<uint8_t> cdbSAT(ComandoATA c, FormaSAT forma) {
  const CamposATA a = camposDe(c);
  if (forma == FormaSAT::de16) {
    std::vector<uint8_t> cdb(16, 0);
    cdb[0] = satOpcode16;
    cdb[1] = satPIOEntrada;
    cdb[2] = satEntradaEmBlocos;
    cdb[4] = a.recurso;
    cdb[6] = a.contagem;
    cdb[8] = a.lbaBaixo;
    cdb[10] = a.lbaMeio;
    cdb[12] = a.lbaAlto;
    cdb[13] = ataDispositivoPadrao;
    cdb[14] = a.comando;
    return cdb;
  }
  std::vector<uint8_t> cdb(12, 0);
  cdb[0] = satOpcode12;
  cdb[1] = satPIOEntrada;
  cdb[2] = satEntradaEmBlocos;
  cdb[3] = a.recurso;
  cdb[4] = a.contagem;
  cdb[5] = a.lbaBaixo;
  cdb[6] = a.lbaMeio;
  cdb[7] = a.lbaAlto;
  cdb[8] = ataDispositivoPadrao;
  cdb[9] = a.comando;
  return cdb;
}

std::array<uint8_t, 8> registrosATA(ComandoATA c) {
  const CamposATA a = camposDe(c);
  std::array<uint8_t, 8> r{};
  r[az::ataRecurso] = a.recurso;
  r[az::ataContagem] = a.contagem;
  r[az::ataLBABaixo] = a.lbaBaixo;
  r[az::ataLBAMeio] = a.lbaMeio;
  r[az::ataLBAAlto] = a.lbaAlto;
  r[az::ataDispositivo] = ataDispositivoPadrao;
  r[az::ataComando] = a.comando;
  return r;
}

bool pedidoPermitido(const PedidoSCSI& p) {
  const auto& c = p.cdb;
  const bool entrada = p.sentido == PedidoSCSI::Sentido::entrada && p.saida.empty();
  if (c.size() == 16 && c[0] == satOpcode16)
    return entrada && c[1] == satPIOEntrada && c[2] == satEntradaEmBlocos && comandoATAPermitido(c[4], c[10], c[12], c[14]);
  if (c.size() == 12 && c[0] == satOpcode12 && c[1] == satPIOEntrada)
    return entrada && c[2] == satEntradaEmBlocos && comandoATAPermitido(c[3], c[6], c[7], c[9]);
  if (c.size() == 12 && c[0] == jmicronOpcode && c[1] == (jmicronNVMe | jmicronComando)) {
    // The one data-out phase: the command block handed to the bridge, which
    // must carry a Get Log Page of the health page and nothing else.
    const auto& b = p.saida;
    return p.sentido == PedidoSCSI::Sentido::saida && b.size() == bloco &&
           std::equal(jmicronAssinatura.begin(), jmicronAssinatura.end(), b.begin()) &&
           b[jmicronComandoEm] == nvmeObterLog && b[jmicronComandoEm + 40] == nvmeLogSaude &&
           todosIguais(std::span(b).subspan(jmicronComandoEm + 44), 0);
  }
  if (c.size() == 12 && c[0] == jmicronOpcode &&
      (c[1] == (jmicronNVMe | jmicronEntrada) || c[1] == (jmicronNVMe | jmicronResposta)))
    return entrada;
  if (c.size() == 16 && c[0] == asmediaOpcode) return entrada && c[1] == nvmeObterLog && c[3] == nvmeLogSaude;
  if (c.size() == 16 && c[0] == realtekOpcode) return entrada && c[3] == nvmeObterLog && c[4] == nvmeLogSaude;
  return false;
}

Resultado<std::vector<uint8_t>> dadosDaRespostaSCSI(const RespostaSCSI& r, std::size_t tamanho) {
  const auto sentido = chaveDoSentido(r.sentido);
  if (r.status == scsiVerificar) {
    // Only the note that ATA registers follow is no failure.
    if (!sentido || sentido->chave != sentidoRecuperado || sentido->asc != 0x00 || sentido->ascq != 0x1D)
      return falha("o disco recusou o comando");
  } else if (r.status != scsiBom) {
    return falha("o disco recusou o comando");
  } else if (sentido && sentido->chave != sentidoNenhum && sentido->chave != sentidoRecuperado) {
    return falha("o disco recusou o comando");
  }
  if (auto status = statusATANoSentido(r.sentido))
    if (auto e = erroDeStatusATA(*status)) return falha(*e);
  if (r.dados.size() < tamanho) return falha("resposta curta do disco");
  return std::vector<uint8_t>(r.dados.begin(), r.dados.begin() + static_cast<std::ptrdiff_t>(tamanho));
}

Resultado<std::vector<uint8_t>> dadosDaRespostaATA(const RespostaATA& r) {
  if (auto e = erroDeStatusATA(r.registros[az::ataComando])) return falha(*e);
  if (r.dados.size() < bloco) return falha("resposta curta do disco");
  return std::vector<uint8_t>(r.dados.begin(), r.dados.begin() + bloco);
}

Resultado<Identificacao> lerIdentificacao(std::span<const uint8_t> b) {
  if (b.size() < bloco) return falha("resposta curta do IDENTIFY");
  b = b.first(bloco);
  if (todosIguais(b, 0x00) || todosIguais(b, 0xFF)) return falha("resposta vazia do IDENTIFY");
  // Word 255: signature A5h in the low byte, then a checksum making all 512 bytes sum to 0.
  if (b[510] == 0xA5) {
    uint8_t soma = 0;
    for (uint8_t x : b) soma = static_cast<uint8_t>(soma + x);
    if (soma != 0) return falha("soma de verificação errada no IDENTIFY");
  }
  if (palavra(b, 0) & 0x8000) return falha("o IDENTIFY não é de um disco ATA");
  Identificacao id;
  id.Serie = textoATA(b, 10, 10);
  id.Modelo = textoATA(b, 27, 20);
  const uint16_t suporte = palavra(b, 82), ligado = palavra(b, 85);
  // 0000h and FFFFh mean the word is not kept.
  id.SMARTSuportado = suporte != 0xFFFF && (suporte & 0x0001);
  id.SMARTLigado = ligado != 0xFFFF && (ligado & 0x0001);
  // Word 217: 1 is a disk without spinning media; 0401h to FFFEh its rpm.
  const uint16_t rotacao = palavra(b, 217);
  if (rotacao == 1) id.SSD = true;
  else if (rotacao >= 0x0401 && rotacao <= 0xFFFE) id.SSD = false;
  return id;
}

Resultado<std::vector<uint8_t>> lerBloco512(std::span<const uint8_t> b, std::string_view nome) {
  if (b.size() < bloco) return falha("resposta curta: " + std::string(nome));
  b = b.first(bloco);
  if (todosIguais(b, 0x00) || todosIguais(b, 0xFF)) return falha("resposta vazia: " + std::string(nome));
  return std::vector<uint8_t>(b.begin(), b.end());
}

std::optional<IdentidadeUSB> identidadeUSB(std::string_view caminho) {
  const std::string m = texto::maiusculas(caminho);
  auto numero = [&](std::string_view marca) -> std::optional<uint16_t> {
    auto i = m.find(marca);
    if (i == std::string::npos || m.size() < i + marca.size() + 4) return std::nullopt;
    uint16_t v = 0;
    for (std::size_t k = i + marca.size(); k < i + marca.size() + 4; ++k) {
      const char c = m[k];
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return std::nullopt;
      v = static_cast<uint16_t>(v * 16 + d);
    }
    return v;
  };
  auto vid = numero("VID_"), pid = numero("PID_");
  if (!vid || !pid) return std::nullopt;
  return IdentidadeUSB{*vid, *pid};
}

FamiliaPonte familiaDaPonte(IdentidadeUSB id) {
  for (const auto& p : pontes)
    if (p.vid == id.vid && p.pid == id.pid) return p.familia;
  return FamiliaPonte::desconhecida;
}

ConversaPonte conversaNVMe(FamiliaPonte familia, uint32_t limiteSegundos) {
  ConversaPonte c;
  auto entrada = [&](std::vector<uint8_t> cdb, std::size_t tamanho) {
    PedidoSCSI p;
    p.cdb = std::move(cdb);
    p.sentido = PedidoSCSI::Sentido::entrada;
    p.tamanhoEntrada = tamanho;
    p.limiteSegundos = limiteSegundos;
    return p;
  };
  switch (familia) {
    case FamiliaPonte::jmicron: {
      auto cdb = [](uint8_t fase, uint32_t tamanho) {
        std::vector<uint8_t> b(12, 0);
        b[0] = jmicronOpcode;
        b[1] = jmicronNVMe | fase;
        b[3] = static_cast<uint8_t>(tamanho >> 16);
        b[4] = static_cast<uint8_t>(tamanho >> 8);
        b[5] = static_cast<uint8_t>(tamanho);
        return b;
      };
      // The NVMe command: opcode, all namespaces, dword 10 = NUMDL and the log.
      std::vector<uint8_t> bloco512(bloco, 0);
      std::copy(jmicronAssinatura.begin(), jmicronAssinatura.end(), bloco512.begin());
      const std::size_t n = jmicronComandoEm;
      bloco512[n] = nvmeObterLog;
      az::gravarLE32(bloco512, n + 4, 0xFFFFFFFFu);
      az::gravarLE32(bloco512, n + 40, (uint32_t{dwordsMenosUm} << 16) | nvmeLogSaude);
      PedidoSCSI comando;
      comando.cdb = cdb(jmicronComando, bloco);
      comando.sentido = PedidoSCSI::Sentido::saida;
      comando.saida = std::move(bloco512);
      comando.limiteSegundos = limiteSegundos;
      c.pedidos.push_back(std::move(comando));
      c.pedidos.push_back(entrada(cdb(jmicronEntrada, bloco), bloco));
      c.pedidos.push_back(entrada(cdb(jmicronResposta, tamanhoConclusao), tamanhoConclusao));
      c.pagina = 1;
      c.conclusao = 2;
      break;
    }
    case FamiliaPonte::asmedia: {
      std::vector<uint8_t> b(16, 0);
      b[0] = asmediaOpcode;
      b[1] = nvmeObterLog;
      b[3] = nvmeLogSaude;                                 // dword 10, bits 7:0
      b[7] = static_cast<uint8_t>(dwordsMenosUm & 0xFF);   // dword 10, bits 23:16
      c.pedidos.push_back(entrada(std::move(b), bloco));
      break;
    }
    case FamiliaPonte::realtek: {
      std::vector<uint8_t> b(16, 0);
      b[0] = realtekOpcode;
      b[1] = static_cast<uint8_t>(bloco & 0xFF);   // transfer length, little-endian
      b[2] = static_cast<uint8_t>(bloco >> 8);
      b[3] = nvmeObterLog;
      b[4] = nvmeLogSaude;
      c.pedidos.push_back(entrada(std::move(b), bloco));
      break;
    }
    case FamiliaPonte::desconhecida:
      break;
  }
  return c;
}

bool conclusaoNVMeBoa(std::span<const uint8_t> b) {
  if (b.size() < tamanhoConclusao) return false;
  // Dword 3: the status field above the phase bit.
  const uint32_t dw3 = static_cast<uint32_t>(*az::lerLE(b, 12, 4));
  return (dw3 >> 17) == 0;
}

void lerSaudePassagem(Ficha& f, const Plataforma& p, const std::set<int64_t>& comTabelaWMI,
                      std::chrono::milliseconds limite) {
  if (!p.armazenamento) return;
  for (auto& d : f.Discos) {
    if (!d || d->Indice < 0 || d->Indice > 999 || comTabelaWMI.count(d->Indice)) continue;
    const bool usb = d->Externo && d->Barramento == "USB";
    const bool interno = !d->Externo && barramentoATA(d->Barramento);
    if (!usb && !interno) continue;
    auto aberto = p.armazenamento->abrirDisco(static_cast<int>(d->Indice));
    if (!aberto || !*aberto) continue;
    DiscoPassagem dp{std::shared_ptr<DiscoAberto>(std::move(*aberto)), limite};
    if (interno) {
      lerATAInterno(*d, dp);
      continue;
    }
    FamiliaPonte familia = FamiliaPonte::desconhecida;
    if (auto caminho = p.armazenamento->caminhoUSB(static_cast<int>(d->Indice), d->PNP))
      if (auto id = identidadeUSB(*caminho)) familia = familiaDaPonte(*id);
    if (familia != FamiliaPonte::desconhecida && lerNVMeUSB(*d, dp, familia)) continue;
    if (!dp.abandonado) lerSATUSB(*d, dp);
  }
}

}  // namespace passagem
