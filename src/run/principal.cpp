#include "run/principal.h"

#include <cstdio>
#include <thread>

#include "base/arquivos.h"
#include "base/config.h"
#include "base/linha_comando.h"
#include "base/texto.h"
#include "knowledge/chipset_linha.h"
#include "platform/plataforma.h"
#include "reading/coletar.h"
#include "reading/ficha.h"
#include "run/acordado.h"
#include "run/ambiente.h"
#include "run/dialogo.h"
#include "run/opcoes.h"
#include "run/pastas.h"
#include "run/quebra.h"
#include "run/saida.h"
#include "report/avaliacao.h"
#include "report/laudo.h"
#include "shop/atendimento.h"
#include "shop/loja.h"
#include "tests/disco.h"
#include "tests/internet.h"
#include "tests/memoria.h"

namespace {

void titulo(const std::string& t) {
  linha("");
  linhaCor(corCiano, t);
}

// Phase names go to the window's list of phases; the console has headings.
void etapa(const std::string& nome) {
  if (auto j = janelaAberta()) j->etapa(nome);
}

// Ordinary exits from the run run the clean-ups, temperature first.
struct LimpezasAoSair {
  ~LimpezasAoSair() { limpezasDeSaida(); }
};

void escreverPadrao(std::FILE* f, const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), f);
  std::fflush(f);
}

void rodarDiagnostico(const Plataforma& p) {
  const Opcoes& o = ambiente().opcoes;

  // 1. Banner.
  if (!janelaAberta()) cabecalho();

  // 3. Keep awake; clean-ups at every ordinary exit from here on.
  registrarLiberarAcordado(manterAcordado(*p.sistema));
  LimpezasAoSair limpezas;

  // 4. Shop.
  etapa("Loja");
  Loja loja = confirmarLoja(PastasLoja{pastaDoPrograma(), pastaDocumentos()});

  // 5. Service call.
  etapa("Atendimento");
  Atendimento atendimento;
  atendimento.Inicio = Tempo::agora();

  // 6. Reading.
  etapa("Leitura");
  titulo("LENDO O COMPUTADOR");
  std::string sensores;
  if (o.semTemperatura) sensores = "não usados (-sem-temperatura)";
  Ficha ficha = coletar(p);
  ficha.Sensores = sensores;

  // 8.
  mostrarChipset(ficha);

  // 10–14. Tests.
  etapa("Testes");
  titulo("TESTANDO OS DISCOS (até 3 minutos, não mexa no computador)");
  testarDiscos(ficha, *p.armazenamento, o.rapido);

  // 11.
  titulo("TESTANDO A MEMÓRIA");
  escrever("  ");
  auto mem = std::make_shared<TesteMemoria>(testarMemoria(*p.sistema, o.rapido));
  ficha.Testes.Memoria = mem;
  if (mem->Erros < 1)
    linhaCor(corVerde, "%d MB sem erros", mem->MBTestados);
  else
    linhaCor(corVermelho, "%d ERROS em %d MB", mem->Erros, mem->MBTestados);

  // 12.
  titulo("MEDINDO O DESEMPENHO (uns 10 segundos)");

  // 13.
  if (!o.semInternet) {
    titulo("TESTANDO A INTERNET");
    escrever("  ");
    auto net = std::make_shared<TesteInternet>(testarInternet(*p.http));
    ficha.Testes.Internet = net;
    if (net->Conectado)
      linhaCor(corVerde, "%s Mbps, resposta em %s ms", num(net->DownMbps, 0), num(net->PingMs, 0));
    else
      linhaCorTexto(corAmarelo, net->Erro);
  }

  // 15. Stress.
  etapa("Estresse");

  // 17. Cleanup (not in auto mode unless -limpar).
  etapa("Limpeza");

  // 18–20. Evaluation, service-call folder, report.
  etapa("Laudo");
  Avaliacao avaliacao = avaliar(ficha);
  titulo("LAUDO");
  auto [pasta, aviso] = pastaDoAtendimento(atendimento);
  if (!aviso.empty()) linhaCor(corAmarelo, "  %s", aviso);
  auto laudo = salvarLaudo(pasta, ficha, avaliacao, loja, atendimento, pastaDoPrograma());

  // 22. Temperature clean-up now rather than at exit.
  limparTemperaturaAgora();

  // 23.
  if (!laudo) {
    linhaCor(corVermelho, "  Não consegui salvar o laudo: %v", laudo.error());
    esperarEnter("Aperte Enter para fechar.");
    return;
  }

  // 24.
  linhaCor(corVerde, "  Nota do computador: %s (%s)", num(avaliacao.Nota, 1), avaliacao.Classe);
  linha("  %s", avaliacao.Resumo);
  linha("  Salvo em: %s", *laudo);
  if (!o.naoAbrir) {
    (void)abrirNoNavegador(*laudo);
    linha("  O laudo abriu no navegador: preencha o técnico e os valores e clique em \"Imprimir ou salvar em PDF\".");
  }

  // 27.
  esperarEnter("\r\nAperte Enter para fechar.");
}

}  // namespace

void cabecalho() {
  std::string igual(46, '=');
  linha("");
  linhaCor(corCiano, "  %s", igual);
  linhaCor(corCiano, "     %s  ·  versão %s", texto::maiusculas(produtoNome), produtoVersao);
  linhaCor(corCiano, "  %s", igual);
  linhaCor(corCinza, "  Nada é instalado neste computador. Responda S (sim) ou N (não).");
  linha("");
}

std::string linhaDoReinicio(const std::vector<std::string>& atuais, const std::vector<std::string>& extras) {
  std::vector<std::string> todos = atuais;
  todos.insert(todos.end(), extras.begin(), extras.end());
  std::string r = juntarArgumentos(todos);
  return r.empty() ? "-elevado" : r + " -elevado";
}

bool reiniciarComoAdmin(Sistema& s, const std::vector<std::string>& atuais, const std::vector<std::string>& extras) {
  std::string exe = s.caminhoDoPrograma();
  if (exe.empty()) return false;
  return s.iniciarElevado(exe, linhaDoReinicio(atuais, extras), textoDoCaminho(caminho(exe).parent_path()));
}

std::string esperarArquivo(const std::string& arquivo, std::chrono::milliseconds limite) {
  auto fim = std::chrono::steady_clock::now() + limite;
  for (;;) {
    if (auto c = lerArquivo(caminho(arquivo), 1 << 16); c && c->size() > 10) return texto::aparar(*c);
    if (std::chrono::steady_clock::now() >= fim) return "";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

int executar(int argc, char** argv) {
  auto args = argumentosDoPrograma(argc, argv);
  bool comMaquina = aceitaMaquinaSimulada();
  auto lidas = lerOpcoes(args, comMaquina);
  if (lidas.fim == LeituraOpcoes::Fim::ajuda) {
    escreverPadrao(stdout, listaDeOpcoes(comMaquina));
    return 0;
  }
  if (lidas.fim == LeituraOpcoes::Fim::erro) {
    escreverPadrao(stderr, lidas.erro + "\n" + listaDeOpcoes(comMaquina));
    return 2;
  }
  const Opcoes& o = lidas.opcoes;
  definirAmbiente(ambienteDasOpcoes(o));
  definirAuto(o.autoModo);

  auto plat = plataformaDoComputador(o.maquina, o.elevado);
  if (!plat) {
    escreverPadrao(stderr, plat.error().mensagem + "\n");
    return 2;
  }
  const Plataforma& p = *plat;
  usarConsole(p.console);
  configurarPastas(p, o.pasta);
  iniciarConsole();

  // 3–4. The program window arrives with its own server; until then the
  // console is used whenever the run is not in auto mode.
  bool janelaQuerida = false;
  if (!janelaQuerida && !o.autoModo) {
    abrirConsole();
    tituloJanela(std::string(produtoNome) + " " + produtoVersao);
  }

  // 5.
  armarTratadorDeQuebra(p.falhas);

  // 6. Elevation (console case).
  if (!p.sistema->elevado() && !o.semAdmin) {
    if (reiniciarComoAdmin(*p.sistema, o.argumentos, {})) return 0;
    linhaCor(corAmarelo, "Sem a permissão de administrador, a saúde dos discos e da bateria pode ficar de fora.");
    if (!simNao("Continuar assim mesmo?", true)) return 0;
  }

  if (o.limparPawnio) {
    linhaCor(corAmarelo, "  A remoção do PawnIO ainda não está nesta versão do programa; nada foi mudado.");
    esperarEnter("Aperte Enter para fechar.");
    return 0;
  }

  rodarDiagnostico(p);
  return 0;
}
