// The report page: the record turned into the values the template shows,
// then rendered. The template engine HTML-escapes every value ({{x}}); only
// Logo, Favicon and Calendario are inserted raw ({{{x}}}), and those are
// built by the program. The page's script reads what it needs (the report
// ID, the suggestion IDs) from data- attributes, so no value is ever placed
// inside the script, and the few numbers placed in style attributes are
// formatted here from doubles.
#include <charconv>
#include <cmath>
#include <exception>

#include <kainjow/mustache.hpp>

#include "base/texto.h"
#include "report/auxiliares.h"
#include "report/classificacao.h"
#include "report/estresse.h"
#include "report/laudo.h"
#include "report/laudo_funcoes.h"
#include "dialogo/dialogo.h"

// Embedded at build time from src/report/assets/laudo.html.
std::string_view ativo_laudo();

namespace {

using Dado = kainjow::mustache::data;
using laudo::arquivos;

Dado lista() { return Dado(Dado::type::list); }

// A text and its "tem" flag, so that a block can be left out when it is empty.
// Every item sets all its own keys: a key missing from a list item would be
// looked up in the enclosing record instead.
void campo(Dado& o, const std::string& chave, const std::string& valor, const std::string& flag) {
  o.set(chave, valor);
  o.set(flag, !texto::aparar(valor).empty());
}

// A percentage for a style attribute: digits and a point only.
std::string css(double x) {
  if (std::isnan(x)) x = 0;
  x = limitar(x, 0, 100);
  char buf[32];
  auto [fim, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 1);
  if (ec != std::errc()) return "0";
  return std::string(buf, fim);
}

// The four status words are the only style classes the page knows.
std::string classeStatus(std::string_view s) {
  if (s == "ok" || s == "atencao" || s == "ruim") return std::string(s);
  return "info";
}

std::string classeCor(std::string_view cor) {
  if (cor == "verde") return "ok";
  if (cor == "amarelo") return "atencao";
  if (cor == "vermelho") return "ruim";
  return "info";
}

Dado textos(const std::vector<std::string>& itens) {
  Dado l = lista();
  for (const auto& t : itens) {
    if (texto::aparar(t).empty()) continue;
    Dado i;
    i.set("texto", t);
    l.push_back(i);
  }
  return l;
}

void cabecalho(const DadosLaudo& d, Dado& v) {
  const auto& l = d.Loja;
  std::string titulo = "Laudo ";
  if (!texto::aparar(d.At.OS).empty()) titulo += "OS " + d.At.OS + " - ";
  if (!texto::aparar(d.At.Cliente).empty()) titulo += d.At.Cliente + " - ";
  v.set("titulo", titulo + l.Nome);
  campo(v, "os", d.At.OS, "temOS");
  v.set("id", d.ID);
  v.set("Favicon", d.Favicon);
  v.set("Logo", d.Logo);
  v.set("temLogo", !d.Logo.empty());
  v.set("lojaNome", l.Nome);

  std::vector<std::string> endereco;
  for (const auto& p : {l.Endereco, l.Cidade})
    if (!texto::aparar(p).empty()) endereco.push_back(p);
  campo(v, "endereco", texto::juntar(endereco, " · "), "temEndereco");
  std::vector<std::string> contato;
  if (!texto::aparar(l.WhatsApp).empty()) contato.push_back("WhatsApp " + l.WhatsApp);
  if (!texto::aparar(l.Telefone2).empty()) contato.push_back("Tel. " + l.Telefone2);
  if (!texto::aparar(l.Email).empty()) contato.push_back(l.Email);
  campo(v, "contato", texto::juntar(contato, " · "), "temContato");
  // Only links this program built: siteDaLoja for the shop, our own chat link.
  v.set("siteLink", d.SiteLoja);
  v.set("siteTexto", d.SiteTexto);
  v.set("temSite", !d.SiteLoja.empty());
  campo(v, "whatsCliente", d.WhatsCliente, "temWhatsCliente");
  v.set("data", d.Data);
  v.set("hora", d.Hora);
}

void clienteENota(const DadosLaudo& d, Dado& v) {
  auto ouTraco = [](const std::string& s) { return texto::aparar(s).empty() ? std::string("—") : s; };
  v.set("cliente", ouTraco(d.At.Cliente));
  v.set("telefone", ouTraco(d.At.Telefone));
  v.set("clienteNome", d.At.Cliente);
  campo(v, "tecnico", d.At.Tecnico, "temTecnico");
  v.set("equipamento", d.Equipamento);

  const auto& a = d.A;
  v.set("notaTexto", d.NotaTexto);
  v.set("classe", a.Classe);
  v.set("corNota", classeCor(a.Cor));
  v.set("notaPct", css(d.NotaPct));
  v.set("resumo", a.Resumo);
  v.set("notaCPU", num(a.NotaCPU, 1));
  v.set("notaRAM", num(a.NotaRAM, 1));
  v.set("notaDisco", num(a.NotaDisco, 1));
  v.set("notaSaude", num(a.NotaSaude, 1));

  campo(v, "pecaLigar", d.At.PecaLigar, "temPeca");
  bool problema = !texto::aparar(d.At.Problema).empty();
  campo(v, "problema", d.At.Problema, "temProblema");
  Dado relatos = textos(a.Relatos);
  v.set("temRelatos", problema || !relatos.is_empty_list());
  v.set("relatos", relatos);
}

Dado linhaValor(const std::string& rotulo, const std::string& valor, const std::string& nota = "") {
  Dado i;
  i.set("rotulo", rotulo);
  i.set("valor", valor);
  campo(i, "nota", nota, "temNota");
  return i;
}

void limpeza(const DadosLaudo& d, Dado& v) {
  Dado linhas = lista();
  if (const auto* l = d.F.Limpeza.get()) {
    linhas.push_back(linhaValor("Liberado", arquivos(l->Total)));
    if (!l->Letra.empty())
      linhas.push_back(linhaValor("Espaço livre no " + l->Letra,
                                  num(l->LivreAntesGB, 1) + " → " + num(l->LivreDepoisGB, 1) + " GB"));
    for (const auto& item : l->Itens) {
      std::string valor;
      if (item.Bytes > 0 && !item.Obs.empty()) valor = arquivos(item.Bytes) + " · " + item.Obs;
      else if (item.Bytes <= 0 && !item.Obs.empty()) valor = item.Obs;
      else valor = arquivos(item.Bytes);
      linhas.push_back(linhaValor(item.Nome, valor));
    }
    if (l->Lixeira > 0) linhas.push_back(linhaValor("Lixeira esvaziada", arquivos(l->Lixeira)));
    if (!texto::aparar(l->TRIM).empty()) linhas.push_back(linhaValor("SSD", l->TRIM));
  }
  if (const auto* o = d.F.Otimizacao.get()) {
    if (!o->Desligados.empty())
      linhas.push_back(linhaValor("Tirados da inicialização", texto::juntar(o->Desligados, ", "),
                                  "Para religar: Gerenciador de Tarefas → Inicializar."));
    if (!o->Removidos.empty())
      linhas.push_back(linhaValor(
          "Entradas mortas removidas", texto::juntar(o->Removidos, ", "),
          "Apontavam para arquivo que não existe mais (programa desinstalado pela metade). Cópia para "
          "desfazer: " + (o->ArquivoRestaurar.empty() ? std::string("restaurar-inicializacao.reg") : o->ArquivoRestaurar) +
          ", na pasta do atendimento."));
    if (o->TRIMLigado)
      linhas.push_back(
          linhaValor("TRIM do SSD", "Estava desligado; foi ligado (o SSD não perde velocidade com o tempo)"));
    if (!o->PlanoDepois.empty() && o->PlanoDepois != o->PlanoAntes)
      linhas.push_back(linhaValor("Plano de energia", o->PlanoAntes + " → " + o->PlanoDepois));
  }
  // A result with nothing in it would only print a heading.
  v.set("temLimpeza", !linhas.is_empty_list());
  v.set("simulada", d.Simulada);
  v.set("limpeza", linhas);
}

void partes(const DadosLaudo& d, Dado& v) {
  Dado l = lista();
  for (const auto& p : d.A.Partes) {
    Dado i;
    i.set("classe", classeStatus(p.Status));
    i.set("rotulo", laudo::rotulo(p.Status));
    i.set("nome", p.Nome);
    campo(i, "detalhe", p.Detalhe, "temDetalhe");
    i.set("tituloParte", p.Titulo);
    Dado itens = textos(p.Itens);
    i.set("temItens", !itens.is_empty_list());
    i.set("itens", itens);
    l.push_back(i);
  }
  v.set("partes", l);
}

Dado varredura(const Disco& d, const VarreduraDisco& s) {
  Dado i;
  i.set("cabecalho", tipoDisco(&d) + " " + laudo::tamanho(d.TamanhoGB));
  std::string lido = s.Completa ? std::string("disco inteiro") : "amostra de " + num(s.PctLido, 0) + "% do disco";
  i.set("lido", lido + " · " + num(s.GBLidos, 0) + " GB · média " + num(s.MBs, 0) + " MB/s");
  campo(i, "erros", s.Erros > 0 ? formatar("%d com erro", s.Erros) : "", "temErros");
  campo(i, "lentos", s.Lentos > 0 ? formatar("%d lentos", s.Lentos) : "", "temLentos");
  i.set("amostra", !s.Completa);
  Dado fileiras = lista();
  auto cel = laudo::celulas(s.Mapa);
  for (std::size_t k = 0; k < cel.size(); k += 50) {
    Dado f;
    Dado cs = lista();
    for (std::size_t j = k; j < cel.size() && j < k + 50; ++j) {
      Dado c;
      c.set("c", cel[j]);
      cs.push_back(c);
    }
    f.set("celulas", cs);
    fileiras.push_back(f);
  }
  i.set("fileiras", fileiras);
  campo(i, "parou", s.Parou, "temParou");
  return i;
}

void discos(const DadosLaudo& d, Dado& v) {
  Dado l = lista();
  for (const auto& p : d.Discos) {
    if (!p) continue;
    Dado i;
    bool teste = p->Teste != nullptr;
    i.set("temTeste", teste);
    i.set("cabecalho", tipoDisco(p.get()) + " " + laudo::tamanho(p->TamanhoGB));
    i.set("modelo", p->Modelo);
    std::string erro = teste ? p->Teste->Erro : "";
    campo(i, "erroTeste", erro, "temErroTeste");
    i.set("semErroTeste", teste && texto::aparar(erro).empty());
    if (teste) {
      const auto& t = *p->Teste;
      i.set("leitura", "leitura " + num(t.LeituraMBs, 0) + " MB/s");
      i.set("resto", " · gravação " + num(t.EscritaMBs, 0) + " MB/s · " + num(t.AleatorioIOPS, 0) + " acessos/s");
      i.set("barra", css(laudo::escala(t.LeituraMBs)));
    } else {
      i.set("leitura", "");
      i.set("resto", "");
      i.set("barra", "0");
    }
    bool scan = p->Varredura && texto::aparar(p->Varredura->Erro).empty();
    i.set("temVarredura", scan);
    if (scan) i.set("varredura", varredura(*p, *p->Varredura));
    else i.set("varredura", false);
    if (teste || scan) l.push_back(i);
  }
  // The heading comes only with something under it.
  v.set("temDiscos", !l.is_empty_list());
  v.set("discos", l);
  v.set("marcaHD", css(laudo::escala(110)));
  v.set("marcaSATA", css(laudo::escala(520)));
  v.set("marcaNVMe", css(laudo::escala(2500)));
}

Dado fase(const FaseEstresse& f) {
  Dado i;
  i.set("classe", laudo::seloEstresse(f.Resultado));
  i.set("rotulo", rotuloEstresse(f.Resultado));
  std::string nome = f.Nome + " · " + mmss(static_cast<double>(f.Segundos));
  if (!texto::aparar(f.GPUNome).empty()) nome += " · " + f.GPUNome;
  i.set("nome", nome);
  std::vector<std::string> b;
  if (f.ClockMedioMHz > 0) {
    std::string s = "velocidade: " + laudo::ghz(f.ClockInicioMHz) + " GHz no começo → " + laudo::ghz(f.ClockFimMHz) +
                    " GHz no fim";
    if (f.UsoMedio > 0) s += " · uso " + num(f.UsoMedio, 0) + "%";
    b.push_back(s);
  }
  if (f.TempMaxCPU > 0) b.push_back("processador chegou a " + num(f.TempMaxCPU, 0) + " °C");
  if (f.MBTestados > 0) {
    std::string s = num(laudo::gb(static_cast<double>(f.MBTestados)), 1) + " GB de memória conferidos sem parar";
    if (f.MBps > 0) s += " (" + num(f.MBps, 0) + " MB/s)";
    b.push_back(s);
  }
  if (f.FPSMedio > 0)
    b.push_back(num(f.FPSMedio, 0) + " FPS em média (" + num(f.FPSInicio, 0) + " no começo → " + num(f.FPSFim, 0) +
                " no fim)");
  if (f.TempMaxGPU > 0) b.push_back("placa de vídeo chegou a " + num(f.TempMaxGPU, 0) + " °C");
  if (!f.PlacaMax.empty()) {
    std::vector<std::string> p;
    for (const auto& l : f.PlacaMax) p.push_back(l.Nome + " " + num(l.C, 0) + " °C");
    b.push_back("placa-mãe: " + texto::juntar(p, " · "));
  }
  if (!f.VentMax.empty()) {
    std::vector<std::string> p;
    for (const auto& vt : f.VentMax) p.push_back(vt.Nome + " " + laudo::rpm(vt.RPM) + " RPM");
    b.push_back("ventoinhas no máximo: " + texto::juntar(p, " · "));
  }
  i.set("itens", textos(b));
  campo(i, "erros", f.Erros > 0 ? formatar("%d erro(s) de cálculo", f.Erros) : "", "temErros");
  i.set("motivos", textos(f.Motivos));
  return i;
}

void estresse(const DadosLaudo& d, Dado& v) {
  const auto* e = d.F.Estresse.get();
  v.set("temEstresse", e != nullptr);
  if (!e) return;
  Dado l = lista();
  for (const auto& f : e->Fases) l.push_back(fase(f));
  Dado b;
  b.set("minutos", formatar("%d", e->Minutos));
  b.set("fases", l);
  b.set("naBateria", e->NaBateria);
  b.set("semWHEA", e->WHEAGraves == 0 && e->WHEACorrig == 0);
  v.set("estresse", b);
}

void desempenho(const DadosLaudo& d, Dado& v) {
  v.set("temDesemp", d.Desemp.has_value());
  if (!d.Desemp) return;
  const auto& p = *d.Desemp;
  Dado b;
  b.set("geral", num(p.Geral, 1));
  bool comBase = !texto::aparar(p.Base).empty();
  bool comAntes = p.GeralAntes >= 0;
  b.set("temPercentil", p.BaseGeral >= 0);
  b.set("percentil", num(p.BaseGeral, 0));
  b.set("temAntes", comAntes);
  b.set("antesQuando", p.AntesQuando);
  b.set("geralAntes", num(p.GeralAntes, 1));
  std::string nota = "Medido aqui na bancada, sem instalar nada: cada peça ganha uma nota de 0 (muito fraco) a 10 "
                     "(topo de linha).";
  if (comBase) nota += " " + p.Base;
  b.set("nota", nota);
  b.set("comBase", comBase);
  b.set("comAntes", comAntes);
  Dado linhas = lista();
  for (const auto& l : p.Linhas) {
    Dado i;
    i.set("nome", l.Nome);
    campo(i, "detalhe", l.Detalhe, "temDetalhe");
    i.set("valor", l.Valor);
    i.set("nota", num(l.Nota, 1));
    i.set("barra", css(laudo::pct(l.Nota, 10)));
    i.set("temPercentil", l.Percentil >= 0);
    i.set("percentil", num(l.Percentil, 0));
    campo(i, "antes", l.Antes, "temAntesLinha");
    i.set("ganho", l.Ganho);
    i.set("classeGanho", l.Melhorou ? "melhor" : l.Piorou ? "pior" : "igual");
    linhas.push_back(i);
  }
  b.set("linhas", linhas);
  b.set("semVideo", p.SemVideo);
  v.set("desemp", b);
}

void fichaEUpgrades(const DadosLaudo& d, Dado& v) {
  Dado f = lista();
  for (const auto& [rotulo, valor] : d.Ficha) f.push_back(linhaValor(rotulo, valor));
  v.set("ficha", f);

  Dado u = lista();
  for (const auto& up : d.A.Upgrades) {
    Dado i;
    i.set("id", up.ID);
    // Of two alternatives only the first starts ticked; either can be ticked.
    i.set("marcado", laudo::marcado(up.Prioridade) && up.alternativaDe.empty());
    i.set("prioridade", laudo::prioridade(up.Prioridade));
    i.set("classePrioridade", up.Prioridade == 1 ? "p1" : up.Prioridade == 2 ? "p2" : "p3");
    i.set("tituloUp", up.Titulo);
    campo(i, "motivo", up.Motivo, "temMotivo");
    campo(i, "ganho", up.Ganho, "temGanho");
    campo(i, "alternativa",
          up.alternativaDe.empty() ? "" : "Alternativa a “" + up.alternativaDe + "”: escolha uma das duas.",
          "temAlternativa");
    i.set("peca", up.Peca);
    u.push_back(i);
  }
  v.set("temUpgrades", !u.is_empty_list());
  v.set("upgrades", u);
}

void rodapeEAvisos(const DadosLaudo& d, Dado& v) {
  v.set("programa", d.Programa);
  v.set("versao", d.Versao);
  Dado a = textos(d.F.Avisos);
  v.set("temAvisos", !a.is_empty_list());
  v.set("numAvisos", formatar("%d", static_cast<int64_t>(a.list_value().size())));
  v.set("avisos", a);
  v.set("Calendario", d.Calendario);
  v.set("temCalendario", !d.Calendario.empty());
}

Dado visao(const DadosLaudo& d) {
  Dado v;
  cabecalho(d, v);
  clienteENota(d, v);
  limpeza(d, v);
  partes(d, v);
  discos(d, v);
  estresse(d, v);
  desempenho(d, v);
  fichaEUpgrades(d, v);
  rodapeEAvisos(d, v);
  return v;
}

}  // namespace

Resultado<std::string> paginaDoLaudo(const DadosLaudo& d, std::string_view modelo) {
  try {
    kainjow::mustache::mustache m{std::string(modelo)};
    if (!m.is_valid()) return falha("modelo do laudo inválido: " + m.error_message());
    std::string r = m.render(visao(d));
    if (!m.is_valid()) return falha("não consegui montar o laudo: " + m.error_message());
    return r;
  } catch (const std::exception& e) {
    return falha(std::string("não consegui montar o laudo: ") + e.what());
  }
}

Resultado<std::string> paginaDoLaudo(const DadosLaudo& d) { return paginaDoLaudo(d, ativo_laudo()); }
