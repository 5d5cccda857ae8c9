#include "platform/simulated/pawnio_simulado.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/arquivos.h"
#include "platform/simulated/registro_simulado.h"

namespace {

const char* chaveDesinstalar = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PawnIO";

struct Simulado {
  std::shared_ptr<ComputadorSimulado> c;
  std::shared_ptr<RegistroSimulado> reg;
  std::shared_ptr<PawnIOSimulado> pw;
  std::string instalador;

  explicit Simulado(const std::string& pawnio, const std::string& extra = "") {
    std::string json = R"({"admin": true, "ambiente": {"SystemRoot": "C:\\Windows", "ProgramFiles": "C:\\Program Files"}, "pawnio": )" +
                       pawnio + extra + "}";
    c = *ComputadorSimulado::carregar(json, {});
    reg = registroSimulado(c);
    auto p = pawnioSimulado(c, reg, json, "teste.json");
    if (!p) throw std::runtime_error(p.error().mensagem);
    pw = *p;
    instalador = textoDoCaminho(caminho(c->pastaTemporaria()) / "PawnIO_setup.exe");
    std::ofstream(caminho(instalador), std::ios::binary) << "MZ";
  }
  SaidaPrograma rodar(const char* acao) { return pw->rodarInstalador(std::chrono::seconds(180), instalador, {acao, "-silent"}); }
  std::string versao() {
    auto v = reg->ler(chaveDesinstalar, "DisplayVersion");
    return v ? v->texto : "";
  }
  bool existe(const std::string& w) { return fs::exists(caminho(*c->caminhoNoHost(w))); }
};

}  // namespace

TEST(PawnIOSimulado, SecaoDanificadaDizOnde) {
  struct Caso {
    const char* secao;
    const char* erro;
  };
  const Caso casos[] = {
      {"[]", "pawnio: esperava um objeto, achei uma lista"},
      {R"({"instalado": "sim"})", "pawnio → instalado: esperava verdadeiro/falso, achei um texto"},
      {R"({"instalar": "talvez"})", "pawnio → instalar: esperava \"ok\" ou \"falha\" ou \"sem-versao\", achei \"talvez\""},
      {R"({"falhasAntes": -1})", "pawnio → falhasAntes: esperava um número inteiro de 0 a 1000, achei um número"},
      {R"({"infs": ["..\\oem1.inf"]})", "pawnio → infs: \"..\\oem1.inf\" não é um nome de arquivo"},
      {R"({"versao": 2})", "pawnio → versao: esperava um texto, achei um número"},
  };
  for (const auto& caso : casos) {
    std::string json = std::string(R"({"pawnio": )") + caso.secao + "}";
    auto c = *ComputadorSimulado::carregar(json, {});
    auto p = pawnioSimulado(c, nullptr, json, "x.json");
    ASSERT_FALSE(p) << caso.secao;
    EXPECT_EQ(p.error().mensagem, std::string("o computador simulado x.json está danificado: ") + caso.erro);
  }
  auto c = *ComputadorSimulado::carregar("{}", {});
  auto semSecao = pawnioSimulado(c, nullptr, "{}", "x.json");
  ASSERT_TRUE(semSecao);
  EXPECT_FALSE((*semSecao)->servicoInstalado());
  EXPECT_FALSE((*semSecao)->abrir());
}

TEST(PawnIOSimulado, InstaladorRegistraCriaERemove) {
  Simulado s(R"({"versao": "2.1.0", "infs": ["oem3.inf", "oem4.inf"], "falhasAntes": 1})");
  EXPECT_FALSE(s.pw->abrir());
  auto primeira = s.rodar("-install");
  ASSERT_TRUE(primeira.erro);
  EXPECT_EQ(primeira.erro->mensagem, "PawnIO_setup.exe terminou com o código 1");
  EXPECT_EQ(s.versao(), "");

  EXPECT_FALSE(s.rodar("-install").erro);
  EXPECT_EQ(s.versao(), "2.1.0");
  EXPECT_TRUE(s.pw->abrir());
  EXPECT_TRUE(s.existe("C:\\Windows\\INF\\oem3.inf"));
  EXPECT_TRUE(s.existe("C:\\Windows\\INF\\oem4.inf"));
  EXPECT_TRUE(s.existe("C:\\Program Files\\PawnIO\\PawnIO.sys"));

  EXPECT_FALSE(s.rodar("-uninstall").erro);
  EXPECT_EQ(s.versao(), "");
  EXPECT_FALSE(s.pw->servicoInstalado());
  EXPECT_FALSE(s.existe("C:\\Windows\\INF\\oem3.inf"));
  EXPECT_FALSE(s.existe("C:\\Program Files\\PawnIO"));
  EXPECT_EQ(s.pw->instaladoresRodados().size(), 3u);

  // Without its file there is nothing to run.
  fs::remove(caminho(s.instalador));
  auto semArquivo = s.rodar("-install");
  ASSERT_TRUE(semArquivo.erro);
  EXPECT_EQ(semArquivo.erro->codigoSistema, 2);
  EXPECT_FALSE(s.pw->instaladoresRodados().back().arquivoExistia);
}

TEST(PawnIOSimulado, InstaladorQueNaoRegistraOuFalha) {
  Simulado semVersao(R"({"instalar": "sem-versao"})");
  EXPECT_FALSE(semVersao.rodar("-install").erro);
  EXPECT_EQ(semVersao.versao(), "");
  EXPECT_TRUE(semVersao.pw->servicoInstalado());

  Simulado falha(R"({"instalado": true, "instalar": "falha", "desinstalar": "falha"})");
  EXPECT_TRUE(falha.existe("C:\\Windows\\INF\\oem42.inf"));   // an installed driver has its package
  EXPECT_TRUE(falha.rodar("-install").erro);
  EXPECT_TRUE(falha.rodar("-uninstall").erro);
  EXPECT_TRUE(falha.pw->servicoInstalado());
  EXPECT_TRUE(falha.pw->removerServico());
  EXPECT_FALSE(falha.pw->removerServico());
  EXPECT_TRUE(falha.pw->desinstalarINF("oem42.inf"));
  EXPECT_FALSE(falha.existe("C:\\Windows\\INF\\oem42.inf"));
  auto denovo = falha.pw->desinstalarINF("oem42.inf");
  ASSERT_FALSE(denovo);
  EXPECT_EQ(denovo.error().codigoSistema, 2);
}

TEST(PawnIOSimulado, DispositivoComESemHardwareEmulado) {
  const uint8_t modulo[] = {1};
  {
    Simulado s(R"({"instalado": true})");
    auto d = s.pw->abrir();
    ASSERT_TRUE(d);
    auto c = (*d)->carregar(modulo, TipoModulo::intel);
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error().mensagem, "módulo não emulado");
  }
  {
    Simulado s(R"({"instalado": true, "recusaModulos": true})");
    auto c = (*s.pw->abrir())->carregar(modulo, TipoModulo::intel);
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error().codigoSistema, 577);
  }
  Simulado s(R"({"instalado": true})", R"(, "hardware": {"processador": {"msr": {"1A2": "640000"}}})");
  auto d = *s.pw->abrir();
  std::vector<uint8_t> entrada(40, 0);
  std::string nome = "ioctl_read_msr";
  std::copy(nome.begin(), nome.end(), entrada.begin());
  entrada[32] = 0xA2;
  entrada[33] = 0x01;
  std::vector<uint8_t> saida(8, 0);
  EXPECT_FALSE(d->executar(entrada, saida));   // nothing loaded yet
  ASSERT_TRUE(d->carregar(modulo, TipoModulo::intel));
  EXPECT_FALSE(d->carregar(modulo, TipoModulo::intel));   // one module per handle
  auto n = d->executar(entrada, saida);
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 8u);
  EXPECT_EQ(saida, (std::vector<uint8_t>{0x00, 0x00, 0x64, 0, 0, 0, 0, 0}));
  entrada[31] = 'x';   // a name without its terminating zero
  EXPECT_FALSE(d->executar(entrada, saida));
  d->fechar();
  entrada[31] = 0;
  EXPECT_FALSE(d->executar(entrada, saida));
}

TEST(PawnIOSimulado, ApagarPastaNaoSegueLigacoes) {
  Simulado s(R"({"instalado": true})");
  fs::path fora = caminho(*s.c->caminhoNoHost("C:\\Users\\Ana"));
  fs::create_directories(fora);
  std::ofstream(fora / "manter.txt") << "fica";
  fs::path pasta = caminho(*s.pw->caminhoLocal("C:\\Program Files\\PawnIO"));
  std::error_code ec;
  fs::create_directory_symlink(fora, pasta / "ligacao", ec);
  bool ligou = !ec && fs::exists(pasta / "ligacao" / "manter.txt");
  s.pw->apagarPasta(textoDoCaminho(pasta));
  EXPECT_FALSE(fs::exists(pasta));
  EXPECT_TRUE(fs::exists(fora / "manter.txt")) << (ligou ? "through a link" : "no link made");
}
