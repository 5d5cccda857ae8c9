// Test support for the cleanup: a simulated computer written in the test,
// with every facility the cleanup and the optimisation use, its sandbox
// reachable by Windows path, and the program window as a scripted fake.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/arquivos.h"
#include "platform/plataforma.h"
#include "platform/processos.h"
#include "platform/simulated/armazenamento_simulado.h"
#include "platform/simulated/computador.h"
#include "platform/simulated/limpeza_simulada.h"
#include "platform/simulated/registro_simulado.h"
#include "dialogo/dialogo.h"
#include "dialogo/teste/console.h"

namespace limpeza_teste {

using json = nlohmann::json;

// A process snapshot that changes between calls (the browser closed meanwhile).
class ProcessosRoteiro : public Processos {
 public:
  std::deque<std::vector<std::string>> fotos;
  int pedidos = 0;
  std::optional<std::vector<std::string>> nomes() override {
    ++pedidos;
    if (fotos.empty()) return std::vector<std::string>{};
    auto f = fotos.front();
    if (fotos.size() > 1) fotos.pop_front();
    return f;
  }
};

inline const char* ambientePadrao = R"({
  "SystemDrive": "C:", "SystemRoot": "C:\\Windows", "windir": "C:\\Windows",
  "USERPROFILE": "C:\\Users\\Ana", "TEMP": "C:\\Users\\Ana\\AppData\\Local\\Temp",
  "ProgramFiles": "C:\\Program Files"
})";

struct Maquina {
  json dados;
  std::shared_ptr<ComputadorSimulado> c;
  std::shared_ptr<RegistroSimulado> registro;
  std::shared_ptr<ArquivosSimulados> arquivos;
  std::shared_ptr<LixeiraSimulada> lixeira;
  Plataforma p;

  explicit Maquina(json d = json::object()) : dados(std::move(d)) {
    if (!dados.contains("ambiente")) dados["ambiente"] = json::parse(ambientePadrao);
    if (!dados.contains("admin")) dados["admin"] = true;
    // WMI answers no browser unless the test says otherwise.
    auto& cim = dados["wmi"]["root\\cimv2"];
    const char* consulta = "Win32_Process WHERE Name = 'chrome.exe' OR Name = 'msedge.exe' OR Name = 'firefox.exe'";
    if (!cim.contains(consulta)) cim[consulta] = json::array();
    auto r = ComputadorSimulado::carregar(dados.dump(), {});
    if (!r) {
      ADD_FAILURE() << r.error().mensagem;
      return;
    }
    c = *r;
    auto lz = limpezaSimulada(c, dados.dump(), "teste");
    if (!lz) {
      ADD_FAILURE() << lz.error().mensagem;
      return;
    }
    registro = registroSimulado(c);
    arquivos = lz->arquivos;
    lixeira = lz->lixeira;
    p.sistema = c;
    p.wmi = c;
    p.programas = c;
    p.registro = registro;
    p.arquivos = arquivos;
    p.processos = lz->processos;
    p.lixeira = lixeira;
    p.armazenamento = armazenamentoSimulado(c);
  }

  // The host path of a Windows path of this computer.
  fs::path host(const std::string& janela) const { return caminho(*c->caminhoNoHost(janela)); }

  // A file of `tamanho` bytes modified `horas` ago.
  void arquivo(const std::string& janela, uint64_t tamanho, double horas = 0) const {
    fs::path h = host(janela);
    fs::create_directories(h.parent_path());
    {
      std::ofstream o(h, std::ios::binary | std::ios::trunc);
      o << std::string(static_cast<std::size_t>(std::min<uint64_t>(tamanho, 4096)), 'x');
    }
    if (tamanho > 4096) fs::resize_file(h, tamanho);   // sparse where the file system allows
    auto quando = std::chrono::file_clock::now() -
                  std::chrono::duration_cast<std::chrono::file_clock::duration>(std::chrono::duration<double, std::ratio<3600>>(horas));
    fs::last_write_time(h, quando);
  }
  void pasta(const std::string& janela) const { fs::create_directories(host(janela)); }
  // A symbolic link at `janela` to the host folder or file `alvo`; false when
  // the host cannot make one.
  bool link(const std::string& janela, const fs::path& alvo) const {
    fs::path h = host(janela);
    fs::create_directories(h.parent_path());
    std::error_code ec;
    if (fs::is_directory(alvo))
      fs::create_directory_symlink(alvo, h, ec);
    else
      fs::create_symlink(alvo, h, ec);
    return !ec;
  }
  bool existe(const std::string& janela) const {
    std::error_code ec;
    return fs::exists(fs::symlink_status(host(janela), ec));
  }
};

// The dialogue through a scripted program window; auto mode off.
class Dialogo {
 public:
  std::shared_ptr<JanelaFalsa> janela = std::make_shared<JanelaFalsa>();
  Dialogo() {
    definirAuto(false);
    definirJanela(janela);
  }
  ~Dialogo() {
    definirAuto(false);
    definirJanela(nullptr);
  }
  std::vector<std::string> titulos() const {
    std::vector<std::string> r;
    for (const auto& q : janela->perguntas) r.push_back(q.titulo.empty() ? q.texto : q.titulo);
    return r;
  }
  bool perguntou(const std::string& inicio) const {
    for (const auto& t : titulos())
      if (t.rfind(inicio, 0) == 0) return true;
    return false;
  }
};

}  // namespace limpeza_teste
