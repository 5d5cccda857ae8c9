// Sections of the system's state: Windows and its free space, stability,
// temperatures, the board sensors, the fans and the antivirus.
#include <algorithm>
#include <utility>

#include "base/formato.h"
#include "base/texto.h"
#include "knowledge/placa.h"
#include "report/secoes.h"
#include "dialogo/dialogo.h"

void secaoWindows(const Ficha& f, Apuracao& a, std::vector<Parte>& partes) {
  const WindowsInfo& w = f.Windows;
  Parte p;
  p.Nome = "Windows";
  p.Detalhe = texto::aparar(w.Nome + " " + w.Bits);
  if (!w.Build.empty()) p.Itens.push_back("versão " + w.Build);
  if (!w.Instalado.ehZero()) {
    const CamposData c = w.Instalado.campos();
    p.Itens.push_back(formatar("instalado em %02d/%04d", c.mes, c.ano));
  }

  const std::string nome = texto::minusculas(w.Nome);
  // Server releases whose support has ended count as the client releases of their time.
  if (texto::contem(nome, "windows 7") || texto::contem(nome, "windows 8") || texto::contem(nome, "vista") ||
      texto::contem(nome, "xp") || texto::contem(nome, "server 2003") || texto::contem(nome, "server 2008") ||
      texto::contem(nome, "server 2012")) {
    p.Status = "ruim";
    p.Titulo = "Sem atualizações de segurança há anos; bancos e navegadores já não funcionam direito";
    a.descontar(1);
    a.noFim("o Windows está sem suporte");
  } else if (texto::contem(nome, "windows 10")) {
    p.Status = "atencao";
    p.Titulo = "O suporte do Windows 10 terminou em outubro de 2025";
  } else if (!w.Nome.empty()) {
    p.Status = "ok";
    p.Titulo = "Atualizado e com suporte";
  } else {
    p.Status = "info";
    p.Titulo = "Não deu para ler a versão";
  }

  const Volume* v = f.VolumeWindows();
  if (v && v->TotalGB > 0) {
    const Disco* sistema = f.DiscoWindows();
    const bool ssd = sistema && ehSSD(*sistema);
    const double pct = 100 * v->LivreGB / v->TotalGB;
    const bool cheio = v->LivreGB < 5 || pct < 3;
    const bool pouco = !cheio && (v->LivreGB < 20 || pct < (ssd ? 15 : 8));
    p.Itens.push_back(formatar("%s GB livres de %s GB no %s", num(v->LivreGB, 0), num(v->TotalGB, 0), v->Letra));
    if (cheio) {
      p.Status = "ruim";
      p.Titulo += ". Disco praticamente cheio: trava e não atualiza";
      a.descontar(2);
      a.noFim("o disco está quase cheio");
    } else if (pouco) {
      if (p.Status == "ok") p.Status = "atencao";
      p.Titulo += ". Pouco espaço livre";
      if (ssd) p.Titulo += " (SSD quase cheio fica mais lento)";
      a.descontar(1);
    }
  }
  partes.push_back(std::move(p));
}

void secaoEstabilidade(const Ficha& f, Apuracao& a, std::vector<Parte>& partes) {
  const Eventos& e = f.Eventos;
  if (!e.Lido) return;
  Parte p;
  p.Nome = "Estabilidade";
  if (e.TelasAzuis > 0) {
    std::string item = contagem(e.TelasAzuis, "tela azul", "telas azuis") + " nos últimos 90 dias";
    if (!e.UltimaTelaAzul.empty()) item += " (última em " + e.UltimaTelaAzul + ")";
    p.Itens.push_back(std::move(item));
  }
  if (e.Desligamentos > 0)
    p.Itens.push_back(contagem(e.Desligamentos, "desligamento inesperado", "desligamentos inesperados") +
                      " em 30 dias");
  if (e.HardwareGraves > 0)
    p.Itens.push_back(contagem(e.HardwareGraves, "erro grave", "erros graves") + " de hardware em 30 dias");
  if (e.HardwareCorrig > 0)
    p.Itens.push_back(contagem(e.HardwareCorrig, "erro de hardware corrigido", "erros de hardware corrigidos") +
                      " em 30 dias");
  if (e.ErrosDisco > 0) p.Itens.push_back(contagem(e.ErrosDisco, "erro", "erros") + " de disco no registro em 30 dias");

  if (e.HardwareGraves > 0 || e.TelasAzuis >= 3) {
    p.Status = "ruim";
    p.Titulo = "O Windows registrou falhas sérias: tela azul ou erro de hardware";
    a.descontar(2);
    a.noFim("teve tela azul ou erro de hardware");
  } else if (e.TelasAzuis > 0 || e.Desligamentos >= 3 || e.ErrosDisco > 0 || e.HardwareCorrig > 20) {
    p.Status = "atencao";
    p.Titulo = "Algumas falhas registradas pelo Windows";
    a.descontar(1);
  } else {
    p.Status = "ok";
    p.Titulo = e.Desligamentos >= 1 ? "Sem tela azul; houve desligamento sem desligar pelo Windows"
                                    : "Nenhuma tela azul ou erro de hardware no último mês";
  }
  partes.push_back(std::move(p));
}

namespace {

// Sets the status of a temperature and its effect on the tally.
void julgarCalor(Parte& p, Apuracao& a, double c, double ruim, double atencao, const char* tituloRuim,
                 const char* tituloAtencao) {
  if (c >= ruim) {
    p.Status = "ruim";
    p.Titulo = tituloRuim;
    a.descontar(2);
    a.noFim("está esquentando demais");
  } else if (c >= atencao) {
    p.Status = "atencao";
    p.Titulo = tituloAtencao;
    a.descontar(1);
  } else {
    p.Status = "ok";
    p.Titulo = "Normal";
  }
}

// The stress phases' maxima, merged by exact name: the highest value of
// each, in the order the names first appear.
template <typename T, typename Lista, typename Valor, typename Filtro>
std::vector<T> juntarMaximos(const ResultadoEstresse& e, Lista lista, Valor valor, Filtro entra) {
  std::vector<T> r;
  for (const auto& fase : e.Fases)
    for (const auto& x : fase.*lista) {
      if (!entra(x)) continue;
      auto it = std::find_if(r.begin(), r.end(), [&](const T& y) { return y.Nome == x.Nome; });
      if (it == r.end())
        r.push_back(x);
      else if (x.*valor > (*it).*valor)
        (*it).*valor = x.*valor;
    }
  return r;
}

}  // namespace

void secaoTemperatura(const Ficha& f, Apuracao& a, std::vector<Parte>& partes) {
  Parte p;
  p.Nome = "Temperatura";
  if (f.TempCPU > 0) {
    p.Detalhe = formatar("processador a %s °C em repouso", num(f.TempCPU, 0));
    julgarCalor(p, a, f.TempCPU, 80, 65, "Muito quente parado: precisa de limpeza e pasta térmica",
                "Quente para quem está parado: vale limpeza e troca da pasta térmica");
    if (f.Estresse) {
      double maxima = 0;
      for (const auto& fase : f.Estresse->Fases) maxima = std::max(maxima, fase.TempMaxCPU);
      if (maxima > 0) p.Itens.push_back(formatar("chegou a %s °C no teste de estresse", num(maxima, 0)));
    }
  } else if (!f.TempACPI.empty()) {
    double maxima = 0;
    for (double c : f.TempACPI) maxima = std::max(maxima, c);
    p.Detalhe = formatar("%s °C (sensor da placa)", num(maxima, 0));
    julgarCalor(p, a, maxima, 90, 80, "Muito quente: precisa de limpeza e pasta térmica",
                "Quente: vale limpeza e troca da pasta térmica");
  } else {
    return;
  }
  partes.push_back(std::move(p));
}

void secaoPlaca(const Ficha& f, Apuracao& a, std::vector<Parte>& partes) {
  if (f.TempPlaca.empty()) return;
  Parte p;
  p.Nome = "Placa-mãe";
  p.Detalhe = "temperaturas pelo " + f.ChipPlaca;
  p.Status = "ok";
  p.Titulo = "Temperaturas normais";
  std::vector<std::string> quentes;
  for (const auto& l : f.TempPlaca) {
    p.Itens.push_back(formatar("%s: %s °C", l.Nome, num(l.C, 0)));
    const double limite = limitePlaca(l.Nome, false);
    if (limite > 0 && l.C >= limite) {
      quentes.push_back(formatar("%s a %s °C parado (%s)", texto::minusculas(l.Nome), num(l.C, 0), dicaPlaca(l.Nome)));
      if (l.C - limite >= 15)
        p.Status = "ruim";
      else if (p.Status == "ok")
        p.Status = "atencao";
    }
  }
  if (f.Estresse) {
    for (const auto& l : juntarMaximos<LeituraPlaca>(*f.Estresse, &FaseEstresse::PlacaMax, &LeituraPlaca::C,
                                                    [](const LeituraPlaca&) { return true; }))
      if (!texto::comeca(texto::minusculas(l.Nome), "processador"))
        p.Itens.push_back(formatar("%s chegou a %s °C no estresse", l.Nome, num(l.C, 0)));
  }
  if (!quentes.empty()) {
    p.Titulo = "Quente: " + texto::juntar(quentes, "; ");
    a.descontar(1);
    if (p.Status == "ruim") a.noFim("a placa-mãe está esquentando demais");
  }
  partes.push_back(std::move(p));
}

void secaoVentoinhas(const Ficha& f, Apuracao& a, std::vector<Parte>& partes) {
  if (f.Ventoinhas.empty()) return;
  Parte p;
  p.Nome = "Ventoinhas";
  p.Status = "ok";
  p.Titulo = "Girando normalmente";
  int64_t girando = 0;
  for (const auto& v : f.Ventoinhas) {
    if (v.RPM > 0) {
      ++girando;
      p.Itens.push_back(formatar("%s: %s RPM", v.Nome, num(static_cast<double>(v.RPM), 0)));
    } else if (v.CPU) {
      p.Itens.push_back(v.Nome + ": parada (0 RPM)");
    }
  }
  if (f.Estresse) {
    auto gira = [](const Ventoinha& v) { return v.RPM > 0; };
    for (const auto& v : juntarMaximos<Ventoinha>(*f.Estresse, &FaseEstresse::VentMax, &Ventoinha::RPM, gira))
      p.Itens.push_back(formatar("%s chegou a %s RPM no estresse", v.Nome, num(static_cast<double>(v.RPM), 0)));
  }
  p.Detalhe = contagem(girando, "ventoinha girando", "ventoinhas girando");
  const std::string parada = problemaCooler(f.Ventoinhas);
  if (!parada.empty()) {
    p.Status = "atencao";
    p.Titulo = primeiraMaiuscula(parada) + ": sem ela o processador esquenta e o computador trava ou desliga";
    a.descontar(1);
    a.noFim("a ventoinha do processador parece parada");
  }
  if (girando == 0 && p.Status == "ok") return;
  partes.push_back(std::move(p));
}

void secaoAntivirus(const Ficha& f, Apuracao& a, std::vector<Parte>& partes) {
  Parte p;
  p.Nome = "Antivírus";
  std::vector<std::string> ativos, todos;
  bool atualizado = false;
  for (const auto& av : f.Antivirus) {
    todos.push_back(av.Nome);
    if (av.Ativo) {
      ativos.push_back(av.Nome);
      if (av.Atualizado) atualizado = true;
    }
  }
  if (!ativos.empty()) {
    p.Detalhe = texto::juntar(ativos, ", ");
    p.Status = atualizado ? "ok" : "atencao";
    p.Titulo = atualizado ? "Ligado e atualizado" : "Ligado, mas desatualizado";
  } else if (!todos.empty()) {
    p.Status = "ruim";
    p.Titulo = "Nenhum antivírus ligado";
    p.Detalhe = texto::juntar(todos, ", ");
    a.descontar(1);
    a.noFim("está sem antivírus ligado");
  } else {
    p.Status = "info";
    p.Titulo = "Não deu para ler (o Windows Server e o Windows 7 sem a Central de Segurança não informam)";
  }
  partes.push_back(std::move(p));
}
