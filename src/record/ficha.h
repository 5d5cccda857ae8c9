// The computer record of one run: everything read from the computer and every
// result the later phases attach. Created once by the collection driver,
// filled in place by each phase, then only read by the evaluation and the
// report. It carries no lock: only the main run task touches it.
//
// Missing readings: numeric health values that no source gave are -1; an
// absent sub-record is an empty pointer (no battery, a test that did not run).
// Disk and volume sizes are decimal GB (10^9 bytes); memory sizes are GB of 2^30 bytes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/formato.h"
#include "base/tempo.h"
#include "record/resultados.h"

struct Computador {
  std::string Fabricante;   // display name; empty when the maker was a placeholder
  std::string Modelo;       // empty when a placeholder
  std::string NomeMaquina;
  bool Notebook = false;
};

struct WindowsInfo {
  std::string Nome;         // edition, without a leading "Microsoft "
  std::string Versao;       // major.minor.build
  std::string Build;
  std::string Bits;         // architecture text, in the installation's language
  Tempo Instalado;          // zero when not known
  Tempo LigadoDesde;        // last boot; zero when not known
  int64_t NumBuild = 0;     // `Build` as a number; 0 when not a number
};

struct CPUInfo {
  std::string Nome;
  int64_t Nucleos = 0;   // summed over all sockets
  int64_t Threads = 0;   // logical processors, summed over all sockets
  int64_t MHz = 0;       // maximum clock
};

struct Pente {
  double GB = 0;          // 2^30 bytes
  int64_t Velocidade = 0; // MHz
  std::string Tipo;
  std::string Fabricante; // empty when unknown
  std::string Modelo;     // part number
  std::string Local;      // socket label as the firmware names it
  bool Soldada = false;
};

struct MemoriaInfo {
  double TotalGB = 0;        // 2^30 bytes
  std::vector<Pente> Pentes; // in the order Windows lists them
  int64_t Slots = 0;         // 0 when not known
  double MaxGB = 0;          // 0 when not known
  std::string Tipo;          // memory generation; empty when not known
  std::string Formato;       // "DIMM" or "SODIMM"
  int64_t Velocidade = 0;    // lowest module speed, MHz; 0 when not known
  double SoldadaGB = 0;      // counted on portables only
};

struct PlacaInfo {
  std::string Fabricante;
  std::string Modelo;
  std::string BIOS;
  std::string BIOSFabricante;
  std::string Serie;     // empty when a placeholder
  Tempo BIOSData;        // zero when not known
};

struct Video {
  std::string Nome;
  int64_t MemMB = 0;       // from the 32-bit WMI counter, so at most 4095
  bool Integrada = false;  // integrated or virtual adapter
  std::string Resolucao;   // "1920 × 1080"; empty when not known
};

// Health readings of one disk. Every number starts at -1: no source gave it.
struct SaudeDisco {
  std::vector<std::string> Fontes;  // "SMART", "NVMe", "Windows", as they answered
  bool PrevFalha = false;
  int64_t Realocados = -1;
  int64_t Pendentes = -1;
  int64_t Incorrigiveis = -1;
  int64_t HorasLigado = -1;
  int64_t Temperatura = -1;   // °C
  int64_t Desgaste = -1;      // % of rated life used (SSD)
  int64_t ReservaDisp = -1;   // available spare, % (SSD)
  int64_t ErrosMidia = -1;    // NVMe
  int64_t AvisoCritico = -1;  // NVMe critical-warning bits
  double TBGravados = -1.0;   // 10^12 bytes
  std::string StatusWindows;
};

struct Disco {
  int64_t Indice = 0;      // the N of PhysicalDriveN
  std::string Modelo;
  std::string Serie;
  std::string PNP;         // Plug and Play id; the key of discoPorInstancia
  double TamanhoGB = 0;
  std::string Barramento;
  bool SSD = false;
  bool TipoSabido = false; // `SSD` is known, not guessed to be false
  bool Externo = false;    // USB, SD, MMC or removable
  bool Windows = false;    // holds the Windows volume
  SaudeDisco Saude;
  std::shared_ptr<TesteDisco> Teste;
  std::shared_ptr<VarreduraDisco> Varredura;
  int64_t ErrosRegistro = 0;  // disk errors logged for this disk in 30 days
};

struct Volume {
  std::string Letra;     // with colon
  std::string Nome;
  std::string Sistema;   // file system
  double TotalGB = 0;
  double LivreGB = 0;
  int64_t Disco = -1;    // `Indice` of the disk that holds it; -1 when not known
  bool EhWindows = false;
  bool Removivel = false;
};

struct Bateria {
  int64_t ProjetadaMWh = 0;  // 0 when not known
  int64_t AtualMWh = 0;      // full-charge capacity; 0 when not known
  double Desgaste = -1;      // %, never below 0; -1 when not known
  int64_t Ciclos = 0;
  int64_t Carga = 0;         // %
  std::string Nome;
};

struct Antivirus {
  std::string Nome;
  bool Ativo = false;       // real-time protection on
  bool Atualizado = false;  // signatures up to date
};

struct Eventos {
  bool Lido = false;
  int64_t HardwareGraves = 0;  // 30 days
  int64_t HardwareCorrig = 0;  // 30 days
  int64_t Desligamentos = 0;   // unexpected shutdowns, 30 days
  int64_t TelasAzuis = 0;      // 90 days
  int64_t ErrosDisco = 0;      // internal disks, 30 days
  std::map<int64_t, int64_t> ErrosPorDisco;  // disk number -> errors, all disks
  std::string UltimaTelaAzul;  // dd/mm/yyyy; empty when none
};

struct Ocorrencia {
  std::string Hora;   // HH:MM
  std::string Tipo;   // "tela_azul" or "forcado"
  std::string Texto;
};

struct DiaHist {
  std::string Data;   // yyyy-mm-dd
  bool Ligado = false;
  int64_t TelasAzuis = 0;
  int64_t Forcados = 0;
  std::vector<Ocorrencia> Ocorr;  // sorted by Hora
};

struct Historico {
  bool Lido = false;
  std::vector<DiaHist> Dias;  // 60 days, oldest first, the last is today
  int64_t TotalTelaAzul = 0;
  int64_t TotalForcados = 0;
  int64_t DiasLigado = 0;
  int64_t DiasComProblema = 0;
};

struct Testes {
  std::shared_ptr<TesteMemoria> Memoria;
  std::shared_ptr<TesteInternet> Internet;
};

struct ProgInicio {
  std::string Nome;          // friendly name
  std::string NomeOriginal;  // the entry's own name
  std::string Comando;
  std::string Local;         // registry key or startup folder
  bool Quebrado = false;     // the program file is missing
  std::string Falta;         // the missing file's path
};

struct DispositivoRuim {
  std::string Nome;      // "Dispositivo desconhecido" when Windows gives none
  int64_t Codigo = 0;    // Device Manager problem code
  std::string Problema;
  std::string Classe;
};

// Member types are written with "::" where a member has its type's name.
struct Ficha {
  Tempo Coletado;   // set by the collection driver when it creates the record
  bool Admin = false;  // set by the collection driver when it creates the record
  ::Computador Computador;
  WindowsInfo Windows;
  CPUInfo CPU;
  MemoriaInfo Memoria;
  PlacaInfo Placa;
  std::vector<Video> Videos;
  std::vector<std::shared_ptr<Disco>> Discos;  // sorted by Indice
  std::vector<Volume> Volumes;
  std::shared_ptr<::Bateria> Bateria;          // empty: no battery
  std::vector<double> TempACPI;                // °C, only values strictly between 30 and 115
  double TempCPU = 0;                          // °C; 0 when not read
  std::vector<LeituraPlaca> TempPlaca;
  std::string ChipPlaca;
  std::vector<Ventoinha> Ventoinhas;
  std::string Sensores;
  std::vector<::Antivirus> Antivirus;
  std::vector<std::string> WiFi;
  ::Eventos Eventos;
  std::shared_ptr<::Historico> Historico;
  ::Testes Testes;
  std::shared_ptr<TestePecas> Pecas;
  std::vector<ProgInicio> Inicializacao;       // sorted by name
  int64_t TRIM = -1;                           // -1 not known, 0 off, 1 on
  std::vector<DispositivoRuim> Dispositivos;
  std::shared_ptr<InfoChipset> Chipset;
  std::shared_ptr<ModeloBase> Modelo;
  std::shared_ptr<ResultadoEstresse> Estresse;
  std::shared_ptr<::Desempenho> Desempenho;
  std::string EstresseAnterior;
  std::shared_ptr<ResultadoLimpeza> Limpeza;
  std::shared_ptr<ResultadoOtimizacao> Otimizacao;
  std::vector<std::string> Avisos;             // in the order raised

  // Appends a warning. Readings say "Não li ...: %v" with the error as the value.
  template <typename... A>
  void aviso(std::string_view formato, const A&... valores) {
    Avisos.push_back(formatar(formato, valores...));
  }

  // The system disk: the first disk marked `Windows`; failing that the first
  // internal one; nullptr when every disk is external or there is none.
  Disco* DiscoWindows();
  const Disco* DiscoWindows() const;

  // The first volume that holds the Windows folder, or nullptr.
  Volume* VolumeWindows();
  const Volume* VolumeWindows() const;

  // Maker and model as the customer knows the computer ("Dell Latitude
  // 3420"); the board's maker and model when the computer's model is empty
  // or a placeholder, as home-built desktops have; trimmed.
  std::string NomeEquipamento() const;

  // The disk a WMI storage-driver instance name belongs to: the first disk
  // whose PNP id starts the instance name, both in upper case (the instance
  // usually adds "_0"). Disks without a PNP id never match.
  Disco* discoPorInstancia(std::string_view instancia);
  const Disco* discoPorInstancia(std::string_view instancia) const;
};
