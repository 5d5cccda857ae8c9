#include "reading/discos.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <limits>
#include <map>
#include <vector>

#include "base/texto.h"
#include "record/normalizar.h"
#include "reading/wmi_consulta.h"

using namespace std::chrono_literals;
namespace az = armazenamento;

namespace {

constexpr const char* nsCimv2 = "root\\cimv2";
constexpr const char* nsStorage = "root\\Microsoft\\Windows\\Storage";

struct linhaDiscoFisico {
  uint32_t Index = 0;
  std::string Model;
  std::string SerialNumber;
  std::string PNPDeviceID;
  std::string InterfaceType;
  std::string MediaType;
  std::string Status;
  uint64_t Size = 0;
  static CamposWMI<linhaDiscoFisico> camposWMI() {
    using L = linhaDiscoFisico;
    return {CAMPO_WMI(L, Index),         CAMPO_WMI(L, Model),     CAMPO_WMI(L, SerialNumber), CAMPO_WMI(L, PNPDeviceID),
            CAMPO_WMI(L, InterfaceType), CAMPO_WMI(L, MediaType), CAMPO_WMI(L, Status),       CAMPO_WMI(L, Size)};
  }
};

struct linhaDiscoStorage {
  std::string DeviceId;
  uint16_t MediaType = 0;
  uint16_t BusType = 0;
  uint16_t HealthStatus = 0;
  static CamposWMI<linhaDiscoStorage> camposWMI() {
    using L = linhaDiscoStorage;
    return {CAMPO_WMI(L, DeviceId), CAMPO_WMI(L, MediaType), CAMPO_WMI(L, BusType), CAMPO_WMI(L, HealthStatus)};
  }
};

struct linhaDiscoLogico {
  std::string DeviceID;
  std::string VolumeName;
  std::string FileSystem;
  uint64_t Size = 0;
  uint64_t FreeSpace = 0;
  uint32_t DriveType = 0;
  static CamposWMI<linhaDiscoLogico> camposWMI() {
    using L = linhaDiscoLogico;
    return {CAMPO_WMI(L, DeviceID), CAMPO_WMI(L, VolumeName), CAMPO_WMI(L, FileSystem),
            CAMPO_WMI(L, Size),     CAMPO_WMI(L, FreeSpace),  CAMPO_WMI(L, DriveType)};
  }
};

struct linhaParticao {
  std::string Antecedent;
  std::string Dependent;
  static CamposWMI<linhaParticao> camposWMI() {
    return {CAMPO_WMI(linhaParticao, Antecedent), CAMPO_WMI(linhaParticao, Dependent)};
  }
};

// MSFT_PhysicalDisk media types.
constexpr uint16_t midiaHDD = 3;
constexpr uint16_t midiaSSD = 4;
constexpr uint16_t barramentoNVMe = 17;

bool ehDigito(char c) { return c >= '0' && c <= '9'; }

// One property query to disk `numero`; nothing when it cannot be asked.
std::optional<std::vector<uint8_t>> consultarDisco(const Plataforma& p, int64_t numero, uint32_t propriedade,
                                                   std::size_t tamanhoResposta) {
  if (!p.armazenamento || numero < 0 || numero > std::numeric_limits<int>::max()) return std::nullopt;
  auto disco = p.armazenamento->abrirDisco(static_cast<int>(numero));
  if (!disco || !*disco) return std::nullopt;
  auto r = (*disco)->consultaPropriedade(az::consultaPadraoDe(propriedade), tamanhoResposta);
  if (!r) return std::nullopt;
  return std::move(*r);
}

std::shared_ptr<Disco> novoDisco(const linhaDiscoFisico& l) {
  auto d = std::make_shared<Disco>();
  d->Indice = l.Index;
  d->Modelo = limpar(l.Model);
  d->Serie = texto::aparar(l.SerialNumber);
  d->PNP = l.PNPDeviceID;
  d->TamanhoGB = static_cast<double>(l.Size) / 1e9;
  d->Saude = SaudeDisco{};
  d->Saude.StatusWindows = l.Status;
  d->Externo =
      texto::minusculas(l.InterfaceType) == "usb" || texto::contem(texto::minusculas(l.MediaType), "removable");
  return d;
}

void tipoEBarramento(Disco& d, const Plataforma& p) {
  if (auto b = barramentoDoDisco(p, d.Indice)) {
    d.Barramento = *b;
    if (*b == "USB" || *b == "SD" || *b == "MMC") d.Externo = true;
  } else if (d.Externo) {
    d.Barramento = "USB";
  }
  // The drive's answer wins; the model name is only a fallback.
  if (auto ssd = discoSemCabecote(p, d.Indice)) {
    d.SSD = *ssd;
    d.TipoSabido = true;
  }
  if (d.Barramento == "NVMe") d.SSD = d.TipoSabido = true;
  if (!d.TipoSabido) {
    std::string m = texto::minusculas(d.Modelo);
    if (texto::contem(m, "ssd") || texto::contem(m, "nvme") || texto::contem(m, "solid")) d.SSD = d.TipoSabido = true;
  }
}

void aplicarStorage(Ficha& f, const Plataforma& p) {
  std::vector<linhaDiscoStorage> linhas;
  (void)consultar(p.wmi, nsStorage, "MSFT_PhysicalDisk", "", linhas, 20s);  // older Windows lacks it
  for (const auto& l : linhas) {
    auto n = numeroDoDisco(l.DeviceId);
    Disco* d = n ? discoDeIndice(f, *n) : nullptr;
    if (!d) continue;
    if (l.MediaType == midiaHDD && !d->TipoSabido) {
      d->SSD = false;
      d->TipoSabido = true;
    } else if (l.MediaType == midiaSSD) {
      d->SSD = d->TipoSabido = true;
    }
    if (l.BusType == barramentoNVMe) d->Barramento = "NVMe";
  }
}

// Letter -> disk number, from the partition association.
std::map<std::string, int64_t> letrasDosDiscos(const Plataforma& p) {
  std::vector<linhaParticao> linhas;
  (void)consultarTexto(p.wmi, nsCimv2, "SELECT Antecedent, Dependent FROM Win32_LogicalDiskToPartition", linhas, 30s);
  std::map<std::string, int64_t> r;
  for (const auto& l : linhas) {
    auto n = discoDaParticao(l.Antecedent);
    auto letra = letraDaParticao(l.Dependent);
    if (n && letra) r[*letra] = *n;
  }
  return r;
}

}  // namespace

std::optional<std::string> nomeDoBarramento(uint64_t codigo) {
  static const char* const nomes[] = {nullptr,   "SCSI",    "ATAPI",          "ATA",  "FireWire", "SSA", "Fibre",
                                      "USB",     "RAID",    "iSCSI",          "SAS",  "SATA",     "SD",  "MMC",
                                      "Virtual", "Virtual", "Storage Spaces", "NVMe", "SCM",      "UFS"};
  if (codigo == 0 || codigo >= std::size(nomes)) return std::nullopt;
  return std::string(nomes[codigo]);
}

std::optional<std::string> barramentoDaResposta(std::span<const uint8_t> resposta) {
  if (resposta.size() < 32) return std::nullopt;
  auto codigo = az::le32(resposta, az::descritorBarramentoEm);
  return codigo ? nomeDoBarramento(*codigo) : std::nullopt;
}

std::optional<bool> semCabecoteDaResposta(std::span<const uint8_t> resposta) {
  if (resposta.size() < 9) return std::nullopt;
  return resposta[az::descritorPenalidadeEm] == 0;
}

std::optional<std::string> barramentoDoDisco(const Plataforma& p, int64_t numero) {
  auto r = consultarDisco(p, numero, az::propriedadeDispositivo, 1024);
  return r ? barramentoDaResposta(*r) : std::nullopt;
}

std::optional<bool> discoSemCabecote(const Plataforma& p, int64_t numero) {
  auto r = consultarDisco(p, numero, az::propriedadePenalidadeBusca, 64);
  return r ? semCabecoteDaResposta(*r) : std::nullopt;
}

std::string windowsDir(const Plataforma& p) {
  if (p.sistema) {
    if (std::string w = p.sistema->pastaDoWindows(); w.size() > 1) return w;
    if (auto raiz = p.sistema->variavel("SystemRoot"); raiz && raiz->size() >= 2) return *raiz;
  }
  return "C:\\Windows";
}

std::optional<int64_t> discoDaParticao(std::string_view antecedente) {
  constexpr std::string_view marca = "Disk #";
  for (std::size_t i = antecedente.find(marca); i != std::string_view::npos; i = antecedente.find(marca, i + 1)) {
    std::size_t ini = i + marca.size(), fim = ini;
    while (fim < antecedente.size() && ehDigito(antecedente[fim])) ++fim;
    if (fim == ini) continue;
    int64_t n = 0;
    auto [p, ec] = std::from_chars(antecedente.data() + ini, antecedente.data() + fim, n);
    if (ec != std::errc()) return std::nullopt;  // digits beyond any disk number
    return n;
  }
  return std::nullopt;
}

std::optional<std::string> letraDaParticao(std::string_view dependente) {
  constexpr std::string_view marca = "DeviceID=\"";
  for (std::size_t i = dependente.find(marca); i != std::string_view::npos; i = dependente.find(marca, i + 1)) {
    std::string_view resto = dependente.substr(i + marca.size());
    if (resto.size() >= 3 && resto[0] >= 'A' && resto[0] <= 'Z' && resto[1] == ':' && resto[2] == '"')
      return std::string(resto.substr(0, 2));
  }
  return std::nullopt;
}

std::string letraDoWindows(std::string_view pasta) {
  std::string_view l = pasta.substr(0, 2);
  if (l.size() == 2 && l[1] == '\\') l = l.substr(0, 1);
  return texto::maiusculas(l);
}

std::optional<int64_t> numeroDoDisco(std::string_view id) {
  if (id.empty() || !std::all_of(id.begin(), id.end(), ehDigito)) return std::nullopt;
  int64_t n = 0;
  auto [p, ec] = std::from_chars(id.data(), id.data() + id.size(), n);
  if (ec != std::errc()) return std::nullopt;
  return n;
}

Disco* discoDeIndice(Ficha& f, int64_t indice) {
  for (auto& d : f.Discos)
    if (d && d->Indice == indice) return d.get();
  return nullptr;
}

void lerDiscos(Ficha& f, const Plataforma& p) {
  std::vector<linhaDiscoFisico> fisicos;
  if (auto r = consultar(p.wmi, nsCimv2, "Win32_DiskDrive", "", fisicos, 30s); !r)
    f.aviso("Não li os discos: %v", r.error());
  for (const auto& l : fisicos) {
    auto d = novoDisco(l);
    tipoEBarramento(*d, p);
    f.Discos.push_back(std::move(d));
  }
  std::stable_sort(
      f.Discos.begin(), f.Discos.end(),
      [](const std::shared_ptr<Disco>& a, const std::shared_ptr<Disco>& b) { return a->Indice < b->Indice; });
  aplicarStorage(f, p);

  std::vector<linhaDiscoLogico> logicos;
  if (auto r = consultar(p.wmi, nsCimv2, "Win32_LogicalDisk", "WHERE DriveType = 2 OR DriveType = 3", logicos, 30s); !r)
    f.aviso("Não li as partições: %v", r.error());
  const auto letras = letrasDosDiscos(p);
  const std::string letraWindows = letraDoWindows(windowsDir(p));

  for (const auto& l : logicos) {
    if (l.Size == 0) continue;  // a card reader without a card
    Volume v;
    v.Letra = l.DeviceID;
    v.Nome = l.VolumeName;
    v.Sistema = l.FileSystem;
    v.TotalGB = static_cast<double>(l.Size) / 1e9;
    v.LivreGB = static_cast<double>(l.FreeSpace) / 1e9;
    v.EhWindows = texto::maiusculas(l.DeviceID) == letraWindows;
    v.Removivel = l.DriveType == 2;
    if (auto it = letras.find(texto::maiusculas(l.DeviceID)); it != letras.end()) v.Disco = it->second;
    if (v.EhWindows && v.Disco >= 0)
      if (Disco* d = discoDeIndice(f, v.Disco)) d->Windows = true;
    f.Volumes.push_back(std::move(v));
  }
}
