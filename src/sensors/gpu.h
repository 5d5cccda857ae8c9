// The video card's temperature: from the graphics kernel's adapter
// performance data, or else from NVIDIA's command-line tool. Keeps no
// state; the stress test reads it every third sample.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/contadores.h"
#include "platform/programas.h"

struct Plataforma;
class Sistema;
class ArquivosSistema;

/// One reading: "Windows" (graphics kernel), "NVIDIA" (the tool), or empty
/// with 0 when neither gave a temperature.
struct LeituraGPU {
  std::string Fonte;
  double Temperatura = 0;
};

/// What lerGPU reads from. `nvidia` is found once, at program start.
struct FontesGPU {
  std::shared_ptr<Contadores> contadores;   // may be null
  std::shared_ptr<Programas> programas;     // may be null
  std::string nvidia;                       // path of nvidia-smi.exe; empty when not found
};

/// The highest adapter temperature the graphics kernel reports, strictly
/// between 15 and 125 °C; 0 when none (no kernel support, no adapters, 33
/// or more, every query failed or gave 0).
double temperaturaD3DKMT(Contadores& contadores);

/// The path of nvidia-smi.exe: the Windows folder's System32, else
/// "C:\Program Files\NVIDIA Corporation\NVSMI\nvidia-smi.exe", the first
/// that exists; empty when neither does.
std::string acharNvidiaSmi(Sistema& sistema, ArquivosSistema& arquivos);

/// Runs the tool (hidden, 5 s) asking for the temperature and returns the
/// highest value below 125; 0 with no tool, a failed run or no number.
double temperaturaNvidia(Programas& programas, const std::string& caminho);

/// The highest number below 125 among the tool's output lines; 0 when none.
double maiorTemperaturaNvidia(std::string_view saida);

/// The sources of the platform, looking for the tool now.
FontesGPU fontesGPU(const Plataforma& p);

/// The graphics kernel's value when above 0, else the tool's when above 0.
LeituraGPU lerGPU(const FontesGPU& fontes);
