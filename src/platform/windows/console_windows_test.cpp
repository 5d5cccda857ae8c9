#include <gtest/gtest.h>

#include <string>

#include "platform/windows/comum_windows.h"

namespace {

// Swaps one standard handle for the test and puts the old one back.
class TrocaAlca {
 public:
  TrocaAlca(DWORD qual, HANDLE nova) : qual_(qual), antiga_(GetStdHandle(qual)) { SetStdHandle(qual, nova); }
  ~TrocaAlca() { SetStdHandle(qual_, antiga_); }

 private:
  DWORD qual_;
  HANDLE antiga_;
};

// Output redirected to a file: not a console, and the bytes arrive unchanged.
TEST(ConsoleWindows, EscreveBytesNumArquivo) {
  auto c = win::novoConsole();
  wchar_t pasta[MAX_PATH], nome[MAX_PATH];
  GetTempPathW(MAX_PATH, pasta);
  GetTempFileNameW(pasta, L"zrc", 0, nome);
  std::string esperado = "linha com acento: ação\r\n" + std::string(100000, 'x') + "\r\n";
  {
    win::Alca arq(CreateFileW(nome, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(arq.valida());
    TrocaAlca troca(STD_OUTPUT_HANDLE, arq.get());
    bool saida = true, entrada = false;
    c->sondar(saida, entrada);
    EXPECT_FALSE(saida);
    EXPECT_TRUE(c->escreverBytes(esperado.substr(0, 30)));
    EXPECT_TRUE(c->escreverBytes(esperado.substr(30)));
  }
  win::Alca arq(CreateFileW(nome, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(arq.valida());
  std::string lido(esperado.size() + 10, '\0');
  DWORD n = 0;
  ASSERT_TRUE(ReadFile(arq.get(), lido.data(), static_cast<DWORD>(lido.size()), &n, nullptr));
  lido.resize(n);
  arq.trocar(nullptr);
  DeleteFileW(nome);
  EXPECT_EQ(lido, esperado);
}

// Input from a pipe: what was written, then end of input once the writer is gone;
// output into a pipe nobody reads any more fails instead of hanging.
TEST(ConsoleWindows, LeBytesDeUmPipe) {
  auto c = win::novoConsole();
  HANDLE ler = nullptr, escrever = nullptr;
  ASSERT_TRUE(CreatePipe(&ler, &escrever, nullptr, 0));
  win::Alca l(ler), e(escrever);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(e.get(), "abc\ndef", 7, &n, nullptr));
  e.trocar(nullptr);
  {
    TrocaAlca troca(STD_INPUT_HANDLE, l.get());
    bool saida = false, entrada = true;
    c->sondar(saida, entrada);
    EXPECT_FALSE(entrada);
    char buf[64];
    EXPECT_EQ(c->lerBytes(buf, sizeof buf), 7);
    EXPECT_EQ(std::string(buf, 7), "abc\ndef");
    EXPECT_EQ(c->lerBytes(buf, sizeof buf), 0);
  }

  ASSERT_TRUE(CreatePipe(&ler, &escrever, nullptr, 0));
  l.trocar(ler);
  e.trocar(escrever);
  l.trocar(nullptr);
  TrocaAlca troca(STD_OUTPUT_HANDLE, e.get());
  EXPECT_FALSE(c->escreverBytes("ninguém lê"));
}

// A console made for a program of the window subsystem takes over only the
// missing standard handles: input from a pipe and output into a file, as a
// scripted run gives them, stay and keep working.
TEST(ConsoleWindows, CriarMantemAsAlcasRedirecionadas) {
  auto c = win::novoConsole();
  wchar_t pasta[MAX_PATH], nome[MAX_PATH];
  GetTempPathW(MAX_PATH, pasta);
  GetTempFileNameW(pasta, L"zrc", 0, nome);
  HANDLE ler = nullptr, escrever = nullptr;
  ASSERT_TRUE(CreatePipe(&ler, &escrever, nullptr, 0));
  win::Alca l(ler), e(escrever);
  bool tinhaConsole = GetConsoleWindow() != nullptr;
  {
    win::Alca arq(CreateFileW(nome, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(arq.valida());
    TrocaAlca entrada(STD_INPUT_HANDLE, l.get()), saida(STD_OUTPUT_HANDLE, arq.get()),
        erros(STD_ERROR_HANDLE, arq.get());
    FreeConsole();
    ASSERT_TRUE(c->criar());
    EXPECT_EQ(GetStdHandle(STD_INPUT_HANDLE), l.get());
    EXPECT_EQ(GetStdHandle(STD_OUTPUT_HANDLE), arq.get());
    EXPECT_EQ(GetStdHandle(STD_ERROR_HANDLE), arq.get());
    bool ehSaida = true, ehEntrada = true;
    c->sondar(ehSaida, ehEntrada);
    EXPECT_FALSE(ehSaida);
    EXPECT_FALSE(ehEntrada);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(e.get(), "Oficina\n", 8, &n, nullptr));
    char buf[16];
    EXPECT_EQ(c->lerBytes(buf, sizeof buf), 8);
    EXPECT_TRUE(c->escreverBytes("ação\r\n"));
    FreeConsole();
  }
  if (tinhaConsole) AttachConsole(ATTACH_PARENT_PROCESS);
  win::Alca arq(CreateFileW(nome, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(arq.valida());
  char lido[32];
  DWORD n = 0;
  ASSERT_TRUE(ReadFile(arq.get(), lido, sizeof lido, &n, nullptr));
  arq.trocar(nullptr);
  DeleteFileW(nome);
  EXPECT_EQ(std::string(lido, n), "ação\r\n");
}

}  // namespace
