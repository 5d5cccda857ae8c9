#include "run/principal.h"

#include <cstdio>
#include <thread>

#include "base/arquivos.h"
#include "base/config.h"
#include "base/linha_comando.h"
#include "base/texto.h"
#include "cleanup/limpeza.h"
#include "cleanup/otimizacao.h"
#include "knowledge/base_modelos.h"
#include "knowledge/chipset_linha.h"
#include "platform/plataforma.h"
#include "reading/coletar.h"
#include "record/ficha.h"
#include "reading/historico.h"
#include "run/acordado.h"
#include "run/ambiente.h"
#include "run/atualizacao.h"
#include "dialogo/dialogo.h"
#include "run/limpar_pawnio.h"
#include "run/opcoes.h"
#include "run/pastas.h"
#include "run/quebra.h"
#include "run/saida.h"
#include "report/avaliacao.h"
#include "report/caso.h"
#include "report/laudo.h"
#include "record/atendimento.h"
#include "shop/atendimento_intake.h"
#include "shop/codigo_loja.h"
#include "shop/crm.h"
#include "sensors/medidor.h"
#include "sensors/pawnio_abertura.h"
#include "sensors/pawnio_temperatura.h"
#include "shop/loja.h"
#include "checks/desempenho.h"
#include "checks/disco.h"
#include "checks/estresse.h"
#include "checks/internet.h"
#include "checks/memoria.h"
#include "checks/pecas.h"
#include "checks/varredura.h"
#include "window/entrega.h"
#include "window/janela_ui.h"
#include "window/navegador.h"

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

void escreverPadrao(std::FILE* f, const std::string& s) { escreverNaSaidaPadrao(f == stderr, s); }

void rodarDiagnostico(const Plataforma& p) {
  const Opcoes& o = ambiente().opcoes;

  // 1. Banner.
  if (!janelaAberta()) cabecalho();

  // 2. Update offer; a successful update ends this copy.
  oferecerAtualizacao(p);

  // 3. Keep awake; clean-ups at every ordinary exit from here on.
  registrarLiberarAcordado(manterAcordado(*p.sistema));
  registrarLimpezaTemperatura(limparTemperatura);
  LimpezasAoSair limpezas;

  // 4. Shop.
  etapa("Loja");
  PastasLoja pastasLoja{pastaDoPrograma(), pastaDocumentos()};
  Loja loja = confirmarLoja(pastasLoja);

  // 5. Service call, through the shop's CRM when it has one.
  etapa("Atendimento");
  ServicoZelk servico{p.http, ambiente().servico, lerCodigoLoja(pastasLoja)};
  auto [atendimento, numeroCRM] = perguntarAtendimento(servico, pastaDoPrograma());

  // 6. Reading.
  etapa("Leitura");
  titulo("LENDO O COMPUTADOR");
  std::string sensores;
  if (o.semTemperatura) {
    sensores = "não usados (-sem-temperatura)";
  } else {
    escrever(formatar("  %-32s", "Sensores de temperatura"));
    sensores = prepararTemperatura(p, aberturaDosSensores(p.wmi, p.acessoHardware));
    linhaCorTexto(corVerde, sensores);
  }
  Ficha ficha = coletar(p);
  ficha.Sensores = sensores;

  // 7. An earlier stress test on this computer that was cut short.
  if (std::string s = estresseInterrompido(caminhosMarca(pastaDoPrograma(), pastaDocumentos()),
                                           p.sistema->nomeMaquina(), Tempo::agora());
      !s.empty()) {
    ficha.EstresseAnterior = s;
    linha("");
    linhaCor(corVermelho, "  ATENÇÃO: %s", s);
  }

  // 8.
  mostrarChipset(ficha);

  // 9.
  consultarBase(ficha, loja.Nome, acessoBase(pastaDoPrograma(), pastaDocumentos(), p.http, ambiente().baseOnline));

  // 10–14. Tests.
  etapa("Testes");
  titulo("TESTANDO OS DISCOS (até 3 minutos, não mexa no computador)");
  testarDiscos(ficha, *p.armazenamento, o.rapido);
  if (perguntarVarredura(ficha, o.varredura)) fazerVarredura(ficha, *p.armazenamento);

  // 11.
  titulo("TESTANDO A MEMÓRIA");
  escrever("  ");
  auto mem = std::make_shared<TesteMemoria>(testarMemoria(*p.sistema, o.rapido));
  ficha.Testes.Memoria = mem;
  if (mem->Erros > 0)
    linhaCor(corVermelho, "%d ERROS em %d MB", mem->Erros, mem->MBTestados);
  else if (mem->MBTestados < 1)
    linhaCorTexto(corAmarelo, textoMemoriaNaoTestada(*mem));
  else
    linhaCor(corVerde, "%d MB sem erros", mem->MBTestados);

  // 12.
  titulo("MEDINDO O DESEMPENHO (uns 10 segundos)");
  escrever("  ");
  ficha.Desempenho = std::make_shared<Desempenho>(medirDesempenho(ficha, *p.sistema, o.rapido));
  linhaCorTexto(corVerde, textoDesempenho(*ficha.Desempenho));
  // A copy rate that was not measured is left out, never shown as 0.
  if (!(ficha.Desempenho->MemGBs > 0)) linhaCor(corAmarelo, "  não deu para medir a velocidade da memória");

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

  // 14. Keyboard and screen (nothing in auto mode).
  testarPecas(ficha);

  // 15. Stress.
  etapa("Estresse");
  if (auto total = perguntarEstresse(o.estresse); total.count() > 0) {
    RecursosEstresse recursos =
        recursosDoComputador(p, pastaDoPrograma(), pastaDocumentos(), o.semNavegador, abrirNoNavegador);
    // Only this run's markers: a crash elsewhere must not delete another
    // computer's marker, which is kept for a week.
    registrarApagarMarca([m = recursos.marcas] { apagarMarca(m); });
    ficha.Estresse = std::make_shared<ResultadoEstresse>(fazerEstresse(ficha, total, recursos));
  }

  // 16. The performance record closed: earlier visits and the shop network.
  {
    auto [raiz, reserva] = pastasDoHistorico();
    fecharDesempenho(ficha, {raiz, reserva}, o.semInternet, servico);
    if (ficha.Desempenho && ficha.Desempenho->Notas.Geral >= 0) {
      linha("");
      linhaCor(corVerde, "  Desempenho: nota %s de 10", num(ficha.Desempenho->Notas.Geral, 1));
      const auto& antes = ficha.Desempenho->Antes;
      if (antes && antes->Notas.Geral >= 0)
        linha("  Antes (%s): nota %s", antes->Quando.ddmmaaaa(), num(antes->Notas.Geral, 1));
    }
  }

  // 17. Cleanup (not in auto mode unless -limpar).
  etapa("Limpeza");
  // The service-call folder is settled once: the startup cleanup writes its
  // undo file there before deleting anything, and the report follows it.
  std::optional<std::pair<std::string, std::string>> pastaEscolhida;
  auto escolherPasta = [&]() -> const std::pair<std::string, std::string>& {
    if (!pastaEscolhida) pastaEscolhida = pastaDoAtendimento(atendimento);
    return *pastaEscolhida;
  };
  etapaLimpeza(p, ficha, o.autoModo, o.limpar, o.simular, [&] { return escolherPasta().first; });

  // 18–20. Evaluation, service-call folder, report.
  etapa("Laudo");
  Avaliacao avaliacao = avaliar(ficha);
  perguntasDoCaso(ficha, avaliacao);
  titulo("LAUDO");
  auto [pasta, aviso] = escolherPasta();
  if (!aviso.empty()) linhaCor(corAmarelo, "  %s", aviso);
  auto laudo = salvarLaudo(pasta, ficha, avaliacao, loja, atendimento, pastaDoPrograma());

  // 21. The undo file of the startup cleanup, written before its deletions.
  if (ficha.Otimizacao && !ficha.Otimizacao->ArquivoRestaurar.empty())
    linhaCor(corCinza, "  Cópia para desfazer a limpeza da inicialização: %s (na pasta do atendimento)",
             ficha.Otimizacao->ArquivoRestaurar);

  // 22. Temperature clean-up now rather than at exit.
  if (pawnioSeraRemovido()) {
    escrever("  Removendo o PawnIO (leitor de temperatura)...");
    limparTemperaturaAgora();
    escrever("\r" + std::string(60, ' ') + "\r");
  } else {
    limparTemperaturaAgora();
  }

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

  // 25.
  if (numeroCRM > 0) {
    escrever("  Mandando o laudo pra OS " + atendimento.OS + " no CRM...");
    auto envio = mandarLaudoCRM(servico, numeroCRM, *laudo, ficha, avaliacao, atendimento.PecaLigar);
    escrever("\r" + std::string(60, ' ') + "\r");
    if (!envio)
      linhaCor(corAmarelo, "  Não consegui mandar o laudo pro CRM (%v). Ele está salvo no pendrive.", envio.error());
    else
      linhaCor(corVerde, "  Laudo guardado na OS %s do CRM.", atendimento.OS);
  }

  // 26. The final screen.
  if (auto j = janelaAberta()) {
    // A late note still has the record to go with it.
    auto copia = std::make_shared<Ficha>(ficha);
    j->instalarAnotar([pasta, copia](const std::string& nota) { return registrarErroDoLaudo(pasta, *copia, nota); });
    FimUI fim;
    fim.nota = num(avaliacao.Nota, 1);
    fim.classe = avaliacao.Classe;
    fim.resumo = avaliacao.Resumo;
    fim.laudo = *laudo;
    fim.pasta = pasta;
    fim.calendario = calendarioHTML(ficha.Historico.get(), Tempo::agora());
    j->mostrarFim(fim);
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

int executar(int argc, char** argv) {
  prepararProcesso();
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

  // 3. The window is wanted when an app-mode browser is there.
  std::string navegador;
  if (!o.autoModo && !o.console && !o.limparPawnio) navegador = navegadorApp(p);
  bool janelaQuerida = !navegador.empty();

  // 4.
  if (!janelaQuerida && !o.autoModo) {
    abrirConsole();
    tituloJanela(std::string(produtoNome) + " " + produtoVersao);
  }

  // 5. Crash handler; closing the console removes the temperature driver too.
  armarTratadorDeQuebra(p.falhas);
  // The system gives a closed console a few seconds: the keep-awake reset
  // goes before the slow part of the driver removal.
  if (p.console)
    removerAoFechar(*p.console, [] {
      liberarAcordadoAgora();
      limpezasDeSaida();
    });

  // 6. Elevation. With the window, the elevated copy hands its window's
  // address back through a file and this copy opens the browser on it.
  bool semElevacaoNaJanela = false;
  if (!p.sistema->elevado() && !o.semAdmin) {
    if (janelaQuerida) {
      auto nomeEntrega = arquivoDeEntrega(p.sistema->pastaTemporaria());
      std::string arquivo = nomeEntrega ? *nomeEntrega : std::string();
      if (nomeEntrega && reiniciarComoAdmin(*p.sistema, o.argumentos, {"-janela-url", arquivo})) {
        std::string conteudo = esperarArquivo(arquivo, std::chrono::seconds(180));
        if (!conteudo.empty()) {
          std::error_code ec;
          fs::remove(caminho(arquivo), ec);
          if (auto endereco = enderecoDeEntrega(conteudo)) {
            if (auto e = abrirJanelaApp(*programasReais(), navegador, *endereco, p.sistema->pastaTemporaria()); !e) {
              // The elevated copy is waiting for its page: without a browser it
              // would wait for ever, so the technician gets the address.
              abrirConsole();
              linhaCor(corVermelho, "Não deu para abrir a janela do programa: %v", e.error().mensagem);
              linha("Abra este endereço no navegador para continuar o diagnóstico: %v", *endereco);
              esperarEnter("Aperte Enter para fechar este aviso.");
            }
            return 0;
          }
        }
      }
      semElevacaoNaJanela = true;
    } else {
      if (reiniciarComoAdmin(*p.sistema, o.argumentos, {})) return 0;
      linhaCor(corAmarelo, "Sem a permissão de administrador, a saúde dos discos e da bateria pode ficar de fora.");
      if (!simNao("Continuar assim mesmo?", true)) return 0;
    }
  }

  // 7. Window start; the browser opens on it, or the first copy does.
  if (janelaQuerida) {
    ConfigJanela cj;
    cj.sistema = p.sistema;
    // The live charts read clock and use from the counters, temperature from the sensors.
    cj.novoAmostrador = [c = p.contadores]() -> std::unique_ptr<AmostradorJanela> {
      struct DoMedidor : AmostradorJanela {
        Medidor m;
        LeituraAmostrador ler() override {
          auto l = m.ler();
          return {l.mhz, l.uso, l.temperatura};
        }
      };
      auto a = std::make_unique<DoMedidor>();
      a->m = novoMedidor(c);
      return a;
    };
    cj.limpezasAoAbandonar = [] {
      apagarMarcaAgora();
      limpezasDeSaida();
    };
    // A browser held by a policy or a dialog never asks for the page, and
    // the run would wait for it with nothing on the screen.
    cj.semPrimeiroPedido = [](const std::string& endereco) {
      avisoNoConsole({{corAmarelo, "A janela do programa não abriu."},
                      {corNormal, "Abra este endereço no navegador para continuar o diagnóstico: " + endereco},
                      {corNormal, "O diagnóstico segue assim que o endereço for aberto."}});
    };
    cj.abrirNoNavegador = [](const std::string& a) { (void)abrirNoNavegador(a); };
    cj.abrirPasta = [](const std::string& a) { abrirPasta(a); };
    if (auto j = janelaUI::iniciarJanela(cj)) {
      std::shared_ptr<janelaUI> janela = *j;
      bool mostrada = !o.janelaUrl.empty()
                          ? static_cast<bool>(gravarEntrega(o.janelaUrl, janela->endereco()))
                          : static_cast<bool>(abrirJanelaApp(*programasReais(), navegador, janela->endereco(),
                                                             p.sistema->pastaTemporaria()));
      if (mostrada) definirJanela(janela);
    }
    if (!janelaAberta()) abrirConsole();
  }

  // 8.
  if (semElevacaoNaJanela)
    linhaCor(corAmarelo,
             "Sem a permissão de administrador: a saúde dos discos, a bateria e as temperaturas podem ficar de fora.");

  if (o.limparPawnio) {
    limparPawnIO(p, pastaDoPrograma());
    return 0;
  }

  rodarDiagnostico(p);
  return 0;
}
