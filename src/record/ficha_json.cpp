#include "record/ficha_json.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include <boost/describe/bases.hpp>
#include <boost/describe/class.hpp>
#include <boost/describe/members.hpp>
#include <boost/mp11/algorithm.hpp>
#include <nlohmann/json.hpp>

#include "base/json.h"

using J = nlohmann::ordered_json;

// --- the records, each field once, in key order ----------------------------------
// The writer and the reader below walk these lists. A field left out is a
// working value and is not stored: FaseEstresse's mpixAntes and mpixFim,
// ResultadoOtimizacao::ArquivoRestaurar.

BOOST_DESCRIBE_STRUCT(Computador, (), (Fabricante, Modelo, NomeMaquina, Notebook))
BOOST_DESCRIBE_STRUCT(WindowsInfo, (), (Nome, Versao, Build, Bits, Instalado, LigadoDesde, NumBuild))
BOOST_DESCRIBE_STRUCT(CPUInfo, (), (Nome, Nucleos, Threads, MHz))
BOOST_DESCRIBE_STRUCT(Pente, (), (GB, Velocidade, Tipo, Fabricante, Modelo, Local, Soldada))
BOOST_DESCRIBE_STRUCT(MemoriaInfo, (), (TotalGB, Pentes, Slots, MaxGB, Tipo, Formato, Velocidade, SoldadaGB))
BOOST_DESCRIBE_STRUCT(PlacaInfo, (), (Fabricante, Modelo, BIOS, BIOSFabricante, Serie, BIOSData))
BOOST_DESCRIBE_STRUCT(Video, (), (Nome, MemMB, Integrada, Resolucao))
BOOST_DESCRIBE_STRUCT(SaudeDisco, (), (Fontes, PrevFalha, Realocados, Pendentes, Incorrigiveis, HorasLigado,
                                       Temperatura, Desgaste, ReservaDisp, ErrosMidia, AvisoCritico, TBGravados,
                                       StatusWindows))
BOOST_DESCRIBE_STRUCT(Disco, (), (Indice, Modelo, Serie, PNP, TamanhoGB, Barramento, SSD, TipoSabido, Externo,
                                  Windows, Saude, Teste, Varredura, ErrosRegistro))
BOOST_DESCRIBE_STRUCT(Volume, (), (Letra, Nome, Sistema, TotalGB, LivreGB, Disco, EhWindows, Removivel))
BOOST_DESCRIBE_STRUCT(Bateria, (), (ProjetadaMWh, AtualMWh, Desgaste, Ciclos, Carga, Nome))
BOOST_DESCRIBE_STRUCT(LeituraPlaca, (), (Nome, C))
BOOST_DESCRIBE_STRUCT(Ventoinha, (), (Nome, RPM, CPU, Bomba))
BOOST_DESCRIBE_STRUCT(Antivirus, (), (Nome, Ativo, Atualizado))
BOOST_DESCRIBE_STRUCT(Eventos, (), (Lido, HardwareGraves, HardwareCorrig, Desligamentos, TelasAzuis, ErrosDisco,
                                    ErrosPorDisco, UltimaTelaAzul))
BOOST_DESCRIBE_STRUCT(Ocorrencia, (), (Hora, Tipo, Texto))
BOOST_DESCRIBE_STRUCT(DiaHist, (), (Data, Ligado, TelasAzuis, Forcados, Ocorr))
BOOST_DESCRIBE_STRUCT(Historico, (), (Lido, Dias, TotalTelaAzul, TotalForcados, DiasLigado, DiasComProblema))
BOOST_DESCRIBE_STRUCT(Testes, (), (Memoria, Internet))
BOOST_DESCRIBE_STRUCT(ProgInicio, (), (Nome, NomeOriginal, Comando, Local, Quebrado, Falta))
BOOST_DESCRIBE_STRUCT(DispositivoRuim, (), (Nome, Codigo, Problema, Classe))
BOOST_DESCRIBE_STRUCT(Ficha, (), (Coletado, Admin, Computador, Windows, CPU, Memoria, Placa, Videos, Discos, Volumes,
                                  Bateria, TempACPI, TempCPU, TempPlaca, ChipPlaca, Ventoinhas, Sensores, Antivirus,
                                  WiFi, Eventos, Historico, Testes, Pecas, Inicializacao, TRIM, Dispositivos, Chipset,
                                  Modelo, Estresse, Desempenho, EstresseAnterior, Limpeza, Otimizacao, Avisos))

BOOST_DESCRIBE_STRUCT(TesteDisco, (), (Volume, EscritaMBs, LeituraMBs, AleatorioIOPS, LatenciaMs, Erro, Erros))
BOOST_DESCRIBE_STRUCT(VarreduraDisco, (), (Completa, PctLido, GBLidos, Segundos, MBs, Lentos, Erros, Mapa, Parou,
                                           Erro))
BOOST_DESCRIBE_STRUCT(TesteMemoria, (), (MBTestados, Erros, VelMBs, Erro))
BOOST_DESCRIBE_STRUCT(TesteInternet, (), (Conectado, PingMs, DownMbps, Erro))
BOOST_DESCRIBE_STRUCT(TesteTeclado, (), (Funcionaram, Defeito, Presas, Obs))
BOOST_DESCRIBE_STRUCT(TesteTela, (), (Defeitos, Obs))
BOOST_DESCRIBE_STRUCT(TestePecas, (), (Teclado, Tela))
BOOST_DESCRIBE_STRUCT(FaseEstresse, (), (Nome, Segundos, Resultado, Motivos, Erros, ClockInicioMHz, ClockFimMHz,
                                         ClockMinMHz, ClockMedioMHz, UsoMedio, TempMaxCPU, MBTestados, MBTotal, MBps,
                                         GPUNome, FPSInicio, FPSFim, FPSMedio, MpixSustentado, TempMaxGPU,
                                         PerdasDriver, QuadrosGPU, SegEscondida, PlacaMax, VentMax, CoolerParado,
                                         ClockSustentado, FPSSustentado, WHEA))
BOOST_DESCRIBE_STRUCT(ResultadoEstresse, (), (Minutos, Inicio, Fases, Resultado, WHEAGraves, WHEACorrig, NaBateria))
BOOST_DESCRIBE_STRUCT(ItemLimpo, (), (Nome, Bytes, Arquivos, Presos, Obs))
BOOST_DESCRIBE_STRUCT(ResultadoLimpeza, (), (Feita, Simulada, Itens, Total, Letra, LivreAntesGB, LivreDepoisGB,
                                             Lixeira, TRIM))
BOOST_DESCRIBE_STRUCT(ResultadoOtimizacao, (), (Simulada, Desligados, FalhaDesligar, PlanoAntes, PlanoDepois,
                                                TRIMLigado, Removidos, Restaurar))

BOOST_DESCRIBE_STRUCT(NotasDesempenho, (), (CPU1, CPUN, Memoria, Disco, Video, Geral))
BOOST_DESCRIBE_STRUCT(MedidasDesempenho, (), (CPU1, CPUN, Threads, MemGBs, DiscoNome, DiscoLeitura, DiscoEscrita,
                                              DiscoIOPS, GPUNome, GPUMpix, Notas))
BOOST_DESCRIBE_STRUCT(ComparacaoBase, (), (Total, Minimo, Percentil))
BOOST_DESCRIBE_STRUCT(DesempenhoAntes, (MedidasDesempenho), (Quando, Atendimento))
BOOST_DESCRIBE_STRUCT(Desempenho, (MedidasDesempenho), (Medido, PC, Base, Antes))

BOOST_DESCRIBE_STRUCT(InfoChipset, (), (Nome, Marca, Soquete, Memoria, MaxGB, M2, CPUMax, Obs, Win11))
BOOST_DESCRIBE_STRUCT(ModeloBase, (), (Nome, M2, SoldadaGB, MaxGB, Obs, Atualizado, Origem, Confianca, MemoriaTipo,
                                       Slots, MaxMHz, M2Detalhe, Sata25, Soquete, CPUMax, Dicas, Fonte))
BOOST_DESCRIBE_STRUCT(BaseModelos, (), (Modelos))

namespace {

// --- where a record departs from the general rule -----------------------------------

struct FormaComum {
  // The keys in field order; none given: the field names.
  static constexpr std::array<std::string_view, 0> chaves{};
  // How many of the record's own fields come before the fields of its base.
  static constexpr std::size_t antesDaBase = 0;
  // Fields left out when empty (a text or list), zero or absent, except these keys.
  static constexpr bool deixaDeForaVazios = false;
  static constexpr std::array<std::string_view, 0> sempre{};
};

template <typename T>
struct Forma : FormaComum {};

// The measures stand among the record's own members, after the first two.
template <>
struct Forma<DesempenhoAntes> : FormaComum {
  static constexpr std::size_t antesDaBase = 2;
};
template <>
struct Forma<Desempenho> : FormaComum {
  static constexpr std::size_t antesDaBase = 2;
};

// The shop network's answer and the model base keep their own lower-case keys.
template <>
struct Forma<ComparacaoBase> : FormaComum {
  static constexpr std::array<std::string_view, 3> chaves{"total", "minimo", "percentil"};
};
template <>
struct Forma<ModeloBase> : FormaComum {
  static constexpr std::array<std::string_view, 17> chaves{
      "nome",  "m2",      "soldada_gb", "max_gb", "obs",     "atualizado", "origem", "confianca", "memoria_tipo",
      "slots", "max_mhz", "m2_detalhe", "sata25", "soquete", "cpu_max",    "dicas",  "fonte"};
  static constexpr bool deixaDeForaVazios = true;
  static constexpr std::array<std::string_view, 5> sempre{"nome", "m2", "soldada_gb", "max_gb", "atualizado"};
};
template <>
struct Forma<BaseModelos> : FormaComum {
  static constexpr std::array<std::string_view, 1> chaves{"modelos"};
};

template <typename T>
concept Descrito = boost::describe::has_describe_members<T>::value;

template <typename T>
using Proprios = boost::describe::describe_members<T, boost::describe::mod_public>;
template <typename T>
using Bases = boost::describe::describe_bases<T, boost::describe::mod_public>;

template <typename T, std::size_t I>
constexpr std::string_view chave() {
  if constexpr (Forma<T>::chaves.empty()) {
    return boost::mp11::mp_at_c<Proprios<T>, I>::name;
  } else {
    return Forma<T>::chaves[I];
  }
}

// A key of its own must still be the field's name, apart from case and "_",
// so that a list out of step with the fields does not build.
constexpr bool mesmoNome(std::string_view chave, std::string_view campo) {
  std::size_t i = 0;
  for (char c : chave) {
    if (c == '_') continue;
    if (i == campo.size()) return false;
    char d = campo[i++];
    if (d >= 'A' && d <= 'Z') d = static_cast<char>(d - 'A' + 'a');
    if (c != d) return false;
  }
  return i == campo.size();
}

// A record's keys of its own, the place of its base and the keys it always
// writes fit its fields.
template <typename T>
constexpr bool formaConfere() {
  constexpr std::size_t n = boost::mp11::mp_size<Proprios<T>>::value;
  constexpr auto& chaves = Forma<T>::chaves;
  if (!chaves.empty()) {
    if (chaves.size() != n) return false;
    bool certo = true;
    boost::mp11::mp_for_each<boost::mp11::mp_iota_c<n>>([&](auto i) {
      if (!mesmoNome(chaves[i], boost::mp11::mp_at_c<Proprios<T>, i>::name)) certo = false;
    });
    if (!certo) return false;
  }
  if (Forma<T>::antesDaBase > n) return false;
  for (std::string_view s : Forma<T>::sempre) {
    bool achou = false;
    boost::mp11::mp_for_each<boost::mp11::mp_iota_c<n>>([&](auto i) {
      if (chave<T, i>() == s) achou = true;
    });
    if (!achou) return false;
  }
  return true;
}

template <typename T, std::size_t I>
constexpr bool sempreEscrita() {
  for (std::string_view s : Forma<T>::sempre)
    if (s == chave<T, I>()) return true;
  return false;
}

bool vazio(const std::string& s) { return s.empty(); }
bool vazio(int64_t n) { return n == 0; }
template <typename T>
bool vazio(const std::vector<T>& lista) { return lista.empty(); }
template <typename T>
bool vazio(const std::optional<T>& p) { return !p; }

// --- writing: one overload per kind of field ------------------------------------------

J escrever(const std::string& s) { return s; }
J escrever(int64_t n) { return n; }
J escrever(double d) { return d; }
J escrever(bool b) { return b; }
J escrever(const Tempo& t) { return t.rfc3339(); }
template <Descrito T>
J escrever(const T& registro);
template <typename T>
J escrever(const std::shared_ptr<T>& p);
template <typename T>
J escrever(const std::optional<T>& p);
template <typename T>
J escrever(const std::vector<T>& lista);
template <typename V>
J escrever(const std::map<int64_t, V>& m);
template <typename V>
J escrever(const std::map<std::string, V>& m);

template <Descrito T>
void escreverCampos(J& j, const T& v) {
  static_assert(formaConfere<T>());
  constexpr std::size_t n = boost::mp11::mp_size<Proprios<T>>::value;
  boost::mp11::mp_for_each<boost::mp11::mp_iota_c<n + 1>>([&](auto i) {
    if constexpr (i == Forma<T>::antesDaBase) {
      boost::mp11::mp_for_each<Bases<T>>([&](auto b) {
        escreverCampos(j, static_cast<const typename decltype(b)::type&>(v));
      });
    }
    if constexpr (i < n) {
      using D = boost::mp11::mp_at_c<Proprios<T>, i>;
      const auto& campo = v.*D::pointer;
      if constexpr (Forma<T>::deixaDeForaVazios && !sempreEscrita<T, i>()) {
        if (vazio(campo)) return;
      }
      j[std::string(chave<T, i>())] = escrever(campo);
    }
  });
}

template <Descrito T>
J escrever(const T& registro) {
  J j = J::object();
  escreverCampos(j, registro);
  return j;
}

template <typename T>
J escrever(const std::shared_ptr<T>& p) {
  return p ? escrever(*p) : J(nullptr);
}

template <typename T>
J escrever(const std::optional<T>& p) {
  return p ? escrever(*p) : J(nullptr);
}

template <typename T>
J escrever(const std::vector<T>& lista) {
  if (lista.empty()) return nullptr;
  J a = J::array();
  for (const auto& x : lista) a.push_back(escrever(x));
  return a;
}

// Maps are always objects, even when empty: a reader that adds entries to
// what it loaded must find an object there. Number keys are decimal.
template <typename V>
J escrever(const std::map<int64_t, V>& m) {
  J o = J::object();
  for (const auto& [k, v] : m) o[std::to_string(k)] = escrever(v);
  return o;
}

template <typename V>
J escrever(const std::map<std::string, V>& m) {
  J o = J::object();
  for (const auto& [k, v] : m) o[k] = escrever(v);
  return o;
}

// --- reading: the record was reset, so a field not read keeps its initial value ------

// Texts, numbers, times, lists of them and the maps of numbers: base/json reads them.
template <typename T>
  requires requires(const J& o, T& d) { jsonCampo(o, std::string_view{}, d); }
void ler(const J& o, std::string_view k, T& d) {
  jsonCampo(o, k, d);
}

template <Descrito T>
void lerRegistro(const J& j, T& v);

template <Descrito T>
void ler(const J& o, std::string_view k, T& registro) {
  const J* v = jsonMembro(o, k);
  if (v && v->is_object()) lerRegistro(*v, registro);
}

template <Descrito T>
void ler(const J& o, std::string_view k, std::shared_ptr<T>& p) {
  p.reset();
  const J* v = jsonMembro(o, k);
  if (!v || !v->is_object()) return;
  p = std::make_shared<T>();
  lerRegistro(*v, *p);
}

template <typename T>
void ler(const J& o, std::string_view k, std::optional<T>& p) {
  p.reset();
  if constexpr (Descrito<T>) {
    const J* v = jsonMembro(o, k);
    if (!v || !v->is_object()) return;
    lerRegistro(*v, p.emplace());
  } else {
    T valor{};
    if (jsonCampo(o, k, valor)) p = valor;
  }
}

// Lists of records; elements that are not objects are dropped.
template <Descrito T>
void ler(const J& o, std::string_view k, std::vector<T>& lista) {
  lista.clear();
  jsonCadaItem(o, k, [&](const J& e) {
    if (!e.is_object()) return;
    lerRegistro(e, lista.emplace_back());
  });
}

template <Descrito T>
void ler(const J& o, std::string_view k, std::vector<std::shared_ptr<T>>& lista) {
  lista.clear();
  jsonCadaItem(o, k, [&](const J& e) {
    if (!e.is_object()) return;
    auto p = std::make_shared<T>();
    lerRegistro(e, *p);
    lista.push_back(std::move(p));
  });
}

// Records by text key; members that are not objects are dropped.
template <Descrito T>
void ler(const J& o, std::string_view k, std::map<std::string, T>& m) {
  m.clear();
  const J* v = jsonMembro(o, k);
  if (!v || !v->is_object()) return;
  for (auto it = v->begin(); it != v->end(); ++it) {
    if (!it.value().is_object()) continue;
    lerRegistro(it.value(), m[it.key()]);
  }
}

template <Descrito T>
void lerCampos(const J& j, T& v) {
  boost::mp11::mp_for_each<Bases<T>>([&](auto b) { lerCampos(j, static_cast<typename decltype(b)::type&>(v)); });
  constexpr std::size_t n = boost::mp11::mp_size<Proprios<T>>::value;
  boost::mp11::mp_for_each<boost::mp11::mp_iota_c<n>>([&](auto i) {
    using D = boost::mp11::mp_at_c<Proprios<T>, i>;
    ler(j, chave<T, i>(), v.*D::pointer);
  });
}

template <Descrito T>
void lerRegistro(const J& j, T& v) {
  v = {};
  lerCampos(j, v);
}

}  // namespace

#define ZR_JSON_DESCRITO(T)                                   \
  void to_json(J& j, const T& valor) { j = escrever(valor); }   \
  void from_json(const J& j, T& valor) { lerRegistro(j, valor); }

ZR_JSON_DESCRITO(Ficha)
ZR_JSON_DESCRITO(Computador)
ZR_JSON_DESCRITO(WindowsInfo)
ZR_JSON_DESCRITO(CPUInfo)
ZR_JSON_DESCRITO(MemoriaInfo)
ZR_JSON_DESCRITO(Pente)
ZR_JSON_DESCRITO(PlacaInfo)
ZR_JSON_DESCRITO(Video)
ZR_JSON_DESCRITO(Disco)
ZR_JSON_DESCRITO(SaudeDisco)
ZR_JSON_DESCRITO(Volume)
ZR_JSON_DESCRITO(Bateria)
ZR_JSON_DESCRITO(LeituraPlaca)
ZR_JSON_DESCRITO(Ventoinha)
ZR_JSON_DESCRITO(Antivirus)
ZR_JSON_DESCRITO(Eventos)
ZR_JSON_DESCRITO(Historico)
ZR_JSON_DESCRITO(DiaHist)
ZR_JSON_DESCRITO(Ocorrencia)
ZR_JSON_DESCRITO(Testes)
ZR_JSON_DESCRITO(ProgInicio)
ZR_JSON_DESCRITO(DispositivoRuim)

ZR_JSON_DESCRITO(TesteDisco)
ZR_JSON_DESCRITO(VarreduraDisco)
ZR_JSON_DESCRITO(TesteMemoria)
ZR_JSON_DESCRITO(TesteInternet)
ZR_JSON_DESCRITO(TestePecas)
ZR_JSON_DESCRITO(TesteTeclado)
ZR_JSON_DESCRITO(TesteTela)
ZR_JSON_DESCRITO(ResultadoEstresse)
ZR_JSON_DESCRITO(FaseEstresse)
ZR_JSON_DESCRITO(ResultadoLimpeza)
ZR_JSON_DESCRITO(ItemLimpo)
ZR_JSON_DESCRITO(ResultadoOtimizacao)

ZR_JSON_DESCRITO(Desempenho)
ZR_JSON_DESCRITO(DesempenhoAntes)
ZR_JSON_DESCRITO(MedidasDesempenho)
ZR_JSON_DESCRITO(NotasDesempenho)
ZR_JSON_DESCRITO(ComparacaoBase)

ZR_JSON_DESCRITO(InfoChipset)
ZR_JSON_DESCRITO(ModeloBase)
ZR_JSON_DESCRITO(BaseModelos)

#undef ZR_JSON_DESCRITO

// --- the whole record as text -----------------------------------------------------

std::string fichaParaJSON(const Ficha& f) { return jsonTexto(escrever(f), 2); }

Resultado<Ficha> fichaDeJSON(std::string_view texto) {
  auto j = jsonLer(texto);
  if (!j) return std::unexpected(j.error());
  if (!j->is_object()) return falha("os dados do computador não são um objeto JSON");
  Ficha f;
  try {
    from_json(*j, f);
  } catch (const J::exception&) {
    // The readers check every type first; this only guards against a slip.
    return falha("não consegui ler os dados do computador");
  }
  return f;
}
