#include "report/laudo.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "report/auxiliares.h"
#include "base/base64.h"
#include "base/arquivos.h"
#include "base/config.h"
#include "base/formato.h"
#include "base/texto.h"
#include "knowledge/base_modelos_resumo.h"
#include "knowledge/chipset.h"
#include "reading/historico.h"
#include "report/classificacao.h"
#include "report/painel_desempenho.h"
#include "dialogo/dialogo.h"

// Embedded at build time from src/window/assets/icone.png.
std::string_view ativo_laudo_icone();

namespace {

void linha(std::vector<LinhaFicha>& linhas, std::string rotulo, std::string valor) {
  if (texto::aparar(valor).empty()) return;
  linhas.emplace_back(std::move(rotulo), std::move(valor));
}

std::string textoMemoria(const MemoriaInfo& m) {
  if (!(m.TotalGB > 0)) return "";
  std::string r = num(m.TotalGB, 0) + " GB " + m.Tipo;
  if (m.Velocidade >= 1) r += formatar(" %d MHz", m.Velocidade);
  if (m.Slots > 0)
    r += formatar(" · %d de %d encaixes usados", static_cast<int64_t>(m.Pentes.size()), m.Slots);
  return r;
}

// The health of an external disk that answered (through its USB bridge):
// it has no section of its own, so its line says it, with where it came from.
std::string saudeExterno(const Disco& d) {
  if (d.Saude.Fontes.empty()) return "";
  const SaudeAvaliada s = saudeDisco(d);
  std::string t;
  if (s.Status == "ok") t = "saudável";
  else if (s.Status == "atencao") t = "atenção, " + texto::juntar(s.Motivos, "; ");
  else if (s.Status == "ruim") t = "COM DEFEITO, " + texto::juntar(s.Motivos, "; ");
  else return "";
  std::vector<std::string> fontes;
  for (const auto& x : d.Saude.Fontes)
    if (std::find(fontes.begin(), fontes.end(), x) == fontes.end()) fontes.push_back(x);
  return " · saúde: " + t + " (" + texto::juntar(fontes, ", ") + ")";
}

std::string textoDiscos(const Ficha& f) {
  std::vector<std::string> linhas;
  for (const auto& d : f.Discos) {
    // A card reader or other removable drive with nothing in it.
    if (!d || (d->Externo && !(d->TamanhoGB > 0))) continue;
    std::string l = tipoDisco(d.get()) + " " + tamanhoGB(d->TamanhoGB);
    if (d->Externo) l += " (externo/USB)";
    linhas.push_back(l + " · " + d->Modelo + (d->Externo ? saudeExterno(*d) : ""));
  }
  return texto::juntar(linhas, "\n");
}

std::string textoBIOS(const PlacaInfo& p) {
  std::string r = p.BIOS;
  if (!p.BIOSData.ehZero()) {
    auto c = p.BIOSData.campos();
    r += formatar(" de %02d/%04d", c.mes, c.ano);
  }
  return texto::aparar(r);
}

std::string textoWindows(const WindowsInfo& w) {
  return texto::aparar(w.Nome + " " + w.Bits + " (versão " + w.Build + ")");
}

}  // namespace

std::string equipamento(const Ficha& f) {
  std::string tipo = f.Computador.Notebook ? "Notebook" : "Desktop";
  return texto::aparar(tipo + " " + f.NomeEquipamento());
}

std::vector<LinhaFicha> montarFicha(const Ficha& f) {
  std::vector<LinhaFicha> r;
  linha(r, "Equipamento", equipamento(f));
  linha(r, "Nº de série", f.Placa.Serie);
  linha(r, "Processador", f.CPU.Nome);
  linha(r, "Memória", textoMemoria(f.Memoria));
  linha(r, "Discos", textoDiscos(f));
  {
    std::vector<std::string> nomes;
    for (const auto& v : f.Videos) nomes.push_back(v.Nome);
    linha(r, "Vídeo", texto::juntar(nomes, " + "));
  }
  linha(r, "Placa-mãe", texto::aparar(f.Placa.Fabricante + " " + f.Placa.Modelo));
  if (f.Chipset) linha(r, "Chipset", descChipset(*f.Chipset));
  if (f.Modelo) {
    linha(r, primeiraMaiuscula(origemModelo(*f.Modelo)), resumoModelo(*f.Modelo));
    int dicas = 0;
    for (const auto& d : f.Modelo->Dicas) {
      if (dicas++ == 3) break;
      linha(r, "Upgrade", d);
    }
    linha(r, "Fonte", f.Modelo->Fonte);
  }
  double soldada = f.Modelo && f.Modelo->SoldadaGB >= 0 ? static_cast<double>(f.Modelo->SoldadaGB)
                                                         : f.Memoria.SoldadaGB;
  if (soldada > 0) linha(r, "Memória soldada", num(soldada, 0) + " GB (não sai da placa)");
  linha(r, "BIOS", textoBIOS(f.Placa));
  linha(r, "Windows", textoWindows(f.Windows));
  linha(r, "Wi-Fi", texto::juntar(f.WiFi, ", "));
  linha(r, "Nome na rede", f.Computador.NomeMaquina);
  return r;
}

std::string numeroWhatsApp(std::string_view telefone) {
  std::string d = soDigitos(telefone);
  if (d.size() <= 9) return "";
  if (d.size() <= 11) return "55" + d;
  return d;
}

std::string linkWhatsCliente(const Atendimento& at, const Loja& loja, const Avaliacao& a) {
  std::string numero = numeroWhatsApp(at.Telefone);
  if (numero.empty()) return "";
  std::string msg = formatar(
      "Olá! Aqui é da %s. O diagnóstico do seu computador ficou pronto: nota %s de 10 (%s). %s", loja.Nome,
      num(a.Nota, 1), a.Classe, a.Resumo);
  std::string base = linkConversa;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/" + numero + "?text=" + texto::codificarConsulta(msg);
}

std::string nomeDoLaudo(const Tempo& inicio) { return "Laudo " + inicio.aaaammddHHhMM() + ".html"; }
std::string nomeDosDados(const Tempo& inicio) { return "dados " + inicio.aaaammddHHhMM() + ".json"; }

DadosLaudo montarDadosLaudo(const Ficha& f, const Avaliacao& a, const Loja& loja, const Atendimento& at,
                            std::string logo) {
  DadosLaudo d;
  d.ID = std::to_string(at.Inicio.unixNanos());
  d.Loja = loja;
  d.Logo = std::move(logo);
  d.At = at;
  d.F = f;
  d.A = a;
  auto c = at.Inicio.campos();
  d.Data = formatar("%02d/%02d/%04d", c.dia, c.mes, c.ano);
  d.Hora = formatar("%02d:%02d", c.hora, c.minuto);
  d.Versao = produtoVersao;
  d.Programa = produtoNome;
  d.Equipamento = equipamento(f);
  d.Ficha = montarFicha(f);
  d.WhatsLoja = numeroWhatsApp(loja.WhatsApp);
  auto site = siteDaLoja(loja.Site);
  d.SiteLoja = site.link;
  d.SiteTexto = site.texto;
  d.WhatsCliente = linkWhatsCliente(at, loja, a);
  d.NotaTexto = num(a.Nota, 1);
  d.NotaPct = 10 * a.Nota;
  for (const auto& disco : f.Discos)
    if (disco && !disco->Externo) d.Discos.push_back(disco);
  d.Simulada = (f.Limpeza && f.Limpeza->Simulada) || (f.Otimizacao && f.Otimizacao->Simulada);
  d.Favicon = "data:image/png;base64," + base64(ativo_laudo_icone());
  d.Calendario = calendarioHTML(f.Historico.get(), Tempo::agora());
  d.Desemp = montarPainelDesempenho(f.Desempenho.get());
  return d;
}

Resultado<std::string> salvarLaudo(const std::string& pasta, const Ficha& f, const Avaliacao& a,
                                   const Loja& loja, const Atendimento& at,
                                   const std::string& pastaPrograma) {
  auto dados = montarDadosLaudo(f, a, loja, at, logoDaLoja(pastaPrograma));
  auto pagina = paginaDoLaudo(dados);
  if (!pagina) return std::unexpected(pagina.error());

  auto nome = reservarNomeDoLaudo(pasta, at, f);
  if (!nome) return std::unexpected(nome.error());
  fs::path html = caminho(juntarCaminho(pasta, "Laudo " + nome->nome + ".html"));
  if (auto ok = gravarAtomico(html, *pagina); !ok) {
    std::error_code ec;
    if (nome->reservado) fs::remove(html, ec);
    return std::unexpected(ok.error());
  }
  std::error_code ec;
  fs::permissions(html,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                  fs::perm_options::replace, ec);

  // The data file only helps later visits: any failure here leaves the report saved.
  try {
    fs::path json = caminho(juntarCaminho(pasta, "dados " + nome->nome + ".json"));
    if (gravarAtomico(json, dadosDoLaudo(at, f, a, Tempo::agora())))
      fs::permissions(json,
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                          fs::perms::others_read,
                      fs::perm_options::replace, ec);
  } catch (const std::exception&) {
  }
  return textoDoCaminho(html);
}
