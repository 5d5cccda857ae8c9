#include "run/atualizacao.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "base/arquivos.h"
#include "base/sha256.h"
#include "base/teste/pasta_temporaria.h"
#include "platform/http.h"
#include "service/teste/servico_falso.h"

namespace {

// The signed codes of testdata/atualizacao (made with the development key).
std::string codigo(const std::string& nome) {
  const char* f = std::getenv("ZR_FONTE");
  fs::path p = (f ? caminho(f) : fs::path(".")) / "testdata" / "atualizacao" / "codigos.json";
  auto t = lerArquivo(p);
  if (!t) throw std::runtime_error("sem " + textoDoCaminho(p));
  return nlohmann::json::parse(*t).at(nome).get<std::string>();
}

// The 100,000-byte file those codes describe.
std::string programaNovo(std::size_t n = 100000) {
  std::string s(n, 'a');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

std::string resposta(const std::string& cod, const std::string& caminhoDl = "/api/v1/programa/baixar/9.9.9") {
  return nlohmann::json{{"versao", "9.9.9"}, {"codigo", cod}, {"caminho", caminhoDl}}.dump();
}

// The same code with one character of its payload changed.
std::string trocarCarga(std::string c) {
  c[12] = c[12] == 'A' ? 'B' : 'A';
  return c;
}

const char* rotaCheck = "/api/v1/programa/atualizacao";

struct PastaTemp {
  PastaTemporaria tmp{"zr-atualizacao-"};
  const fs::path& p = tmp.caminho();
  std::string arquivo(const std::string& n) const { return textoDoCaminho(p / n); }
};

std::string ler(const std::string& a) { return lerArquivo(caminho(a), std::size_t{1} << 30).value_or("<ausente>"); }

TEST(Atualizacao, VersaoMaiorComparaNumeros) {
  struct {
    const char *a, *b;
    bool maior;
  } casos[] = {{"1.10.0", "1.6.0", true}, {"1.6", "1.6.0", false},  {"1.6.0", "1.6", false},
               {"1.6.1", "1.6.0", true},  {"2.x", "1.9", true},     {"1.x", "1.0", false},
               {"1.6.0", "1.6.0", false}, {"1.5.10", "1.6.0", false}, {"", "0", false}};
  for (auto& c : casos) EXPECT_EQ(versaoMaior(c.a, c.b), c.maior) << c.a << " vs " << c.b;
}

TEST(Atualizacao, ArgumentosParaReabrir) {
  using V = std::vector<std::string>;
  EXPECT_EQ(argumentosParaReabrir(V{"-auto", "-janela-url", "C:\\t\\vurnac-1.url", "-elevado"}), V{"-auto"});
  EXPECT_EQ(argumentosParaReabrir(V{"-janela-url=C:\\t\\x.url", "-rapido"}), V{"-rapido"});
  EXPECT_EQ(argumentosParaReabrir(V{"--elevado=true", "--pasta", "D:\\h", "-estresse=40"}),
            (V{"--pasta", "D:\\h", "-estresse=40"}));
  // With the window, the hand-off file and -sem-admin go to the new copy.
  EXPECT_EQ(argumentosDaNovaCopia(V{"-rapido", "-elevado"}, true, false, "T\\vurnac-5.url"),
            (V{"-rapido", "-janela-url", "T\\vurnac-5.url", "-sem-admin"}));
  EXPECT_EQ(argumentosDaNovaCopia(V{"-rapido"}, true, true, "f"), (V{"-rapido", "-janela-url", "f"}));
  EXPECT_EQ(argumentosDaNovaCopia(V{"-auto"}, false, false, ""), V{"-auto"});
}

TEST(Atualizacao, LerCodigo) {
  AtualizacaoDados d;
  ASSERT_TRUE(lerCodigo(codigo("nova"), "ZELKU1", rotuloAtualizacao, d));
  EXPECT_EQ(d.Versao, "9.9.9");
  EXPECT_EQ(d.Arq, "amd64");
  EXPECT_EQ(d.Tamanho, 100000);
  EXPECT_EQ(d.Sha256, hexSHA256(sha256(programaNovo())));
  EXPECT_TRUE(lerCodigo("  " + codigo("nova") + "\n", "ZELKU1", rotuloAtualizacao, d)) << "aparado";

  std::string c = codigo("nova");
  auto p1 = c.find('.'), p2 = c.rfind('.');
  std::string carga = c.substr(p1 + 1, p2 - p1 - 1);
  std::string assinatura = c.substr(p2 + 1);
  std::string trocado = assinatura;
  trocado[5] = trocado[5] == 'A' ? 'B' : 'A';
  const std::string recusados[] = {
      "ZELKU2." + carga + "." + assinatura,         // another tag
      "ZELKU1." + carga + "." + trocado,            // signature changed
      "ZELKU1." + carga + "x." + assinatura,        // payload changed
      "ZELKU1." + carga + "." + assinatura + "==",  // padded
      "ZELKU1." + carga,                            // two parts
      c + ".x",                                     // four parts
      codigo("tipo_errado"),                        // signed, but "versao" is a number
  };
  for (const auto& r : recusados) {
    AtualizacaoDados x;
    EXPECT_FALSE(lerCodigo(r, "ZELKU1", rotuloAtualizacao, x)) << r;
  }
  EXPECT_FALSE(lerCodigo(c, "ZELKU1", "outro-rotulo-xyz:", d)) << "outro rótulo";
  EXPECT_FALSE(lerCodigo(c, "ZELKU1", rotuloAtualizacao, d, "AAAA")) << "chave que não tem 32 bytes";
}

class AtualizacaoServico : public ::testing::Test {
 protected:
  void SetUp() override {
    auto f = ServicoFalso::iniciar();
    ASSERT_TRUE(f) << f.error().mensagem;
    falso = std::move(*f);
    servico = ServicoZelk{clienteHTTP(), falso->base(), "codigo-da-loja"};
  }
  std::unique_ptr<ServicoFalso> falso;
  ServicoZelk servico;
};

TEST_F(AtualizacaoServico, ProcurarAtualizacao) {
  falso->responder("GET", rotaCheck, {200, resposta(codigo("nova"))});
  auto r = procurarAtualizacao(servico);
  ASSERT_TRUE(r) << r.error().mensagem;
  ASSERT_TRUE(*r);
  EXPECT_EQ((*r)->Versao, "9.9.9");
  EXPECT_EQ((*r)->Caminho, "/api/v1/programa/baixar/9.9.9");
  auto pedidos = falso->pedidos("GET", rotaCheck);
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].consulta, "arq=amd64");
  EXPECT_EQ(pedidos[0].cabecalho("User-Agent"), "Zelk Raraduzida/1.6.0");
  EXPECT_EQ(pedidos[0].cabecalho("Authorization"), "") << "a verificação não leva credencial";

  // No update: same or older version, 404.
  for (const char* n : {"igual", "velha"}) {
    falso->responder("GET", rotaCheck, {200, resposta(codigo(n))});
    auto x = procurarAtualizacao(servico);
    ASSERT_TRUE(x) << n;
    EXPECT_FALSE(*x) << n;
  }
  falso->responder("GET", rotaCheck, {200, resposta(codigo("maior_1_10"))});
  EXPECT_TRUE(procurarAtualizacao(servico).value_or(std::nullopt)) << "1.10.0 é maior que 1.6.0";
  falso->responder("GET", rotaCheck, {404, "{}"});
  auto nenhuma = procurarAtualizacao(servico);
  ASSERT_TRUE(nenhuma);
  EXPECT_FALSE(*nenhuma);

  // Refusals.
  struct {
    RespostaFalsa r;
    const char* erro;
  } casos[] = {
      {{500, "{}"}, "HTTP 500"},
      {{200, resposta(codigo("nova"), "/outro/lugar/9.9.9")}, "a resposta da Zelk veio incompleta"},
      {{200, resposta(codigo("arm"))}, "a resposta da Zelk veio incompleta"},
      {{200, resposta(codigo("tamanho_zero"))}, "a resposta da Zelk veio incompleta"},
      {{200, resposta(trocarCarga(codigo("nova")))}, "a resposta da Zelk não tem a assinatura certa"},
      {{200, resposta(codigo("tipo_errado"))}, "a resposta da Zelk não tem a assinatura certa"},
      {{200, "não é JSON"}, nullptr},
      {{200, resposta(codigo("nova")) + std::string(70000, ' ')}, nullptr},
  };
  for (auto& c : casos) {
    falso->responder("GET", rotaCheck, c.r);
    auto x = procurarAtualizacao(servico);
    ASSERT_FALSE(x) << c.r.corpo.substr(0, 80);
    if (c.erro) {
      EXPECT_EQ(x.error().mensagem, c.erro);
    }
  }
  EXPECT_EQ(procurarAtualizacao(ServicoZelk{clienteHTTP(), "", ""}).error().mensagem, "sem endereço");
}

TEST_F(AtualizacaoServico, BaixarETrocar) {
  PastaTemp t;
  std::string exe = t.arquivo("ZelkRaraduzida.exe");
  ASSERT_TRUE(gravarAtomico(caminho(exe), "versão velha"));
  ASSERT_TRUE(gravarAtomico(caminho(exe + ".velho"), "sobra de antes"));
  AtualizacaoDados d;
  ASSERT_TRUE(lerCodigo(codigo("nova"), "ZELKU1", rotuloAtualizacao, d));
  NovaVersao n{"9.9.9", "/api/v1/programa/baixar/9.9.9", d};

  auto falhaSemTroca = [&](const NovaVersao& nv, const std::string& esperado) {
    auto r = baixarETrocar(servico, nv, exe);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem, esperado);
    EXPECT_EQ(ler(exe), "versão velha") << "o programa em uso fica intacto";
    EXPECT_FALSE(fs::exists(caminho(exe + ".novo")));
  };

  // One byte too many, a capitalised hash, a refused download, a short one.
  falso->responder("GET", n.Caminho, {200, programaNovo() + "x"});
  falhaSemTroca(n, "o arquivo baixado não bate com o que a Zelk publicou; nada foi trocado");
  falso->responder("GET", n.Caminho, {200, programaNovo(99999)});
  falhaSemTroca(n, "o arquivo baixado não bate com o que a Zelk publicou; nada foi trocado");
  falso->responder("GET", n.Caminho, {200, programaNovo()});
  NovaVersao maiusculo = n;
  ASSERT_TRUE(lerCodigo(codigo("maiusculo"), "ZELKU1", rotuloAtualizacao, maiusculo.Dados));
  falhaSemTroca(maiusculo, "o arquivo baixado não bate com o que a Zelk publicou; nada foi trocado");
  falso->responder("GET", n.Caminho, {404, "sumiu"});
  falhaSemTroca(n, "a Zelk respondeu HTTP 404 ao baixar");
  {
    ServicoZelk morto{clienteHTTP(), "http://127.0.0.1:9", ""};
    auto r = baixarETrocar(morto, n, exe);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem, "não consegui baixar (confira a internet)");
    EXPECT_EQ(ler(exe), "versão velha");
  }
  EXPECT_EQ(falso->pedidos("GET", n.Caminho).size(), 4u);

  // The right file: swapped, the old one kept as ".velho".
  falso->responder("GET", n.Caminho, {200, programaNovo()});
  auto ok = baixarETrocar(servico, n, exe);
  ASSERT_TRUE(ok) << ok.error().mensagem;
  EXPECT_EQ(ler(exe), programaNovo());
  EXPECT_EQ(ler(exe + ".velho"), "versão velha");
  EXPECT_FALSE(fs::exists(caminho(exe + ".novo")));

  // A program that is not there cannot be swapped; nothing is left behind.
  std::string faltando = t.arquivo("nao-existe.exe");
  auto r = baixarETrocar(servico, n, faltando);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().mensagem.starts_with("não consegui trocar o programa (")) << r.error().mensagem;
  EXPECT_FALSE(fs::exists(caminho(faltando + ".novo")));
}

TEST(Atualizacao, ApagarVersaoVelhaTentaDeNovoDepois) {
  PastaTemp t;
  std::string exe = t.arquivo("z.exe");
  ASSERT_TRUE(gravarAtomico(caminho(exe + ".velho"), "x"));
  apagarVersaoVelha(exe, std::chrono::milliseconds(10));
  EXPECT_FALSE(fs::exists(caminho(exe + ".velho")));
  // Missing now, there a moment later (the old copy was still closing): the
  // background retry takes it.
  apagarVersaoVelha(exe, std::chrono::milliseconds(300));
  ASSERT_TRUE(gravarAtomico(caminho(exe + ".velho"), "x"));
  for (int i = 0; i < 100 && fs::exists(caminho(exe + ".velho")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(fs::exists(caminho(exe + ".velho")));
}

}  // namespace

#ifdef ZR_TESTE_ATUALIZACAO
#include "base/linha_comando.h"

namespace {

// A real copy of a small program goes through the whole update: it finds the
// newer version, downloads and swaps it, starts it with the same options, and
// the new copy deletes the old one.
TEST_F(AtualizacaoServico, TrocaDeVerdadeEReabre) {
  PastaTemp t;
  fs::path origem = caminho(ZR_ATUALIZAR_TESTE);
  std::string exe = t.arquivo(textoDoCaminho(origem.filename()));
  fs::copy_file(origem, caminho(exe));
  auto novo = lerArquivo(caminho(ZR_TESTE_ATUALIZACAO) / "novo.bin", std::size_t{1} << 30);
  auto cod = lerArquivo(caminho(ZR_TESTE_ATUALIZACAO) / "codigo.txt");
  ASSERT_TRUE(novo && cod);
  const std::string rotaDl = "/api/v1/programa/baixar/9.9.9";
  falso->enfileirar("GET", rotaCheck, {200, resposta(*cod, rotaDl)});
  falso->responder("GET", rotaCheck, {404, "{}"});
  falso->responder("GET", rotaDl, {200, *novo, std::chrono::milliseconds(0), "application/octet-stream"});

  std::vector<std::string> args{"-base-url", falso->base(), "-pasta", textoDoCaminho(t.p), "-rapido"};
  ASSERT_TRUE(programasReais()->iniciar(exe, args));
  fs::path relato = t.p / "reaberto.txt";
  for (int i = 0; i < 600 && !fs::exists(relato); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(fs::exists(relato)) << "a versão nova não abriu";
  EXPECT_EQ(ler(textoDoCaminho(relato)), juntarArgumentos(args) + "\nvelho apagado\n");
  EXPECT_TRUE(ler(exe) == *novo) << "o programa foi trocado pela versão baixada";
  EXPECT_FALSE(fs::exists(caminho(exe + ".novo")));
  EXPECT_FALSE(fs::exists(caminho(exe + ".velho")));
  EXPECT_EQ(falso->pedidos("GET", rotaCheck).size(), 2u);
  EXPECT_EQ(falso->pedidos("GET", rotaDl).size(), 1u);
}

}  // namespace
#endif
