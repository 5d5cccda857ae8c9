// Inside of the simulated computer: the model read from the file and the
// records of what was asked. Only the simulated/ sources include this.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "base/texto.h"
#include "platform/lixeira.h"
#include "platform/simulated/computador.h"
#include "platform/simulated/hardware_simulado.h"

namespace simulado {

struct EntradaWMI {
  std::vector<LinhaWMI> linhas;
  std::optional<std::string> erro;   // fails with this text after the rows
  bool demora = false;               // never answers
};

struct NamespaceWMI {
  std::map<std::string, EntradaWMI> entradas;   // key as written in the file
};

struct EntradaPrograma {
  std::string programa;                  // lower case, without folder and ".exe"
  std::vector<std::string> contem;
  std::string saida;
  int codigo = 0;
  bool demora = false;
};

// A Windows path's drive and parts; nothing when it names no drive.
struct CaminhoWindows {
  char letra = 'C';
  std::vector<std::string> partes;
};
std::optional<CaminhoWindows> analisarCaminho(std::string_view s);

using texto::minusculasASCII;
// "ABC.exe", "C:\x\abc.EXE" and "abc" all give "abc".
std::string nomeDoPrograma(std::string_view programa);
// "{{hoje}}", "{{hoje-3}}" (2026-03-07) and "{{hoje-3:cim}}" (20260307), dates in UTC.
std::string expandirDatas(std::string_view s);
// Registry key names: roots spelt out, no trailing backslash.
std::string normalizarChave(std::string_view chave);

// "processos", "emUso" and "lixeira", for the cleanup's facilities.
struct SecaoLimpeza {
  std::optional<std::vector<std::string>> processos;   // nothing: the snapshot fails
  std::set<std::string> emUso;                         // in the form the cleanup compares
  std::optional<uint32_t> erroConsulta;                // the bin's size query fails with this
  TamanhoLixeira lixeira;
  uint32_t esvaziar = 0;                               // the shell's answer to emptying it
};

// "pawnio", and the "hardware" its modules answer from.
struct SecaoPawnIO {
  bool servico = false;
  std::string versao = "2.0.0";
  std::string instalar = "ok";      // "ok", "falha", "sem-versao"
  int falhasAntes = 0;
  std::string desinstalar = "ok";   // "ok", "falha"
  std::vector<std::string> infs{"oem42.inf"};
  bool recusaModulos = false;
  std::optional<DescricaoHardware> hardware;   // nothing: the modules are not emulated
};

// What one counter path answers: one value, one per instance, or nothing valid.
struct LeituraContador {
  std::optional<double> valor;
  std::optional<std::vector<double>> instancias;
};

struct AdaptadorGrafico {
  std::optional<uint32_t> decimos;   // tenths of a degree; nothing: the query fails
};

// "contadores".
struct SecaoContadores {
  std::string pdh = "ausente";   // "ok", "ausente", "recusa"
  std::map<std::string, LeituraContador> ingles, localizado;   // keys in lower case
  bool graficos = false;
  std::optional<uint32_t> quantos;
  std::vector<AdaptadorGrafico> adaptadores;
};

// The readers of those sections, from the file's top object. Their errors
// name the place but not the file.
Resultado<SecaoLimpeza> lerLimpeza(const nlohmann::ordered_json& raiz);
Resultado<SecaoPawnIO> lerPawnIO(const nlohmann::ordered_json& raiz);
Resultado<SecaoContadores> lerContadores(const nlohmann::ordered_json& raiz);

}  // namespace simulado

struct ComputadorSimulado::Dados {
  OpcoesComputador op;
  nlohmann::ordered_json original;   // for the copy the elevated relaunch loads

  std::string descricao;
  bool admin = false;
  bool elevacaoAceita = false;
  double escalaDosLimites = 1.0;
  std::string nomeMaquina;
  std::vector<std::pair<std::string, std::string>> ambiente;
  std::optional<std::string> documentos;   // Windows path; nothing when the known folder fails
  std::map<std::string, simulado::NamespaceWMI> wmi;   // namespace in lower case
  std::vector<simulado::EntradaPrograma> programas;
  std::vector<ChaveRegistro> registro;
  std::vector<DiscoSimulado> discos;
  std::vector<VolumeSimulado> volumes;
  StatusMemoria memoria;
  StatusEnergia energia;

  // The sections only one facility reads. A damaged one fails that facility
  // alone, when it is made, and its message names the file as `nomeCurto`:
  // the file's name without its folder, "embutido" for a text.
  std::string nomeCurto = "embutido";
  Resultado<simulado::SecaoLimpeza> limpeza;
  Resultado<simulado::SecaoPawnIO> pawnio;
  Resultado<simulado::SecaoContadores> contadores;

  std::filesystem::path sandbox;
  std::atomic<bool> donoDoSandbox{false};   // a fresh temporary folder, removed at the end

  mutable std::mutex mu;
  std::vector<ConsultaFeita> consultas;
  std::vector<ProgramaPedido> pedidos;
  std::vector<PedidoElevacao> elevacoes;
  std::vector<uint32_t> estados;
  std::vector<ComandoDisco> comandosDisco;
  uint32_t estadoAtual = 0x80000000u;   // ES_CONTINUOUS

  std::mutex muEspera;
  std::condition_variable cvEspera;
  bool liberado = false;
};

namespace simulado {
// Environment variables compared without regard to case, as on Windows.
std::optional<std::string> variavelDe(const ComputadorSimulado::Dados& d, std::string_view nome);
// The Windows path of the temporary folder: TEMP, TMP, the profile's, the Windows one.
std::string pastaTemporariaJanela(const ComputadorSimulado::Dados& d);
}  // namespace simulado
