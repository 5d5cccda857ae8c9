// The app-mode browser that shows the program window: Edge or Chrome on
// Windows, started bare (no tabs, no address bar) with a profile of its own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/erro.h"
#include "platform/plataforma.h"

/// Where navegadorApp looks.
struct FontesNavegador {
  Registro* registro = nullptr;  // none: the App Paths are skipped
  std::function<std::optional<std::string>(const std::string&)> variavel;  // environment
  std::function<bool(const std::string&)> existe;                          // a file exists
};

/// The browser path, or empty: the App Paths default value of msedge.exe
/// (machine, then user), of chrome.exe (same), then the usual install
/// folders of Edge and Chrome; the first that exists, quotes removed.
std::string navegadorApp(const FontesNavegador& f);

/// The first of chromium, chromium-browser and google-chrome found on
/// `path` (folders separated by ':'), or empty.
std::string navegadorNoPath(std::string_view path, const std::function<bool(const std::string&)>& executavel);

/// The browser of this build: on Windows navegadorApp over the system; on
/// the host build (which runs against a simulated computer) a Chromium of
/// the host's PATH.
std::string navegadorApp(const Plataforma& p);

/// The arguments that start `navegador` as the window at `endereco`, with
/// its profile in "ZelkRaraduzida-janela" under `pastaTemporaria`.
std::vector<std::string> argumentosJanelaApp(const std::string& endereco, const std::string& pastaTemporaria);

/// Starts the browser without waiting; the start error, if any.
Falha abrirJanelaApp(Programas& programas, const std::string& navegador, const std::string& endereco,
                     const std::string& pastaTemporaria);
