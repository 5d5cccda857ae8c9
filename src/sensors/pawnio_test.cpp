#include "sensors/pawnio.h"

#include <gtest/gtest.h>



#include "sensors/teste/pawnio.h"

namespace {

const std::string desinstalar = chaveDesinstalarPawnIO;
const std::string marca = chaveDoPrograma;

std::u16string utf16(std::string_view s) { return texto::paraUTF16(s); }

std::string bytesUTF16LE(std::string_view s, bool bom) {
  std::string r = bom ? std::string("\xFF\xFE", 2) : std::string();
  for (char16_t c : utf16(s)) {
    r.push_back(static_cast<char>(c & 0xFF));
    r.push_back(static_cast<char>(c >> 8));
  }
  return r;
}

std::string bytesUTF16BE(std::string_view s) {
  std::string r("\xFE\xFF", 2);
  for (char16_t c : utf16(s)) {
    r.push_back(static_cast<char>(c >> 8));
    r.push_back(static_cast<char>(c & 0xFF));
  }
  return r;
}

using PawnIOCliente = MaquinaPawnIO;

}  // namespace

TEST_F(PawnIOCliente, VersaoPelaVisao64DepoisPela32) {
  EXPECT_EQ(pawnioVersao(f), "");
  reg->por(desinstalar, "DisplayVersion", RegistroDeTeste::textoReg("1.9.0"), VisaoRegistro::v32);
  EXPECT_EQ(pawnioVersao(f), "1.9.0");
  reg->por(desinstalar, "DisplayVersion", RegistroDeTeste::textoReg("  "), VisaoRegistro::v64);
  EXPECT_EQ(pawnioVersao(f), "1.9.0");   // an empty 64-bit value does not win
  reg->por(desinstalar, "DisplayVersion", RegistroDeTeste::textoReg("2.0.1"), VisaoRegistro::v64);
  EXPECT_EQ(pawnioVersao(f), "2.0.1");
  EXPECT_EQ(pawnioVersao(FacilidadesPawnIO{}), "");   // no registry at all
}

TEST_F(PawnIOCliente, MarcaGravadaLidaEApagada) {
  EXPECT_FALSE(fomosNosQueInstalamos(f));
  marcaInstalamos(f, true);
  auto v = reg->ler(marca, valorMarcaPawnIO, VisaoRegistro::v64);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->tipo, "dword");
  EXPECT_EQ(v->numero, 1u);
  EXPECT_TRUE(fomosNosQueInstalamos(f));
  marcaInstalamos(f, false);
  EXPECT_FALSE(reg->existe(marca, VisaoRegistro::v64));
  EXPECT_FALSE(fomosNosQueInstalamos(f));
  marcaInstalamos(f, false);   // nothing to delete: ignored

  // Only the number 1 counts.
  reg->por(marca, valorMarcaPawnIO, RegistroDeTeste::dword(2));
  EXPECT_FALSE(fomosNosQueInstalamos(f));
  reg->por(marca, valorMarcaPawnIO, RegistroDeTeste::textoReg("1"));
  EXPECT_FALSE(fomosNosQueInstalamos(f));

  reg->gravarFalha = true;
  marcaInstalamos(f, true);   // a refused write is ignored
}

TEST(InfPawnIO, TextoSemZerosEmMinusculas) {
  struct Caso {
    std::string bytes;
    bool menciona;
  };
  const std::string linha = "[SourceDisksFiles]\r\nPawnIO.sys = 1\r\n";
  const Caso casos[] = {
      {linha, true},
      {"copiar PAWNIO.SYS", true},
      {bytesUTF16LE(linha, true), true},
      {bytesUTF16LE(linha, false), true},
      {bytesUTF16BE(linha), true},
      {"PawnIO.sy", false},
      {"PawnIO sys", false},
      {bytesUTF16LE("[SourceDisksFiles]\r\noutro.sys = 1", true), false},
      {"", false},
  };
  for (const auto& c : casos) EXPECT_EQ(infMencionaPawnIO(c.bytes), c.menciona) << c.bytes;
}

TEST_F(PawnIOCliente, InfsQueMencionamODriver) {
  const std::string texto = "[Version]\r\nProvider=x\r\n[Files]\r\nPawnIO.sys\r\n";
  arquivo(inf("oem3.inf"), texto);
  arquivo(inf("OEM12.INF"), bytesUTF16LE(texto, true));     // saved as UTF-16
  arquivo(inf("oem4.inf"), "[Files]\r\noutro.sys\r\n");
  arquivo(inf("oem5.inf"), texto + std::string(maximoINF, ' '));   // over 512 KiB: not read
  arquivo(inf("oem6.inf"), std::string(maximoINF - texto.size(), ' ') + texto);   // exactly the limit
  arquivo(inf("machine.inf"), texto);                        // not a driver package of ours
  arquivo(inf("oem7.pnf"), texto);
  fs::create_directories(inf("oem8.inf"));                  // a folder
  EXPECT_EQ(infsDoPawnIO(f), (std::vector<std::string>{"OEM12.INF", "oem3.inf", "oem6.inf"}));

  sis->windows.clear();   // no answer from the system: SystemRoot
  sis->variaveis["SystemRoot"] = "C:\\Windows";
  EXPECT_EQ(infsDoPawnIO(f).size(), 3u);
}

TEST_F(PawnIOCliente, DesinstalarINFSoComNomeDePacote) {
  EXPECT_TRUE(desinstalarINF(f, "oem3.inf"));
  for (const char* nome : {"..\\oem3.inf", "C:\\Windows\\INF\\oem3.inf", "machine.inf", "oem.inf", ""})
    EXPECT_FALSE(desinstalarINF(f, nome)) << nome;
  EXPECT_EQ(drv->infsDesinstalados, (std::vector<std::string>{"oem3.inf"}));
}

TEST_F(PawnIOCliente, InstaladorNumaPastaNovaPresoEApagadoDepois) {
  fs::create_directories(raiz / "C" / "Temp" / "vurnac-pawnio-velho");   // someone else's folder stays
  ASSERT_TRUE(rodarInstalador(f, {"-install", "-silent"}));
  ASSERT_EQ(drv->rodadas.size(), 1u);
  const auto& r = drv->rodadas[0];
  EXPECT_EQ(r.argumentos, (std::vector<std::string>{"-install", "-silent"}));
  EXPECT_EQ(r.limite, std::chrono::seconds(180));
  EXPECT_TRUE(r.existia);
  EXPECT_TRUE(r.preso);
  EXPECT_EQ(r.conteudo, instalador);
  fs::path p = caminho(r.caminho);
  EXPECT_EQ(textoDoCaminho(p.filename()), "PawnIO_setup.exe");
  EXPECT_TRUE(texto::comeca(textoDoCaminho(p.parent_path().filename()), "vurnac-pawnio-"));
  EXPECT_NE(textoDoCaminho(p.parent_path().filename()), "vurnac-pawnio-velho");
  EXPECT_EQ(textoDoCaminho(p.parent_path().parent_path()), sis->temp);
  EXPECT_EQ(temporarios(), (std::vector<std::string>{"vurnac-pawnio-velho"}));
  EXPECT_TRUE(drv->presos.empty());

  // A failed run is the runner's error; the folder goes all the same.
  drv->codigosInstalar = {3};
  auto falhou = rodarInstalador(f, {"-install", "-silent"});
  ASSERT_FALSE(falhou);
  EXPECT_EQ(falhou.error().mensagem, "PawnIO_setup.exe terminou com o código 3");
  EXPECT_EQ(temporarios(), (std::vector<std::string>{"vurnac-pawnio-velho"}));
}

TEST_F(PawnIOCliente, InstaladorMudadoAntesDeRodarNaoRoda) {
  drv->antesDePrender = [](const std::string& c) { std::ofstream(caminho(c), std::ios::binary) << "outro programa"; };
  auto r = rodarInstalador(f, {"-install", "-silent"});
  ASSERT_FALSE(r);
  EXPECT_TRUE(texto::contem(r.error().mensagem, "foi mudado"));
  EXPECT_TRUE(drv->rodadas.empty());
  EXPECT_TRUE(temporarios().empty());
}

TEST_F(PawnIOCliente, SemInstaladorOuSemPastaNadaRoda) {
  f.dados.instalador = {};
  auto r = rodarInstalador(f, {"-install", "-silent"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensagem, erroSemInstalador);
  f.dados.instalador = instalador;
  sis->temp = textoDoCaminho(raiz / "nao-existe");
  EXPECT_FALSE(rodarInstalador(f, {"-install", "-silent"}));
  EXPECT_TRUE(drv->rodadas.empty());
}

TEST_F(PawnIOCliente, ModuloRecusadoGuardaOErroDoSistema) {
  drv->servico = true;
  drv->recusaModulos = Erro("O Windows não pode verificar a assinatura digital deste arquivo.", 577);
  const uint8_t bytes[] = {1, 2, 3};
  auto m = carregarModulo(f, TipoModulo::intel, bytes);
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error().mensagem, "o PawnIO recusou o módulo: O Windows não pode verificar a assinatura digital deste arquivo.");
  EXPECT_EQ(m.error().codigoSistema, 577);
  EXPECT_EQ(drv->disp->fechados, 1);   // the handle is closed

  drv->servico = false;
  auto semDriver = carregarModulo(f, TipoModulo::intel, bytes);
  ASSERT_FALSE(semDriver);
  EXPECT_EQ(semDriver.error().codigoSistema, 2);
}

TEST_F(PawnIOCliente, CarregadorLevaOModuloDoTipoNumaAlcaPropria) {
  drv->servico = true;
  f.dados.amd17 = "modulo amd17";
  drv->resposta = [](std::span<const uint8_t>, std::span<uint8_t> s) -> Resultado<std::size_t> {
    s[0] = 0x2A;
    return std::size_t{8};
  };
  auto carregar = carregadorPawnIO(f);
  auto a = carregar(TipoModulo::amd17);
  auto b = carregar(TipoModulo::amd17);
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(drv->aberturas, 2);
  ASSERT_EQ(drv->disp->carregados.size(), 2u);
  EXPECT_EQ(drv->disp->carregados[0], std::make_pair(TipoModulo::amd17, std::string("modulo amd17")));
  uint64_t smn[] = {0x59800};
  auto v = (*a)->executar("ioctl_read_smn", smn, 1);
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, std::vector<uint64_t>{0x2A});
  auto semModulo = carregar(TipoModulo::intel);   // this build carries no Intel module
  ASSERT_FALSE(semModulo);
  EXPECT_EQ(semModulo.error().mensagem, erroSemModulo);
}

TEST(PastaDoPawnIO, SoDebaixoDeUmaPastaDeProgramasDeVerdade) {
  struct Caso {
    std::optional<std::string> programFiles;
    std::optional<std::string> pasta;
  };
  const Caso casos[] = {
      {"C:\\Program Files", "C:\\Program Files\\PawnIO"},
      {"C:\\Program Files\\", "C:\\Program Files\\PawnIO"},
      {"D:\\Arquivos de Programas", "D:\\Arquivos de Programas\\PawnIO"},
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"Program Files", std::nullopt},            // relative
      {"\\Program Files", std::nullopt},          // relative to the current drive
      {"C:Program Files", std::nullopt},
      {"C:", std::nullopt},
      {"C:\\", std::nullopt},                     // the drive's root itself
      {"C:\\\\", std::nullopt},
      {"\\\\servidor\\programas", std::nullopt},  // network share
      {"\\\\?\\C:\\Program Files", std::nullopt},
      {"C:\\..", std::nullopt},
      {"C:\\Program Files\\..", std::nullopt},
      {"C:\\Program Files\\..\\..\\Users", std::nullopt},
      {"C:\\Program Files\\. ", std::nullopt},
      {"C:\\Program Files\\\\x", std::nullopt},
      {"C:/Program Files", std::nullopt},
      {"C:\\Program Files\\*", std::nullopt},
      {"C:\\Program Files\nD:\\", std::nullopt},
      {"C:\\Program Files:fluxo", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(pastaDoPawnIOEmProgramas(c.programFiles), c.pasta) << c.programFiles.value_or("(nada)");
}

TEST_F(PawnIOCliente, RemocaoCompletaNaOrdem) {
  reg->por(desinstalar, "DisplayVersion", RegistroDeTeste::textoReg("2.0.1"));
  marcaInstalamos(f, true);
  drv->servico = true;
  drv->desinstalarTiraServico = false;   // an uninstaller that left the service behind
  arquivo(inf("oem9.inf"), "PawnIO.sys");
  arquivo(inf("oem10.inf"), "PawnIO.sys");
  arquivo(raiz / "C" / "Program Files" / "PawnIO" / "PawnIO.sys", "driver");
  arquivo(raiz / "C" / "Program Files" / "Outro" / "manter.txt", "fica");

  EXPECT_EQ(removerPawnIO(f), (std::vector<std::string>{"desinstalador oficial", "serviço PawnIO", "driver oem10.inf",
                                                         "driver oem9.inf"}));
  EXPECT_EQ(drv->rodadas.back().argumentos, (std::vector<std::string>{"-uninstall", "-silent"}));
  EXPECT_FALSE(fs::exists(raiz / "C" / "Program Files" / "PawnIO"));
  EXPECT_TRUE(fs::exists(raiz / "C" / "Program Files" / "Outro" / "manter.txt"));
  EXPECT_FALSE(reg->existe(marca, VisaoRegistro::v64));
  EXPECT_TRUE(temporarios().empty());
}

TEST_F(PawnIOCliente, PassoQueFalhaNaoEntraNaListaEOsOutrosRodam) {
  reg->por(desinstalar, "DisplayVersion", RegistroDeTeste::textoReg("2.0.1"));
  marcaInstalamos(f, true);
  drv->codigoDesinstalar = 1;
  drv->servico = true;
  drv->apagarServicoFalha = true;
  arquivo(inf("oem9.inf"), "PawnIO.sys");
  arquivo(inf("oem10.inf"), "PawnIO.sys");
  drv->infsQueFalham = {"oem9.inf"};
  arquivo(raiz / "C" / "Program Files" / "PawnIO" / "PawnIO.sys", "driver");

  EXPECT_EQ(removerPawnIO(f), (std::vector<std::string>{"driver oem10.inf"}));
  EXPECT_EQ(drv->rodadas.size(), 1u);
  EXPECT_EQ(drv->removerServicoChamadas, 1);
  EXPECT_EQ(drv->infsDesinstalados, (std::vector<std::string>{"oem10.inf", "oem9.inf"}));
  EXPECT_FALSE(fs::exists(raiz / "C" / "Program Files" / "PawnIO"));
  EXPECT_FALSE(reg->existe(marca, VisaoRegistro::v64));
}

TEST_F(PawnIOCliente, NadaEncontradoListaVaziaESemUninstall) {
  EXPECT_TRUE(removerPawnIO(f).empty());
  EXPECT_TRUE(drv->rodadas.empty());   // no version: the uninstaller is not run
  EXPECT_EQ(drv->pastasApagadas, (std::vector<std::string>{textoDoCaminho(raiz / "C" / "Program Files" / "PawnIO")}));
}

TEST_F(PawnIOCliente, SemProgramFilesValidoNadaEApagado) {
  for (std::optional<std::string> pf : {std::optional<std::string>(), std::optional<std::string>("C:\\"),
                                        std::optional<std::string>("Program Files"),
                                        std::optional<std::string>("C:\\Program Files\\..")}) {
    if (pf)
      sis->variaveis["ProgramFiles"] = *pf;
    else
      sis->variaveis.erase("ProgramFiles");
    arquivo(raiz / "C" / "PawnIO" / "x.txt", "fica");
    (void)removerPawnIO(f);
    EXPECT_TRUE(drv->pastasApagadas.empty()) << pf.value_or("(nada)");
    EXPECT_TRUE(fs::exists(raiz / "C" / "PawnIO" / "x.txt"));
  }
}
