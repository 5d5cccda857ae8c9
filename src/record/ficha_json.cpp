#include "record/ficha_json.h"

#include <nlohmann/json.hpp>

#include "base/json.h"

using J = nlohmann::ordered_json;

namespace {

// --- writing: one overload per kind of field -------------------------------

J escrever(const std::string& s) { return s; }
J escrever(int64_t n) { return n; }
J escrever(double d) { return d; }
J escrever(bool b) { return b; }
J escrever(const Tempo& t) { return t.rfc3339(); }

J escrever(const std::map<int64_t, int64_t>& m) {
  J o = J::object();
  for (const auto& [k, v] : m) o[std::to_string(k)] = v;
  return o;
}

J escrever(const std::map<std::string, double>& m) {
  J o = J::object();
  for (const auto& [k, v] : m) o[k] = v;
  return o;
}

// A record: its own to_json.
template <typename T>
J escrever(const T& registro) {
  J j;
  to_json(j, registro);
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

// --- reading: the record was reset, so a field not read keeps its initial value

void ler(const J& o, std::string_view k, std::string& d) { jsonCampo(o, k, d); }
void ler(const J& o, std::string_view k, int64_t& d) { jsonCampo(o, k, d); }
void ler(const J& o, std::string_view k, double& d) { jsonCampo(o, k, d); }
void ler(const J& o, std::string_view k, bool& d) { jsonCampo(o, k, d); }
void ler(const J& o, std::string_view k, Tempo& d) { jsonCampo(o, k, d); }
void ler(const J& o, std::string_view k, std::vector<std::string>& d) { jsonCampo(o, k, d); }
void ler(const J& o, std::string_view k, std::vector<double>& d) { jsonCampo(o, k, d); }
void ler(const J& o, std::string_view k, std::map<int64_t, int64_t>& d) { jsonCampo(o, k, d); }
void ler(const J& o, std::string_view k, std::map<std::string, double>& d) { jsonCampo(o, k, d); }

template <typename T>
void ler(const J& o, std::string_view k, T& registro) {
  const J* v = jsonMembro(o, k);
  if (v && v->is_object()) from_json(*v, registro);
}

template <typename T>
void ler(const J& o, std::string_view k, std::shared_ptr<T>& p) {
  p.reset();
  const J* v = jsonMembro(o, k);
  if (!v || !v->is_object()) return;
  p = std::make_shared<T>();
  from_json(*v, *p);
}

template <typename T>
void ler(const J& o, std::string_view k, std::optional<T>& p) {
  p.reset();
  const J* v = jsonMembro(o, k);
  if (!v || !v->is_object()) return;
  from_json(*v, p.emplace());
}

// Lists of records; elements that are not objects are dropped.
template <typename T>
void ler(const J& o, std::string_view k, std::vector<T>& lista) {
  lista.clear();
  jsonCadaItem(o, k, [&](const J& e) {
    if (!e.is_object()) return;
    from_json(e, lista.emplace_back());
  });
}

template <typename T>
void ler(const J& o, std::string_view k, std::vector<std::shared_ptr<T>>& lista) {
  lista.clear();
  jsonCadaItem(o, k, [&](const J& e) {
    if (!e.is_object()) return;
    auto p = std::make_shared<T>();
    from_json(e, *p);
    lista.push_back(std::move(p));
  });
}

}  // namespace

// Key = field name, by construction.
#define W(campo) j[#campo] = escrever(v.campo)
#define R(campo) ler(j, #campo, v.campo)

// --- the computer record ------------------------------------------------------

void to_json(J& j, const Computador& v) {
  j = J::object();
  W(Fabricante); W(Modelo); W(NomeMaquina); W(Notebook);
}
void from_json(const J& j, Computador& v) {
  v = {};
  R(Fabricante); R(Modelo); R(NomeMaquina); R(Notebook);
}

void to_json(J& j, const WindowsInfo& v) {
  j = J::object();
  W(Nome); W(Versao); W(Build); W(Bits); W(Instalado); W(LigadoDesde); W(NumBuild);
}
void from_json(const J& j, WindowsInfo& v) {
  v = {};
  R(Nome); R(Versao); R(Build); R(Bits); R(Instalado); R(LigadoDesde); R(NumBuild);
}

void to_json(J& j, const CPUInfo& v) {
  j = J::object();
  W(Nome); W(Nucleos); W(Threads); W(MHz);
}
void from_json(const J& j, CPUInfo& v) {
  v = {};
  R(Nome); R(Nucleos); R(Threads); R(MHz);
}

void to_json(J& j, const Pente& v) {
  j = J::object();
  W(GB); W(Velocidade); W(Tipo); W(Fabricante); W(Modelo); W(Local); W(Soldada);
}
void from_json(const J& j, Pente& v) {
  v = {};
  R(GB); R(Velocidade); R(Tipo); R(Fabricante); R(Modelo); R(Local); R(Soldada);
}

void to_json(J& j, const MemoriaInfo& v) {
  j = J::object();
  W(TotalGB); W(Pentes); W(Slots); W(MaxGB); W(Tipo); W(Formato); W(Velocidade); W(SoldadaGB);
}
void from_json(const J& j, MemoriaInfo& v) {
  v = {};
  R(TotalGB); R(Pentes); R(Slots); R(MaxGB); R(Tipo); R(Formato); R(Velocidade); R(SoldadaGB);
}

void to_json(J& j, const PlacaInfo& v) {
  j = J::object();
  W(Fabricante); W(Modelo); W(BIOS); W(BIOSFabricante); W(Serie); W(BIOSData);
}
void from_json(const J& j, PlacaInfo& v) {
  v = {};
  R(Fabricante); R(Modelo); R(BIOS); R(BIOSFabricante); R(Serie); R(BIOSData);
}

void to_json(J& j, const Video& v) {
  j = J::object();
  W(Nome); W(MemMB); W(Integrada); W(Resolucao);
}
void from_json(const J& j, Video& v) {
  v = {};
  R(Nome); R(MemMB); R(Integrada); R(Resolucao);
}

void to_json(J& j, const SaudeDisco& v) {
  j = J::object();
  W(Fontes); W(PrevFalha); W(Realocados); W(Pendentes); W(Incorrigiveis); W(HorasLigado); W(Temperatura);
  W(Desgaste); W(ReservaDisp); W(ErrosMidia); W(AvisoCritico); W(TBGravados); W(StatusWindows);
}
void from_json(const J& j, SaudeDisco& v) {
  v = {};
  R(Fontes); R(PrevFalha); R(Realocados); R(Pendentes); R(Incorrigiveis); R(HorasLigado); R(Temperatura);
  R(Desgaste); R(ReservaDisp); R(ErrosMidia); R(AvisoCritico); R(TBGravados); R(StatusWindows);
}

void to_json(J& j, const Disco& v) {
  j = J::object();
  W(Indice); W(Modelo); W(Serie); W(PNP); W(TamanhoGB); W(Barramento); W(SSD); W(TipoSabido); W(Externo);
  W(Windows); W(Saude); W(Teste); W(Varredura); W(ErrosRegistro);
}
void from_json(const J& j, Disco& v) {
  v = {};
  R(Indice); R(Modelo); R(Serie); R(PNP); R(TamanhoGB); R(Barramento); R(SSD); R(TipoSabido); R(Externo);
  R(Windows); R(Saude); R(Teste); R(Varredura); R(ErrosRegistro);
}

void to_json(J& j, const Volume& v) {
  j = J::object();
  W(Letra); W(Nome); W(Sistema); W(TotalGB); W(LivreGB); W(Disco); W(EhWindows); W(Removivel);
}
void from_json(const J& j, Volume& v) {
  v = {};
  R(Letra); R(Nome); R(Sistema); R(TotalGB); R(LivreGB); R(Disco); R(EhWindows); R(Removivel);
}

void to_json(J& j, const Bateria& v) {
  j = J::object();
  W(ProjetadaMWh); W(AtualMWh); W(Desgaste); W(Ciclos); W(Carga); W(Nome);
}
void from_json(const J& j, Bateria& v) {
  v = {};
  R(ProjetadaMWh); R(AtualMWh); R(Desgaste); R(Ciclos); R(Carga); R(Nome);
}

void to_json(J& j, const LeituraPlaca& v) {
  j = J::object();
  W(Nome); W(C);
}
void from_json(const J& j, LeituraPlaca& v) {
  v = {};
  R(Nome); R(C);
}

void to_json(J& j, const Ventoinha& v) {
  j = J::object();
  W(Nome); W(RPM); W(CPU); W(Bomba);
}
void from_json(const J& j, Ventoinha& v) {
  v = {};
  R(Nome); R(RPM); R(CPU); R(Bomba);
}

void to_json(J& j, const Antivirus& v) {
  j = J::object();
  W(Nome); W(Ativo); W(Atualizado);
}
void from_json(const J& j, Antivirus& v) {
  v = {};
  R(Nome); R(Ativo); R(Atualizado);
}

void to_json(J& j, const Eventos& v) {
  j = J::object();
  W(Lido); W(HardwareGraves); W(HardwareCorrig); W(Desligamentos); W(TelasAzuis); W(ErrosDisco);
  W(ErrosPorDisco); W(UltimaTelaAzul);
}
void from_json(const J& j, Eventos& v) {
  v = {};
  R(Lido); R(HardwareGraves); R(HardwareCorrig); R(Desligamentos); R(TelasAzuis); R(ErrosDisco);
  R(ErrosPorDisco); R(UltimaTelaAzul);
}

void to_json(J& j, const Ocorrencia& v) {
  j = J::object();
  W(Hora); W(Tipo); W(Texto);
}
void from_json(const J& j, Ocorrencia& v) {
  v = {};
  R(Hora); R(Tipo); R(Texto);
}

void to_json(J& j, const DiaHist& v) {
  j = J::object();
  W(Data); W(Ligado); W(TelasAzuis); W(Forcados); W(Ocorr);
}
void from_json(const J& j, DiaHist& v) {
  v = {};
  R(Data); R(Ligado); R(TelasAzuis); R(Forcados); R(Ocorr);
}

void to_json(J& j, const Historico& v) {
  j = J::object();
  W(Lido); W(Dias); W(TotalTelaAzul); W(TotalForcados); W(DiasLigado); W(DiasComProblema);
}
void from_json(const J& j, Historico& v) {
  v = {};
  R(Lido); R(Dias); R(TotalTelaAzul); R(TotalForcados); R(DiasLigado); R(DiasComProblema);
}

void to_json(J& j, const Testes& v) {
  j = J::object();
  W(Memoria); W(Internet);
}
void from_json(const J& j, Testes& v) {
  v = {};
  R(Memoria); R(Internet);
}

void to_json(J& j, const ProgInicio& v) {
  j = J::object();
  W(Nome); W(NomeOriginal); W(Comando); W(Local); W(Quebrado); W(Falta);
}
void from_json(const J& j, ProgInicio& v) {
  v = {};
  R(Nome); R(NomeOriginal); R(Comando); R(Local); R(Quebrado); R(Falta);
}

void to_json(J& j, const DispositivoRuim& v) {
  j = J::object();
  W(Nome); W(Codigo); W(Problema); W(Classe);
}
void from_json(const J& j, DispositivoRuim& v) {
  v = {};
  R(Nome); R(Codigo); R(Problema); R(Classe);
}

void to_json(J& j, const Ficha& v) {
  j = J::object();
  W(Coletado); W(Admin); W(Computador); W(Windows); W(CPU); W(Memoria); W(Placa); W(Videos); W(Discos);
  W(Volumes); W(Bateria); W(TempACPI); W(TempCPU); W(TempPlaca); W(ChipPlaca); W(Ventoinhas); W(Sensores);
  W(Antivirus); W(WiFi); W(Eventos); W(Historico); W(Testes); W(Pecas); W(Inicializacao); W(TRIM);
  W(Dispositivos); W(Chipset); W(Modelo); W(Estresse); W(Desempenho); W(EstresseAnterior); W(Limpeza);
  W(Otimizacao); W(Avisos);
}
void from_json(const J& j, Ficha& v) {
  v = {};
  R(Coletado); R(Admin); R(Computador); R(Windows); R(CPU); R(Memoria); R(Placa); R(Videos); R(Discos);
  R(Volumes); R(Bateria); R(TempACPI); R(TempCPU); R(TempPlaca); R(ChipPlaca); R(Ventoinhas); R(Sensores);
  R(Antivirus); R(WiFi); R(Eventos); R(Historico); R(Testes); R(Pecas); R(Inicializacao); R(TRIM);
  R(Dispositivos); R(Chipset); R(Modelo); R(Estresse); R(Desempenho); R(EstresseAnterior); R(Limpeza);
  R(Otimizacao); R(Avisos);
}

// --- tests ---------------------------------------------------------------------

void to_json(J& j, const TesteDisco& v) {
  j = J::object();
  W(Volume); W(EscritaMBs); W(LeituraMBs); W(AleatorioIOPS); W(LatenciaMs); W(Erro); W(Erros);
}
void from_json(const J& j, TesteDisco& v) {
  v = {};
  R(Volume); R(EscritaMBs); R(LeituraMBs); R(AleatorioIOPS); R(LatenciaMs); R(Erro); R(Erros);
}

void to_json(J& j, const VarreduraDisco& v) {
  j = J::object();
  W(Completa); W(PctLido); W(GBLidos); W(Segundos); W(MBs); W(Lentos); W(Erros); W(Mapa); W(Parou); W(Erro);
}
void from_json(const J& j, VarreduraDisco& v) {
  v = {};
  R(Completa); R(PctLido); R(GBLidos); R(Segundos); R(MBs); R(Lentos); R(Erros); R(Mapa); R(Parou); R(Erro);
}

void to_json(J& j, const TesteMemoria& v) {
  j = J::object();
  W(MBTestados); W(Erros); W(VelMBs); W(Erro);
}
void from_json(const J& j, TesteMemoria& v) {
  v = {};
  R(MBTestados); R(Erros); R(VelMBs); R(Erro);
}

void to_json(J& j, const TesteInternet& v) {
  j = J::object();
  W(Conectado); W(PingMs); W(DownMbps); W(Erro);
}
void from_json(const J& j, TesteInternet& v) {
  v = {};
  R(Conectado); R(PingMs); R(DownMbps); R(Erro);
}

void to_json(J& j, const TesteTeclado& v) {
  j = J::object();
  W(Funcionaram); W(Defeito); W(Presas); W(Obs);
}
void from_json(const J& j, TesteTeclado& v) {
  v = {};
  R(Funcionaram); R(Defeito); R(Presas); R(Obs);
}

void to_json(J& j, const TesteTela& v) {
  j = J::object();
  W(Defeitos); W(Obs);
}
void from_json(const J& j, TesteTela& v) {
  v = {};
  R(Defeitos); R(Obs);
}

void to_json(J& j, const TestePecas& v) {
  j = J::object();
  W(Teclado); W(Tela);
}
void from_json(const J& j, TestePecas& v) {
  v = {};
  R(Teclado); R(Tela);
}

// mpixAntes and mpixFim are working values of the test: not written.
void to_json(J& j, const FaseEstresse& v) {
  j = J::object();
  W(Nome); W(Segundos); W(Resultado); W(Motivos); W(Erros); W(ClockInicioMHz); W(ClockFimMHz); W(ClockMinMHz);
  W(ClockMedioMHz); W(UsoMedio); W(TempMaxCPU); W(MBTestados); W(MBTotal); W(MBps); W(GPUNome); W(FPSInicio);
  W(FPSFim); W(FPSMedio); W(MpixSustentado); W(TempMaxGPU); W(PerdasDriver); W(QuadrosGPU); W(SegEscondida);
  W(PlacaMax); W(VentMax); W(CoolerParado); W(ClockSustentado); W(FPSSustentado); W(WHEA);
}
void from_json(const J& j, FaseEstresse& v) {
  v = {};
  R(Nome); R(Segundos); R(Resultado); R(Motivos); R(Erros); R(ClockInicioMHz); R(ClockFimMHz); R(ClockMinMHz);
  R(ClockMedioMHz); R(UsoMedio); R(TempMaxCPU); R(MBTestados); R(MBTotal); R(MBps); R(GPUNome); R(FPSInicio);
  R(FPSFim); R(FPSMedio); R(MpixSustentado); R(TempMaxGPU); R(PerdasDriver); R(QuadrosGPU); R(SegEscondida);
  R(PlacaMax); R(VentMax); R(CoolerParado); R(ClockSustentado); R(FPSSustentado); R(WHEA);
}

void to_json(J& j, const ResultadoEstresse& v) {
  j = J::object();
  W(Minutos); W(Inicio); W(Fases); W(Resultado); W(WHEAGraves); W(WHEACorrig); W(NaBateria);
}
void from_json(const J& j, ResultadoEstresse& v) {
  v = {};
  R(Minutos); R(Inicio); R(Fases); R(Resultado); R(WHEAGraves); R(WHEACorrig); R(NaBateria);
}

void to_json(J& j, const ItemLimpo& v) {
  j = J::object();
  W(Nome); W(Bytes); W(Arquivos); W(Presos); W(Obs);
}
void from_json(const J& j, ItemLimpo& v) {
  v = {};
  R(Nome); R(Bytes); R(Arquivos); R(Presos); R(Obs);
}

void to_json(J& j, const ResultadoLimpeza& v) {
  j = J::object();
  W(Feita); W(Simulada); W(Itens); W(Total); W(Letra); W(LivreAntesGB); W(LivreDepoisGB); W(Lixeira); W(TRIM);
}
void from_json(const J& j, ResultadoLimpeza& v) {
  v = {};
  R(Feita); R(Simulada); R(Itens); R(Total); R(Letra); R(LivreAntesGB); R(LivreDepoisGB); R(Lixeira); R(TRIM);
}

void to_json(J& j, const ResultadoOtimizacao& v) {
  j = J::object();
  W(Simulada); W(Desligados); W(FalhaDesligar); W(PlanoAntes); W(PlanoDepois); W(TRIMLigado); W(Removidos);
  W(Restaurar);
}
void from_json(const J& j, ResultadoOtimizacao& v) {
  v = {};
  R(Simulada); R(Desligados); R(FalhaDesligar); R(PlanoAntes); R(PlanoDepois); R(TRIMLigado); R(Removidos);
  R(Restaurar);
}

// --- performance ---------------------------------------------------------------

namespace {

void escreverMedidas(J& j, const MedidasDesempenho& v) {
  W(CPU1); W(CPUN); W(Threads); W(MemGBs); W(DiscoNome); W(DiscoLeitura); W(DiscoEscrita); W(DiscoIOPS);
  W(GPUNome); W(GPUMpix); W(Notas);
}

void lerMedidas(const J& j, MedidasDesempenho& v) {
  R(CPU1); R(CPUN); R(Threads); R(MemGBs); R(DiscoNome); R(DiscoLeitura); R(DiscoEscrita); R(DiscoIOPS);
  R(GPUNome); R(GPUMpix); R(Notas);
}

}  // namespace

void to_json(J& j, const NotasDesempenho& v) {
  j = J::object();
  W(CPU1); W(CPUN); W(Memoria); W(Disco); W(Video); W(Geral);
}
void from_json(const J& j, NotasDesempenho& v) {
  v = {};
  R(CPU1); R(CPUN); R(Memoria); R(Disco); R(Video); R(Geral);
}

void to_json(J& j, const MedidasDesempenho& v) {
  j = J::object();
  escreverMedidas(j, v);
}
void from_json(const J& j, MedidasDesempenho& v) {
  v = {};
  lerMedidas(j, v);
}

void to_json(J& j, const ComparacaoBase& v) {
  j = J::object();
  j["total"] = v.Total;
  j["minimo"] = v.Minimo;
  j["percentil"] = escrever(v.Percentil);
}
void from_json(const J& j, ComparacaoBase& v) {
  v = {};
  ler(j, "total", v.Total);
  ler(j, "minimo", v.Minimo);
  ler(j, "percentil", v.Percentil);
}

void to_json(J& j, const DesempenhoAntes& v) {
  j = J::object();
  W(Quando); W(Atendimento);
  escreverMedidas(j, v);
}
void from_json(const J& j, DesempenhoAntes& v) {
  v = {};
  R(Quando); R(Atendimento);
  lerMedidas(j, v);
}

void to_json(J& j, const Desempenho& v) {
  j = J::object();
  W(Medido); W(PC);
  escreverMedidas(j, v);
  W(Base); W(Antes);
}
void from_json(const J& j, Desempenho& v) {
  v = {};
  R(Medido); R(PC);
  lerMedidas(j, v);
  R(Base); R(Antes);
}

// --- knowledge -----------------------------------------------------------------

void to_json(J& j, const InfoChipset& v) {
  j = J::object();
  W(Nome); W(Marca); W(Soquete); W(Memoria); W(MaxGB); W(M2); W(CPUMax); W(Obs); W(Win11);
}
void from_json(const J& j, InfoChipset& v) {
  v = {};
  R(Nome); R(Marca); R(Soquete); R(Memoria); R(MaxGB); R(M2); R(CPUMax); R(Obs); R(Win11);
}

void to_json(J& j, const ModeloBase& v) {
  j = J::object();
  auto texto = [&](const char* chave, const std::string& s) {
    if (!s.empty()) j[chave] = s;
  };
  j["nome"] = v.Nome;
  j["m2"] = v.M2;
  j["soldada_gb"] = v.SoldadaGB;
  j["max_gb"] = v.MaxGB;
  texto("obs", v.Obs);
  j["atualizado"] = v.Atualizado.rfc3339();
  texto("origem", v.Origem);
  texto("confianca", v.Confianca);
  texto("memoria_tipo", v.MemoriaTipo);
  if (v.Slots) j["slots"] = *v.Slots;
  if (v.MaxMHz != 0) j["max_mhz"] = v.MaxMHz;
  if (!v.M2Detalhe.empty()) j["m2_detalhe"] = jsonTextos(v.M2Detalhe);
  if (v.Sata25) j["sata25"] = *v.Sata25;
  texto("soquete", v.Soquete);
  texto("cpu_max", v.CPUMax);
  if (!v.Dicas.empty()) j["dicas"] = jsonTextos(v.Dicas);
  texto("fonte", v.Fonte);
}
void from_json(const J& j, ModeloBase& v) {
  v = {};
  ler(j, "nome", v.Nome);
  ler(j, "m2", v.M2);
  ler(j, "soldada_gb", v.SoldadaGB);
  ler(j, "max_gb", v.MaxGB);
  ler(j, "obs", v.Obs);
  ler(j, "atualizado", v.Atualizado);
  ler(j, "origem", v.Origem);
  ler(j, "confianca", v.Confianca);
  ler(j, "memoria_tipo", v.MemoriaTipo);
  int64_t slots = 0;
  if (jsonCampo(j, "slots", slots)) v.Slots = slots;
  ler(j, "max_mhz", v.MaxMHz);
  ler(j, "m2_detalhe", v.M2Detalhe);
  bool sata = false;
  if (jsonCampo(j, "sata25", sata)) v.Sata25 = sata;
  ler(j, "soquete", v.Soquete);
  ler(j, "cpu_max", v.CPUMax);
  ler(j, "dicas", v.Dicas);
  ler(j, "fonte", v.Fonte);
}

// Always an object, even when empty: a reader that adds entries to what it
// loaded must find a map there.
void to_json(J& j, const BaseModelos& v) {
  j = J::object();
  J modelos = J::object();
  for (const auto& [chave, m] : v.Modelos) modelos[chave] = escrever(m);
  j["modelos"] = std::move(modelos);
}
void from_json(const J& j, BaseModelos& v) {
  v = {};
  const J* modelos = jsonMembro(j, "modelos");
  if (!modelos || !modelos->is_object()) return;
  for (auto it = modelos->begin(); it != modelos->end(); ++it) {
    if (!it.value().is_object()) continue;
    from_json(it.value(), v.Modelos[it.key()]);
  }
}

#undef W
#undef R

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
