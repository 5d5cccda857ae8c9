#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "base/arquivos.h"
#include "platform/programas.h"

namespace {

fs::path pastaDeTeste(const char* nome) {
  auto p = fs::temp_directory_path() / (std::string("zr-teste-") + nome + "-" + std::to_string(getpid()));
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

// Alive and not a zombie.
bool vivo(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string linha;
  if (!std::getline(f, linha)) return false;
  auto p = linha.rfind(')');
  return p != std::string::npos && p + 2 < linha.size() && linha[p + 2] != 'Z';
}

// Children of this process that ended and nobody collected.
int zumbisMeus() {
  int n = 0;
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::ifstream f(e.path() / "stat");
    std::string linha;
    if (!std::getline(f, linha)) continue;
    auto p = linha.rfind(')');
    if (p == std::string::npos || p + 4 >= linha.size()) continue;
    char estado = linha[p + 2];
    long pai = std::atol(linha.c_str() + p + 4);
    if (estado == 'Z' && pai == getpid()) ++n;
  }
  return n;
}

template <typename F>
bool esperar(F condicao) {
  for (int i = 0; i < 500; ++i) {
    if (condicao()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condicao();
}

}  // namespace

TEST(ProgramasReais, ColetaASaidaEPassaOsArgumentosComoSao) {
  auto p = programasReais();
  auto r = p->rodar(std::chrono::seconds(10), "sh", {"-c", "printf '%s|' \"$@\"", "sh", "a b", "\"aspas\"", "", "fim\\"});
  EXPECT_FALSE(r.erro) << r.erro->mensagem;
  EXPECT_EQ(r.saida, "a b|\"aspas\"||fim\\|");
  EXPECT_EQ(r.codigo, 0);
  // Input is empty and errors go nowhere, as with a hidden window.
  r = p->rodar(std::chrono::seconds(10), "sh", {"-c", "cat; echo erro >&2; echo fim"});
  EXPECT_FALSE(r.erro);
  EXPECT_EQ(r.saida, "fim\n");
  // A large output is read while the program writes it.
  r = p->rodar(std::chrono::seconds(20), "sh", {"-c", "head -c 3000000 /dev/zero"});
  EXPECT_FALSE(r.erro);
  EXPECT_EQ(r.saida.size(), 3000000u);
}

TEST(ProgramasReais, CodigoDeSaidaEProgramaQueNaoExiste) {
  auto p = programasReais();
  auto r = p->rodar(std::chrono::seconds(10), "sh", {"-c", "echo parcial; exit 3"});
  ASSERT_TRUE(r.erro);
  EXPECT_EQ(r.erro->mensagem, "sh terminou com o código 3");
  EXPECT_EQ(r.saida, "parcial\n");
  EXPECT_EQ(r.codigo, 3);

  r = p->rodar(std::chrono::seconds(10), "zr-programa-que-nao-existe", {});
  ASSERT_TRUE(r.erro);
  EXPECT_EQ(r.erro->mensagem, "não consegui rodar zr-programa-que-nao-existe: arquivo não encontrado");
  EXPECT_EQ(r.codigo, -1);
  r = p->rodar(std::chrono::seconds(10), "/nao/existe/prog", {});
  ASSERT_TRUE(r.erro);
  EXPECT_EQ(r.erro->codigoSistema, ENOENT);
  auto e = p->iniciar("zr-programa-que-nao-existe", {});
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().mensagem, "não consegui rodar zr-programa-que-nao-existe: arquivo não encontrado");
}

TEST(ProgramasReais, LimiteMataOProgramaEOQueEleIniciou) {
  auto pasta = pastaDeTeste("limite");
  auto arquivoPid = pasta / "neto.pid";
  auto p = programasReais();
  // The child starts a grandchild that also holds the output open.
  auto r = p->rodar(std::chrono::milliseconds(300), "sh",
                    {"-c", "sleep 30 & echo $! > '" + textoDoCaminho(arquivoPid) + "'; echo comecou; sleep 30"});
  ASSERT_TRUE(r.erro);
  EXPECT_EQ(r.erro->mensagem, "sh não terminou em 1 s e foi encerrado");
  EXPECT_EQ(r.saida, "comecou\n");
  EXPECT_EQ(r.codigo, -1);
  auto texto = lerArquivo(arquivoPid);
  ASSERT_TRUE(texto);
  pid_t neto = static_cast<pid_t>(std::atol(texto->c_str()));
  ASSERT_GT(neto, 0);
  EXPECT_TRUE(esperar([&] { return !vivo(neto); })) << "o neto " << neto << " continua vivo";
  fs::remove_all(pasta);
}

TEST(ProgramasReais, TerminaQuandoOProgramaTerminaMesmoComONetoSegurandoASaida) {
  auto p = programasReais();
  // The grandchild outlives its parent with the output still open; the
  // program itself ended, so the run ends with it.
  auto r = p->rodar(std::chrono::seconds(20), "sh", {"-c", "sleep 3 & echo pronto"});
  EXPECT_FALSE(r.erro);
  EXPECT_EQ(r.saida, "pronto\n");
  EXPECT_EQ(r.codigo, 0);
}

TEST(ProgramasReais, IniciarNaoEsperaENaoDeixaZumbi) {
  auto pasta = pastaDeTeste("iniciar");
  auto marca = pasta / "feito";
  auto p = programasReais();
  auto e = p->iniciar("sh", {"-c", "sleep 0.2; echo ok > '" + textoDoCaminho(marca) + "'"});
  EXPECT_TRUE(e);
  EXPECT_FALSE(fs::exists(marca));   // it did not wait
  EXPECT_TRUE(esperar([&] { return fs::exists(marca); }));
  EXPECT_TRUE(esperar([] { return zumbisMeus() == 0; }));
  fs::remove_all(pasta);
}
