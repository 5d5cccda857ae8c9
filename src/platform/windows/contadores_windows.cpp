#include "platform/windows/contadores_windows.h"

#include <windows.h>
#include <pdh.h>
#include <pdhmsg.h>

#include <cstddef>
#include <cstring>
#include <mutex>

#include "base/formato.h"
#include "platform/windows/comum_windows.h"

namespace {

using win::bibliotecaDoSistema;
using win::funcao;

// The PDH calls used, loaded once.
struct Pdh {
  using AbrirFn = PDH_STATUS(WINAPI*)(LPCWSTR, DWORD_PTR, PDH_HQUERY*);
  using AdicionarFn = PDH_STATUS(WINAPI*)(PDH_HQUERY, LPCWSTR, DWORD_PTR, PDH_HCOUNTER*);
  using ColetarFn = PDH_STATUS(WINAPI*)(PDH_HQUERY);
  using ValorFn = PDH_STATUS(WINAPI*)(PDH_HCOUNTER, DWORD, LPDWORD, PPDH_FMT_COUNTERVALUE);
  using ListaFn = PDH_STATUS(WINAPI*)(PDH_HCOUNTER, DWORD, LPDWORD, LPDWORD, PPDH_FMT_COUNTERVALUE_ITEM_W);
  using FecharFn = PDH_STATUS(WINAPI*)(PDH_HQUERY);

  HMODULE m = nullptr;
  AbrirFn abrir = nullptr;
  AdicionarFn ingles = nullptr;   // Vista and later
  AdicionarFn localizado = nullptr;
  ColetarFn coletar = nullptr;
  ValorFn valor = nullptr;
  ListaFn lista = nullptr;
  FecharFn fechar = nullptr;

  static const Pdh& dll() {
    static const Pdh p = [] {
      Pdh x;
      x.m = bibliotecaDoSistema(L"pdh.dll");
      x.abrir = funcao<AbrirFn>(x.m, "PdhOpenQueryW");
      x.ingles = funcao<AdicionarFn>(x.m, "PdhAddEnglishCounterW");
      x.localizado = funcao<AdicionarFn>(x.m, "PdhAddCounterW");
      x.coletar = funcao<ColetarFn>(x.m, "PdhCollectQueryData");
      x.valor = funcao<ValorFn>(x.m, "PdhGetFormattedCounterValue");
      x.lista = funcao<ListaFn>(x.m, "PdhGetFormattedCounterArrayW");
      x.fechar = funcao<FecharFn>(x.m, "PdhCloseQuery");
      return x;
    }();
    return p;
  }
};

bool statusValido(DWORD s) { return s == PDH_CSTATUS_VALID_DATA || s == PDH_CSTATUS_NEW_DATA; }

class ConsultaWindows final : public ConsultaPDH {
 public:
  ConsultaWindows(const Pdh& p, PDH_HQUERY q) : p_(p), q_(q) {}
  ~ConsultaWindows() override { fechar(); }

  std::optional<ContadorPDH> adicionarIngles(const std::string& caminho) override {
    return adicionar(p_.ingles, caminho);
  }
  std::optional<ContadorPDH> adicionarLocalizado(const std::string& caminho) override {
    return adicionar(p_.localizado, caminho);
  }

  bool coletar() override { return q_ && p_.coletar && p_.coletar(q_) == ERROR_SUCCESS; }

  std::optional<double> valor(ContadorPDH c, bool semTeto) override {
    if (!q_ || !p_.valor || !c) return std::nullopt;
    PDH_FMT_COUNTERVALUE v{};
    DWORD tipo = 0;
    DWORD formato = PDH_FMT_DOUBLE | (semTeto ? PDH_FMT_NOCAP100 : 0);
    if (p_.valor(reinterpret_cast<PDH_HCOUNTER>(c), formato, &tipo, &v) != ERROR_SUCCESS) return std::nullopt;
    if (!statusValido(v.CStatus)) return std::nullopt;
    return v.doubleValue;
  }

  std::optional<std::vector<double>> valores(ContadorPDH c) override {
    if (!q_ || !p_.lista || !c) return std::nullopt;
    auto h = reinterpret_cast<PDH_HCOUNTER>(c);
    DWORD tamanho = 0, itens = 0;
    if (p_.lista(h, PDH_FMT_DOUBLE, &tamanho, &itens, nullptr) != static_cast<PDH_STATUS>(PDH_MORE_DATA) ||
        tamanho == 0)
      return std::nullopt;
    // The items are followed by their instance names in the same buffer.
    std::vector<std::max_align_t> buf(tamanho / sizeof(std::max_align_t) + 1);
    auto* lista = reinterpret_cast<PPDH_FMT_COUNTERVALUE_ITEM_W>(buf.data());
    if (p_.lista(h, PDH_FMT_DOUBLE, &tamanho, &itens, lista) != ERROR_SUCCESS) return std::nullopt;
    std::vector<double> r;
    for (DWORD i = 0; i < itens; ++i)
      if (statusValido(lista[i].FmtValue.CStatus)) r.push_back(lista[i].FmtValue.doubleValue);
    return r;
  }

  void fechar() override {
    if (q_ && p_.fechar) p_.fechar(q_);
    q_ = nullptr;
  }

 private:
  std::optional<ContadorPDH> adicionar(Pdh::AdicionarFn f, const std::string& caminho) {
    if (!q_ || !f) return std::nullopt;
    PDH_HCOUNTER c = nullptr;
    if (f(q_, win::largo(caminho).c_str(), 0, &c) != ERROR_SUCCESS || !c) return std::nullopt;
    return reinterpret_cast<ContadorPDH>(c);
  }

  const Pdh& p_;
  PDH_HQUERY q_ = nullptr;
};

// The graphics kernel's records, as d3dkmthk.h declares them (MinGW has no
// copy of that header).
using HandleKMT = UINT;
struct InfoAdaptador {   // D3DKMT_ADAPTERINFO
  HandleKMT hAdapter;
  LUID AdapterLuid;
  ULONG NumOfSources;
  BOOL bPrecisePresentRegionsPreferred;
};
static_assert(sizeof(InfoAdaptador) == tamanhoInfoAdaptador);
static_assert(offsetof(InfoAdaptador, hAdapter) == 0);
struct EnumerarAdaptadores2 {   // D3DKMT_ENUMADAPTERS2
  ULONG NumAdapters;
  InfoAdaptador* pAdapters;
};
struct ConsultaAdaptador {   // D3DKMT_QUERYADAPTERINFO
  HandleKMT hAdapter;
  UINT Type;
  void* pPrivateDriverData;
  UINT PrivateDriverDataSize;
};
static_assert(offsetof(ConsultaAdaptador, pPrivateDriverData) == 8);
static_assert(sizeof(ConsultaAdaptador) == 24);
struct FecharAdaptador {   // D3DKMT_CLOSEADAPTER
  HandleKMT hAdapter;
};
// D3DKMT_ADAPTER_PERFDATA, only to check where the temperature sits.
struct DesempenhoAdaptador {
  UINT32 PhysicalAdapterIndex;
  ULONGLONG MemoryFrequency, MaxMemoryFrequency, MaxMemoryFrequencyOC, MemoryBandwidth, PCIEBandwidth;
  ULONG FanRPM, Power, Temperature;
  UCHAR PowerStateOverride;
};
static_assert(sizeof(DesempenhoAdaptador) == tamanhoDesempenhoAdaptador);
static_assert(offsetof(DesempenhoAdaptador, Temperature) == temperaturaDesempenhoAdaptador);

struct Kmt {
  using EnumerarFn = LONG(APIENTRY*)(EnumerarAdaptadores2*);
  using ConsultarFn = LONG(APIENTRY*)(const ConsultaAdaptador*);
  using FecharFn = LONG(APIENTRY*)(const FecharAdaptador*);
  EnumerarFn enumerar = nullptr;   // Windows 8 and later
  ConsultarFn consultar = nullptr;
  FecharFn fechar = nullptr;

  static const Kmt& dll() {
    static const Kmt k = [] {
      Kmt x;
      HMODULE g = bibliotecaDoSistema(L"gdi32.dll");
      x.enumerar = funcao<EnumerarFn>(g, "D3DKMTEnumAdapters2");
      x.consultar = funcao<ConsultarFn>(g, "D3DKMTQueryAdapterInfo");
      x.fechar = funcao<FecharFn>(g, "D3DKMTCloseAdapter");
      return x;
    }();
    return k;
  }
};

class ContadoresWindows final : public Contadores {
 public:
  Resultado<std::unique_ptr<ConsultaPDH>> abrirConsulta() override {
    const Pdh& p = Pdh::dll();
    if (!p.m) return falha("a biblioteca de contadores de desempenho (pdh.dll) não está disponível");
    if (!p.abrir) return falha("a biblioteca de contadores de desempenho não tem PdhOpenQueryW");
    PDH_HQUERY q = nullptr;
    PDH_STATUS s = p.abrir(nullptr, 0, &q);
    if (s != ERROR_SUCCESS || !q)
      return falha(formatar("não consegui abrir a consulta de contadores: %s", win::causa(static_cast<DWORD>(s))),
                   static_cast<long>(s));
    return std::unique_ptr<ConsultaPDH>(std::make_unique<ConsultaWindows>(p, q));
  }

  bool temNucleoGrafico() override { return Kmt::dll().enumerar != nullptr; }

  std::optional<uint32_t> contarAdaptadores() override {
    const Kmt& k = Kmt::dll();
    if (!k.enumerar) return std::nullopt;
    EnumerarAdaptadores2 e{};
    if (k.enumerar(&e) != 0) return std::nullopt;
    return e.NumAdapters;
  }

  std::optional<std::vector<uint32_t>> listarAdaptadores(uint32_t n) override {
    const Kmt& k = Kmt::dll();
    if (!k.enumerar || n == 0) return std::nullopt;
    std::vector<InfoAdaptador> infos(n);
    EnumerarAdaptadores2 e{};
    e.NumAdapters = n;
    e.pAdapters = infos.data();
    if (k.enumerar(&e) != 0) return std::nullopt;
    std::vector<uint32_t> r;
    for (ULONG i = 0; i < e.NumAdapters && i < n; ++i) r.push_back(infos[i].hAdapter);
    return r;
  }

  std::optional<std::vector<uint8_t>> consultarAdaptador(uint32_t adaptador, uint32_t tipo,
                                                         std::size_t tamanho) override {
    const Kmt& k = Kmt::dll();
    if (!k.consultar || tamanho == 0 || tamanho > 65536) return std::nullopt;
    std::vector<uint8_t> buf(tamanho, 0);
    ConsultaAdaptador q{};
    q.hAdapter = adaptador;
    q.Type = tipo;
    q.pPrivateDriverData = buf.data();
    q.PrivateDriverDataSize = static_cast<UINT>(tamanho);
    if (k.consultar(&q) != 0) return std::nullopt;
    return buf;
  }

  void fecharAdaptador(uint32_t adaptador) override {
    const Kmt& k = Kmt::dll();
    if (!k.fechar) return;
    FecharAdaptador f{adaptador};
    k.fechar(&f);
  }
};

}  // namespace

namespace win {

std::shared_ptr<Contadores> novosContadores() { return std::make_shared<ContadoresWindows>(); }

}  // namespace win
