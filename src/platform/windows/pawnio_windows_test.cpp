#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>
#include <random>

#include "base/arquivos.h"
#include "base/texto.h"
#include "platform/windows/ajudante_windows_test.h"
#include "platform/windows/comum_windows.h"
#include "platform/windows/pawnio_windows.h"

namespace {

class PawnIOWindows : public ::testing::Test {
 protected:
  std::shared_ptr<PawnIO> pw = win::novoPawnIO(win::novosProgramas());
  fs::path pasta;

  void SetUp() override {
    std::random_device rd;
    pasta = fs::temp_directory_path() / ("zr-pawnio-win-" + std::to_string(rd()));
    fs::create_directories(pasta);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(pasta, ec);
  }
  static HANDLE abrirPara(const fs::path& p, DWORD acesso) {
    return CreateFileW(p.wstring().c_str(), acesso, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
};

// A directory junction at `de` pointing at `para`; false where the system
// does not make one.
bool juncao(const fs::path& de, const fs::path& para) {
  if (!CreateDirectoryW(de.wstring().c_str(), nullptr)) return false;
  HANDLE h = CreateFileW(de.wstring().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::wstring alvo = L"\\??\\" + para.wstring();
  const USHORT bytesAlvo = static_cast<USHORT>(alvo.size() * sizeof(wchar_t));
  // REPARSE_DATA_BUFFER with its mount-point part: tag, sizes, then the
  // substitute name and an empty print name, each null-terminated.
  std::vector<uint8_t> b(8 + 8 + bytesAlvo + 2 + 2, 0);
  auto u16 = [&](std::size_t em, USHORT v) { std::memcpy(b.data() + em, &v, 2); };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(b.data(), &tag, 4);
  u16(4, static_cast<USHORT>(b.size() - 8));
  u16(8, 0);                                   // substitute name offset
  u16(10, bytesAlvo);                          // substitute name length
  u16(12, static_cast<USHORT>(bytesAlvo + 2)); // print name offset
  u16(14, 0);                                  // print name length
  std::memcpy(b.data() + 16, alvo.data(), bytesAlvo);
  DWORD n = 0;
  bool ok = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, b.data(), static_cast<DWORD>(b.size()), nullptr, 0, &n,
                            nullptr) != 0;
  CloseHandle(h);
  if (!ok) RemoveDirectoryW(de.wstring().c_str());
  return ok;
}

}  // namespace

TEST_F(PawnIOWindows, SemODriverOsPedidosFalhamComOErroDoSistema) {
  auto d = pw->abrir();   // no PawnIO here
  ASSERT_FALSE(d);
  EXPECT_NE(d.error().codigoSistema, 0);
  EXPECT_TRUE(texto::comeca(d.error().mensagem, "não consegui abrir o PawnIO: "));
  EXPECT_FALSE(pw->removerServico());
  auto inf = pw->desinstalarINF("oem98765.inf");
  ASSERT_FALSE(inf);
  EXPECT_NE(inf.error().codigoSistema, 0);
  EXPECT_EQ(pw->caminhoLocal("C:\\Program Files\\PawnIO"), "C:\\Program Files\\PawnIO");
}

TEST_F(PawnIOWindows, ArquivoPresoSoSeLeERodaMesmoAssim) {
  fs::path exe = pasta / "PawnIO_setup.exe";
  fs::copy_file(caminho(ajudante::programa()), exe);
  auto preso = pw->prender(textoDoCaminho(exe));
  ASSERT_TRUE(preso) << preso.error().mensagem;

  HANDLE escrita = abrirPara(exe, GENERIC_WRITE);
  EXPECT_EQ(escrita, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  if (escrita != INVALID_HANDLE_VALUE) CloseHandle(escrita);
  EXPECT_FALSE(DeleteFileW(exe.wstring().c_str()));
  EXPECT_FALSE(MoveFileW(exe.wstring().c_str(), (pasta / "outro.exe").wstring().c_str()));

  auto bytes = (*preso)->conteudo(1 << 30);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, *lerArquivo(exe, 1 << 30));
  EXPECT_EQ((*preso)->conteudo(2).value_or(""), "MZ");

  // The system still starts the held program.
  auto r = pw->rodarInstalador(std::chrono::seconds(60), textoDoCaminho(exe), ajudante::argumentos("sair", {"0"}));
  EXPECT_FALSE(r.erro) << r.erro->mensagem;
  EXPECT_EQ(r.saida, "saindo\n");

  preso->reset();
  HANDLE depois = abrirPara(exe, GENERIC_WRITE);
  EXPECT_NE(depois, INVALID_HANDLE_VALUE);
  CloseHandle(depois);
}

TEST_F(PawnIOWindows, PrenderFalhaQuandoOutroEscreve) {
  fs::path p = pasta / "aberto.txt";
  std::ofstream(p) << "x";
  HANDLE escrita = abrirPara(p, GENERIC_WRITE);
  ASSERT_NE(escrita, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(pw->prender(textoDoCaminho(p)));
  CloseHandle(escrita);
  EXPECT_FALSE(pw->prender(textoDoCaminho(pasta / "nao-existe.exe")));
}

TEST_F(PawnIOWindows, ApagarPastaNaoEntraEmLigacoes) {
  fs::path fora = pasta / "fora";
  fs::create_directories(fora);
  std::ofstream(fora / "manter.txt") << "fica";
  fs::path alvo = pasta / "PawnIO";
  fs::create_directories(alvo / "sub");
  std::ofstream(alvo / "sub" / "a.txt") << "sai";
  SetFileAttributesW((alvo / "sub" / "a.txt").wstring().c_str(), FILE_ATTRIBUTE_READONLY);
  bool ligou = juncao(alvo / "ligacao", fora);
  if (ligou) EXPECT_TRUE(fs::exists(alvo / "ligacao" / "manter.txt"));   // the junction leads out of the folder
  RecordProperty("juncao", ligou ? "feita" : "o sistema não deixou criar");
  pw->apagarPasta(textoDoCaminho(alvo));
  EXPECT_FALSE(fs::exists(alvo));
  EXPECT_TRUE(fs::exists(fora / "manter.txt")) << (ligou ? "through a link" : "no link made");
  pw->apagarPasta(textoDoCaminho(alvo));   // already gone: nothing happens
}
