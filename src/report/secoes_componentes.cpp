// Sections of the computer's parts: processor, memory, disks, video, keyboard
// and screen, battery.
#include <cctype>

#include "base/formato.h"
#include "base/texto.h"
#include "report/pecas.h"
#include "report/secoes.h"
#include "knowledge/varredura.h"
#include "dialogo/dialogo.h"

void secaoProcessador(const Ficha& f, const ClassificacaoCPU& cpu, Apuracao& a, std::vector<Parte>& partes) {
  Parte p;
  p.Nome = "Processador";
  p.Detalhe = f.CPU.Nome;
  if (f.CPU.Nucleos > 0) p.Itens.push_back(formatar("%d núcleos e %d threads", f.CPU.Nucleos, f.CPU.Threads));
  if (f.CPU.MHz > 0) p.Itens.push_back(formatar("%s GHz", num(static_cast<double>(f.CPU.MHz) / 1000, 1)));
  if (cpu.Nota >= 7) {
    p.Status = "ok";
    p.Titulo = "Rápido, dá conta de tudo do dia a dia e de programas pesados";
  } else if (cpu.Nota >= 5) {
    p.Status = "ok";
    p.Titulo = "Bom para o dia a dia, trabalho e estudo";
  } else if (cpu.Nota >= 3.5) {
    p.Status = "atencao";
    p.Titulo = "Básico: serve para internet, documentos e vídeos";
  } else {
    p.Status = "ruim";
    p.Titulo = "Fraco para os programas e sites de hoje";
    a.noFim("o processador é fraco para os dias de hoje");
  }
  partes.push_back(std::move(p));
}

void secaoMemoria(const Ficha& f, Apuracao& a, std::vector<Parte>& partes) {
  const MemoriaInfo& m = f.Memoria;
  const TesteMemoria* teste = f.Testes.Memoria.get();
  Parte p;
  p.Nome = "Memória RAM";
  p.Detalhe = formatar("%s GB", num(m.TotalGB, 0));
  if (!m.Tipo.empty()) p.Detalhe += " " + m.Tipo;
  if (m.Velocidade > 0) p.Detalhe += formatar(" · %d MHz", m.Velocidade);

  if (!m.Pentes.empty()) {
    std::vector<std::string> tamanhos;
    for (const auto& pente : m.Pentes) tamanhos.push_back(num(pente.GB, 0) + " GB");
    p.Itens.push_back(contagem(static_cast<int64_t>(m.Pentes.size()), "pente", "pentes") + ": " +
                      texto::juntar(tamanhos, " + "));
  }
  if (m.Slots > 0)
    p.Itens.push_back(formatar("%d de %d encaixes usados", static_cast<int64_t>(m.Pentes.size()), m.Slots));
  if (m.MaxGB >= 2) p.Itens.push_back(formatar("a placa aceita até %s GB", num(m.MaxGB, 0)));
  if (teste && teste->MBTestados > 0) {
    if (teste->Erros < 1)
      p.Itens.push_back(formatar("teste de %d MB sem erros", teste->MBTestados));
    else
      p.Itens.push_back(formatar("teste: %d ERROS em %d MB", teste->Erros, teste->MBTestados));
  }

  if (teste && teste->Erros > 0) {
    p.Status = "ruim";
    p.Titulo = "Deu erro no teste: pente com defeito (trava, tela azul, perde arquivo)";
    a.descontar(4);
    a.naFrente("a memória deu erro no teste");
  } else if (m.TotalGB < 3.5) {
    p.Status = "ruim";
    p.Titulo = "Pouca memória: o Windows trava e fica lento";
  } else if (m.TotalGB < 7.5) {
    p.Status = "atencao";
    p.Titulo = "Pouca para os dias de hoje: o navegador e o Windows ficam lentos";
  } else if (m.TotalGB < 15) {
    p.Status = "ok";
    p.Titulo = "Suficiente para o dia a dia";
  } else {
    p.Status = "ok";
    p.Titulo = "Memória de sobra";
  }
  if (!(teste && teste->Erros > 0) && m.TotalGB < 7.5) a.noFim("tem pouca memória");
  partes.push_back(std::move(p));
}

namespace {

Parte secaoDisco(const Ficha& f, const Disco& d, Apuracao& a) {
  const SaudeDisco& s = d.Saude;
  const std::string tipo = tipoDisco(&d);
  const bool ssd = ehSSD(d);
  Parte p;
  p.Nome = tipo + " " + tamanhoGB(d.TamanhoGB);
  if (d.Windows) p.Nome += " (Windows)";
  p.Detalhe = d.Modelo;

  if (s.HorasLigado >= 0) p.Itens.push_back(formatar("%s horas ligado", num(s.HorasLigado, 0)));
  if (ssd && s.Desgaste >= 0) p.Itens.push_back(formatar("%d%% da vida útil gasta", s.Desgaste));
  if (s.TBGravados > 0) p.Itens.push_back(formatar("%s TB gravados", num(s.TBGravados, 1)));
  if (s.Temperatura > 0) p.Itens.push_back(formatar("%d °C", s.Temperatura));
  if (s.Realocados == 0 && s.Pendentes <= 0 && !ssd) p.Itens.push_back("nenhum setor defeituoso");
  if (d.Teste && d.Teste->Erro.empty())
    p.Itens.push_back(formatar("leitura %s MB/s · gravação %s MB/s", num(d.Teste->LeituraMBs, 0),
                               num(d.Teste->EscritaMBs, 0)));
  if (d.Varredura && d.Varredura->Erro.empty() && d.Varredura->Erros == 0)
    p.Itens.push_back("leitura completa: " + textoLido(*d.Varredura) + " sem erro");

  SaudeAvaliada saude = saudeDisco(d);
  if (d.Windows && ssd) {
    if (f.TRIM == 0 && saude.Status != "ruim") {
      saude.Motivos.push_back("o TRIM está desligado (o SSD perde velocidade com o tempo)");
      saude.Status = "atencao";
    } else if (f.TRIM == 1) {
      p.Itens.push_back("TRIM ligado");
    }
  }
  p.Status = saude.Status;
  if (saude.Status == "ok") {
    p.Titulo = "Saudável";
  } else if (saude.Status == "atencao") {
    p.Titulo = "Funcionando, mas de olho: " + texto::juntar(saude.Motivos, "; ");
  } else if (saude.Status == "ruim") {
    p.Titulo = "COM DEFEITO: " + primeiraMaiuscula(texto::juntar(saude.Motivos, "; ")) +
               ". Risco de perder os arquivos.";
  } else {
    p.Titulo = f.Admin ? "O disco não informa a saúde (comum em alguns modelos e adaptadores)"
                       : "Saúde não lida: rode o programa como administrador";
  }
  if (d.Windows && tipo == "HD" && p.Status == "ok")
    p.Titulo = "Saudável, mas é um HD mecânico: é o que mais deixa o computador lento";

  a.discoCom(p.Status);
  if (p.Status == "ruim") a.naFrente("o disco " + tipo + " está com defeito e pode perder os arquivos");
  if (d.Windows && tipo == "HD") a.noFim("o Windows está num HD mecânico, que é lento");
  return p;
}

}  // namespace

void secoesDiscos(const Ficha& f, Apuracao& a, std::vector<Parte>& partes) {
  for (const auto& d : f.Discos)
    if (d && !d->Externo) partes.push_back(secaoDisco(f, *d, a));
}

void secaoVideo(const Ficha& f, std::vector<Parte>& partes) {
  if (f.Videos.empty()) return;
  Parte p;
  p.Nome = "Vídeo";
  p.Status = "info";
  std::vector<std::string> nomes;
  bool dedicada = false;
  for (const auto& v : f.Videos) {
    nomes.push_back(v.Nome);
    if (!v.Integrada) dedicada = true;
  }
  p.Detalhe = texto::juntar(nomes, " + ");
  if (!f.Videos.front().Resolucao.empty()) p.Itens.push_back("tela em " + f.Videos.front().Resolucao);
  p.Titulo = dedicada ? "Placa de vídeo dedicada" : "Vídeo integrado ao processador (não é para jogos pesados)";
  partes.push_back(std::move(p));
}

void secoesPecas(const Ficha& f, Apuracao& a, std::vector<Parte>& partes) {
  for (auto& p : partesPecas(f)) {
    if (p.Status == "ruim") {
      a.descontar(1);
      std::string frase = p.Titulo;
      if (!frase.empty()) frase[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(frase[0])));
      a.noFim(std::move(frase));
    }
    partes.push_back(std::move(p));
  }
}

void secaoBateria(const Ficha& f, Apuracao& a, std::vector<Parte>& partes) {
  if (!f.Bateria || !f.Computador.Notebook) return;
  const ::Bateria& b = *f.Bateria;
  Parte p;
  p.Nome = "Bateria";
  p.Detalhe = b.Nome;
  if (b.Desgaste >= 0) {
    p.Itens.push_back(formatar("guarda %s%% da carga de quando era nova", num(100 - b.Desgaste, 0)));
    if (b.Ciclos > 0) p.Itens.push_back(formatar("%d ciclos de carga", b.Ciclos));
    if (b.Desgaste >= 50) {
      p.Status = "ruim";
      p.Titulo = "Gasta: dura bem menos da metade do tempo de quando era nova";
      a.descontar(2);
      a.noFim("a bateria está gasta");
    } else if (b.Desgaste >= 30) {
      p.Status = "atencao";
      p.Titulo = "Já perdeu parte da autonomia";
      a.descontar(1);
    } else {
      p.Status = "ok";
      p.Titulo = "Boa";
    }
  } else {
    p.Status = "info";
    p.Titulo = "A bateria não informa o desgaste";
  }
  if (b.Carga > 0) p.Itens.push_back(formatar("carga agora: %d%%", b.Carga));
  partes.push_back(std::move(p));
}
