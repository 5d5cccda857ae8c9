#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "base/formato.h"
#include "platform/windows/ajudante_windows_test.h"
#include "platform/windows/comum_windows.h"

using namespace std::chrono_literals;

namespace {

struct CasoRodar {
  const char* nome;
  std::string programa;
  std::vector<std::string> argumentos;
  std::string saida;
  int codigo;  // -1: expect a start error
};

// Output, exit status and its error, and start errors, with real programs.
TEST(ProgramasWindows, RodarDevolveSaidaCodigoEErros) {
  auto p = programasReais();
  const std::string eu = ajudante::programa();
  wchar_t sis[MAX_PATH];
  const std::string cmdSemExe = win::estreito(sis, GetSystemDirectoryW(sis, MAX_PATH)) + "\\cmd";
  const CasoRodar casos[] = {
      {"eco do cmd", "cmd.exe", {"/c", "echo", "ola"}, "ola\r\n", 0},
      {"cmd sem .exe", "cmd", {"/c", "echo", "x"}, "x\r\n", 0},
      {"caminho sem .exe", cmdSemExe, {"/c", "echo", "y"}, "y\r\n", 0},
      {"saída de erro do cmd", "cmd.exe", {"/c", "exit", "3"}, "", 3},
      {"código e saída juntos", eu, ajudante::argumentos("sair", {"7"}), "saindo\n", 7},
      {"argumentos difíceis", eu,
       ajudante::argumentos("eco", {"simples", "com espaço", "aspas \"dentro\"", "barra\\", "", "a\\\\\"b", "ação"}),
       "simples\ncom espaço\naspas \"dentro\"\nbarra\\\n\na\\\\\"b\nação\n", 0},
      {"programa que não existe", "zr-programa-que-nao-existe", {}, "", -1},
      {"caminho que não existe", "C:\\zr\\nao\\existe.exe", {"a"}, "", -1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    SaidaPrograma r = p->rodar(60s, c.programa, c.argumentos);
    EXPECT_EQ(r.saida, c.saida);
    if (c.codigo == 0) {
      EXPECT_FALSE(r.erro) << r.erro->mensagem;
      EXPECT_EQ(r.codigo, 0);
    } else if (c.codigo > 0) {
      ASSERT_TRUE(r.erro);
      EXPECT_EQ(r.erro->mensagem, formatar(erroCodigoPrograma, c.programa, c.codigo));
      EXPECT_EQ(r.codigo, c.codigo);
    } else {
      ASSERT_TRUE(r.erro);
      std::string inicio = "não consegui rodar " + c.programa + ": ";
      EXPECT_EQ(r.erro->mensagem.rfind(inicio, 0), 0u) << r.erro->mensagem;
      EXPECT_GT(r.erro->mensagem.size(), inicio.size());
      EXPECT_EQ(r.codigo, -1);
    }
  }
}

// At the limit the program and the child it started both die, and what it
// wrote before is returned with the error.
TEST(ProgramasWindows, LimiteMataOProgramaEOQueEleIniciou) {
  auto p = programasReais();
  const std::string eu = ajudante::programa();
  SaidaPrograma r = p->rodar(3s, eu, ajudante::argumentos("pai"));
  ASSERT_TRUE(r.erro);
  EXPECT_EQ(r.erro->mensagem, formatar(erroTempoPrograma, eu, 3));
  ASSERT_EQ(r.saida.rfind("filho ", 0), 0u) << r.saida;
  DWORD pid = static_cast<DWORD>(std::stoul(r.saida.substr(6)));
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (h) {
    // Gone already, or going: a survivor would still be running here.
    EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
    CloseHandle(h);
  }
}

// A bare name never runs a file of that name from the current folder.
TEST(ProgramasWindows, NomeSimplesNaoRodaArquivoDaPastaAtual) {
  namespace fs = std::filesystem;
  auto p = programasReais();
  fs::path pasta = fs::temp_directory_path() / ("zr-plantado-" + std::to_string(GetCurrentProcessId()));
  fs::create_directories(pasta);
  fs::copy_file(fs::path(win::largo(ajudante::programa())), pasta / "zrplantado.exe", fs::copy_options::overwrite_existing);
  wchar_t antes[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, antes);
  SetCurrentDirectoryW(pasta.wstring().c_str());
  SaidaPrograma simples = p->rodar(60s, "zrplantado", ajudante::argumentos("eco", {"rodou"}));
  SaidaPrograma completo = p->rodar(60s, win::estreito((pasta / "zrplantado.exe").wstring()), ajudante::argumentos("eco", {"rodou"}));
  SetCurrentDirectoryW(antes);
  std::error_code ec;
  fs::remove_all(pasta, ec);

  ASSERT_TRUE(simples.erro);
  EXPECT_EQ(simples.erro->mensagem.rfind("não consegui rodar zrplantado: ", 0), 0u) << simples.erro->mensagem;
  EXPECT_EQ(simples.saida, "");
  EXPECT_FALSE(completo.erro);
  EXPECT_EQ(completo.saida, "rodou\n");
}

// Code-page text of a console tool to UTF-8: Brazilian Windows writes 850.
TEST(ProgramasWindows, TextoDaPaginaDoConsoleEmUTF8) {
  struct Caso {
    std::string bytes;
    UINT pagina;
    std::string texto;
  };
  const Caso casos[] = {
      {"Desempenho M\xA0ximo", 850, "Desempenho Máximo"},
      {"GUID do Esquema de Energia: 8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c  (Alto desempenho)", 850,
       "GUID do Esquema de Energia: 8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c  (Alto desempenho)"},
      {"Econ\x93mico, Configura\x87\xC6o, \xD2xito", 850, "Econômico, Configuração, Êxito"},
      {"Desempenho M\xC3\xA1ximo", CP_UTF8, "Desempenho Máximo"},
      {"", 850, ""},
  };
  for (const auto& c : casos) EXPECT_EQ(win::deCodigoDePagina(c.bytes, c.pagina), c.texto) << c.texto;
}

// powercfg, fsutil and defrag are read in the OEM code page of the console
// they get; wevtutil's output stays as it came (its reader decodes it).
TEST(ProgramasWindows, SaidaDasFerramentasDoConsoleDecodificada) {
  namespace fs = std::filesystem;
  auto p = programasReais();
  fs::path pasta = fs::temp_directory_path() / ("zr-pagina-" + std::to_string(GetCurrentProcessId()));
  fs::create_directories(pasta);
  for (const char* n : {"powercfg.exe", "DEFRAG.EXE", "wevtutil.exe"})
    fs::copy_file(fs::path(win::largo(ajudante::programa())), pasta / n, fs::copy_options::overwrite_existing);
  const std::string bytes = "Desempenho M\xA0ximo";  // 0xA0 is "á" in 850 (and in 437)
  auto rodar = [&](const char* n) {
    return p->rodar(60s, win::estreito((pasta / n).wstring()),
                    ajudante::argumentos("bytes", {"446573656D70656E686F204DA078696D6F"}));
  };
  SaidaPrograma plano = rodar("powercfg.exe"), desfrag = rodar("DEFRAG.EXE"), eventos = rodar("wevtutil.exe");
  std::error_code ec;
  fs::remove_all(pasta, ec);

  EXPECT_FALSE(plano.erro);
  const UINT oem = GetOEMCP();
  EXPECT_EQ(plano.saida, win::deCodigoDePagina(bytes, oem)) << oem;
  if (oem == 850 || oem == 437) EXPECT_EQ(plano.saida, "Desempenho Máximo");
  EXPECT_EQ(desfrag.saida, plano.saida);
  EXPECT_EQ(eventos.saida, bytes);
}

// `iniciar` does not wait, and reports a program that cannot start.
TEST(ProgramasWindows, IniciarSemEsperar) {
  namespace fs = std::filesystem;
  auto p = programasReais();
  fs::path marca = fs::temp_directory_path() / ("zr-iniciar-" + std::to_string(GetCurrentProcessId()) + ".txt");
  std::error_code ec;
  fs::remove(marca, ec);
  auto e = p->iniciar(ajudante::programa(), ajudante::argumentos("marcar", {win::estreito(marca.wstring())}));
  EXPECT_TRUE(e) << e.error().mensagem;
  bool apareceu = false;
  for (int i = 0; i < 300 && !apareceu; ++i) {
    apareceu = fs::exists(marca, ec) && fs::file_size(marca, ec) == 2;
    if (!apareceu) Sleep(100);
  }
  EXPECT_TRUE(apareceu);
  fs::remove(marca, ec);

  auto falta = p->iniciar("zr-programa-que-nao-existe", {"x"});
  ASSERT_FALSE(falta);
  EXPECT_EQ(falta.error().mensagem.rfind("não consegui rodar zr-programa-que-nao-existe: ", 0), 0u)
      << falta.error().mensagem;
}

}  // namespace
