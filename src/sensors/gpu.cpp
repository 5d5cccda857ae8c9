#include "sensors/gpu.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>

#include "base/texto.h"
#include "platform/arquivos_sistema.h"
#include "platform/plataforma.h"
#include "platform/sistema.h"

using namespace std::chrono_literals;

namespace {

constexpr uint32_t adaptadoresDemais = 33;     // more than any computer has: a broken answer
constexpr double gpuMinima = 15, gpuMaxima = 125;
constexpr const char* nvidiaProgramFiles = "C:\\Program Files\\NVIDIA Corporation\\NVSMI\\nvidia-smi.exe";

}  // namespace

double temperaturaD3DKMT(Contadores& c) {
  if (!c.temNucleoGrafico()) return 0;
  auto n = c.contarAdaptadores();
  if (!n || *n == 0 || *n >= adaptadoresDemais) return 0;
  auto lista = c.listarAdaptadores(*n);
  if (!lista) return 0;
  double maior = 0;
  for (uint32_t a : *lista) {
    auto buf = c.consultarAdaptador(a, tipoDesempenhoAdaptador, tamanhoDesempenhoAdaptador);
    if (buf && buf->size() >= temperaturaDesempenhoAdaptador + 4) {
      uint32_t decimos = 0;
      for (int b = 0; b < 4; ++b) decimos |= static_cast<uint32_t>((*buf)[temperaturaDesempenhoAdaptador + b]) << (8 * b);
      double t = decimos / 10.0;
      if (t > gpuMinima && t < gpuMaxima) maior = std::max(maior, t);
    }
    c.fecharAdaptador(a);
  }
  return maior;
}

std::string acharNvidiaSmi(Sistema& sistema, ArquivosSistema& arquivos) {
  std::string windows = sistema.pastaDoWindows();
  while (!windows.empty() && (windows.back() == '\\' || windows.back() == '/')) windows.pop_back();
  if (!windows.empty()) {
    std::string p = windows + "\\System32\\nvidia-smi.exe";
    if (arquivos.existe(p)) return p;
  }
  if (arquivos.existe(nvidiaProgramFiles)) return nvidiaProgramFiles;
  return {};
}

double maiorTemperaturaNvidia(std::string_view saida) {
  double maior = 0;
  for (const auto& linha : texto::dividir(saida, "\n")) {
    std::string l = texto::aparar(linha);
    if (l.empty()) continue;
    double v = 0;
    auto [fim, ec] = std::from_chars(l.data(), l.data() + l.size(), v);
    if (ec != std::errc() || fim != l.data() + l.size()) continue;
    if (v < gpuMaxima) maior = std::max(maior, v);
  }
  return maior;
}

double temperaturaNvidia(Programas& programas, const std::string& caminho) {
  if (caminho.empty()) return 0;
  auto r = programas.rodar(5s, caminho, {"--query-gpu=temperature.gpu", "--format=csv,noheader,nounits"});
  if (r.erro) return 0;
  return maiorTemperaturaNvidia(r.saida);
}

FontesGPU fontesGPU(const Plataforma& p) {
  FontesGPU f;
  f.contadores = p.contadores;
  f.programas = p.programas;
  if (p.sistema && p.arquivos) f.nvidia = acharNvidiaSmi(*p.sistema, *p.arquivos);
  return f;
}

LeituraGPU lerGPU(const FontesGPU& f) {
  if (f.contadores)
    if (double t = temperaturaD3DKMT(*f.contadores); t > 0) return {"Windows", t};
  if (f.programas)
    if (double t = temperaturaNvidia(*f.programas, f.nvidia); t > 0) return {"NVIDIA", t};
  return {};
}
