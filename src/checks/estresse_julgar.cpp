/*
 * Turns the figures of a finished phase into a verdict and a list of reasons. julgarFase resets
 * both and runs its checks in a fixed order; each hit goes through Juiz, which adds the reason and
 * can raise the verdict but not lower it, by the ranking of gravidadeEstresse. The worker counts
 * and the video flag decide which checks apply. The caller must fill in the figures first and make
 * its own changes to the verdict afterwards.
 */
#include "checks/estresse_julgar.h"

#include "base/formato.h"
#include "base/texto.h"
#include "knowledge/placa.h"
#include "dialogo/dialogo.h"

// "aprovado" and any unknown text rank 0, so neither can replace another verdict in falhou.
int gravidadeEstresse(std::string_view v) {
  if (v == "reprovado") return 3;
  if (v == "atencao") return 2;
  if (v == "nao_testado") return 1;
  return 0;
}

namespace {

std::string contagem(int64_t n, const char* um, const char* varios) {
  if (n == 1) return std::string("1 ") + um;
  return num(static_cast<double>(n), 0) + " " + varios;
}

struct Juiz {
  FaseEstresse& f;
  // The reason is added even when the verdict stays: a phase already "reprovado" that also ran hot
  // keeps its verdict and lists both reasons.
  void falhou(const char* veredito, std::string motivo) {
    if (gravidadeEstresse(veredito) > gravidadeEstresse(f.Resultado)) f.Resultado = veredito;
    f.Motivos.push_back(std::move(motivo));
  }
};

}  // namespace

void julgarFase(FaseEstresse& f, const std::string& nome, int p, int m, bool v, std::chrono::nanoseconds d,
                VideoEstresse* servidor) {
  (void)nome;  // the plan, not the name, decides which checks apply
  f.Resultado = "aprovado";
  f.Motivos.clear();
  Juiz j{f};
  const bool soVideo = v && p == 0 && m == 0;
  // Only the two slowdown checks use this. The 4-minute test gives each phase exactly 60 s, which
  // just qualifies.
  const bool longa = d >= std::chrono::seconds(60);

  // 1. The test page.
  if (v && servidor) {
    const bool conectou = servidor->conectou();
    const estadoGPU e = servidor->estado();
    // A page without 3D may also have drawn no frames, so it is tested first, or it would be
    // reported as hidden. The hidden check needs more than half the time: in 60 s, 31 hidden
    // samples count as untested and 30 do not.
    if (conectou && e.Placa.empty())
      j.falhou("nao_testado", "o navegador não conseguiu usar o 3D da placa de vídeo (driver de vídeo faltando ou antigo)");
    else if (conectou && (f.QuadrosGPU == 0 || (f.Segundos > 0 && f.Segundos < 2 * f.SegEscondida)))
      j.falhou("nao_testado", "a janela do teste de vídeo ficou minimizada ou atrás de outra: o vídeo não foi testado direito");
    else if (!conectou)
      j.falhou("nao_testado", "a página de teste do vídeo não abriu (navegador fechado ou sem suporte a 3D)");
  }

  // 2. Computing errors, worded by what was loaded.
  if (f.Erros > 0) {
    // When only memory or only video was loaded, the source of the errors is known. With processor
    // workers the total may mix several sources, so the wording stays general.
    if (m > 0 && p == 0)
      j.falhou("reprovado", formatar("a memória errou %s: pente com defeito ou mal encaixado",
                                     contagem(f.Erros, "posição", "posições")));
    else if (v && p == 0)
      j.falhou("reprovado", formatar("a placa de vídeo calculou errado %s: superaquecimento, memória de vídeo ou driver",
                                     contagem(f.Erros, "vez", "vezes")));
    else
      j.falhou("reprovado", formatar("%s sob carga: instabilidade (temperatura, fonte, placa-mãe ou overclock)",
                                     contagem(f.Erros, "erro de cálculo", "erros de cálculo")));
  }

  // 3. Driver resets.
  if (v && f.PerdasDriver > 0)
    j.falhou("reprovado", formatar("o driver de vídeo travou e reiniciou %s", contagem(f.PerdasDriver, "vez", "vezes")));

  // 4. Clock falling with the heat: only the processor alone, long enough to warm up.
  if (longa && p > 0 && m == 0 && !v && f.ClockSustentado > 0 && f.ClockFimMHz > 0 &&
      100 - f.ClockFimMHz * 100 / f.ClockSustentado >= 25)
    j.falhou("atencao", formatar("o processador foi perdendo velocidade com o calor (%s → %s GHz): limpeza e pasta térmica",
                                 num(f.ClockSustentado / 1000, 1), num(f.ClockFimMHz / 1000, 1)));

  // 5. Processor heat.
  if (f.TempMaxCPU >= 95) j.falhou("atencao", formatar("chegou a %.0f °C (muito quente)", f.TempMaxCPU));

  // 6. How much of the memory could be tested (meaningless once it erred).
  if (m > 0 && p == 0 && f.MBTotal > 0 && f.Erros == 0) {
    // Whole percent, cut down: of 16384 MB, 1600 gives 9 and is untested, 6553 gives 39 and a
    // warning, 6554 gives 40 and passes.
    const int64_t q = f.MBTestados * 100 / f.MBTotal;
    const std::string testados = num(static_cast<double>(f.MBTestados) / 1024, 1);
    const std::string total = num(static_cast<double>(f.MBTotal) / 1024, 0);
    if (q < 10)
      j.falhou("nao_testado", formatar("só deu para testar %s GB de %s GB: a memória estava ocupada por outros programas "
                                       "(feche-os e teste de novo)",
                                       testados, total));
    else if (q < 40)
      j.falhou("atencao", formatar("testou %s GB de %s GB (o resto estava ocupado por outros programas)", testados, total));
  }

  // 7. Too few frames to call it a load.
  if (soVideo && f.QuadrosGPU > 0 && f.FPSMedio > 0 && f.FPSMedio < 5 && f.Resultado != "nao_testado")
    j.falhou("nao_testado", formatar("o navegador desenhou só %.0f quadro(s) por segundo: a janela do teste ficou atrás "
                                     "de outra ou sem foco",
                                     f.FPSMedio));

  // 8. Video slowing down with the heat.
  if (soVideo && longa) {
    // Pixel throughput is preferred, and the frame rate serves only when it is missing. Both
    // branches require that the window was not hidden in any sample, since that alone would lower
    // the figures.
    if (f.mpixAntes > 0 && f.mpixFim > 0 && f.SegEscondida == 0) {
      // A fall from 200 to 150 gives 100 - 75 = 25, which just reaches the warning.
      const double queda = 100 - f.mpixFim * 100 / f.mpixAntes;
      if (queda >= 25) j.falhou("atencao", formatar("o vídeo foi perdendo desempenho esquentando (caiu %.0f%%)", queda));
    } else if (f.FPSSustentado > 0 && f.FPSFim > 0 && f.SegEscondida == 0 &&
               100 - f.FPSFim * 100 / f.FPSSustentado >= 25) {
      j.falhou("atencao", formatar("o vídeo foi perdendo desempenho esquentando (%.0f → %.0f FPS)", f.FPSSustentado,
                                   f.FPSFim));
    }
  }

  // 9. Video heat.
  if (v && f.TempMaxGPU >= 90) j.falhou("atencao", formatar("a placa de vídeo chegou a %.0f °C", f.TempMaxGPU));

  // 10. Processor fan.
  if (f.CoolerParado)
    j.falhou("atencao", "a ventoinha do processador ficou parada com o processador no máximo (confira o cooler e o "
                        "conector CPU_FAN)");

  // 11. Board temperatures against their limits under stress.
  for (const auto& l : f.PlacaMax) {
    // A limit of 0 or less switches the check off for that sensor. Each sensor over its limit adds
    // its own reason.
    const double limite = limitePlaca(l.Nome, true);
    if (limite > 0 && l.C >= limite)
      j.falhou("atencao", formatar("placa-mãe: %s chegou a %.0f °C (%s)", texto::minusculas(l.Nome), l.C, dicaPlaca(l.Nome)));
  }
}
