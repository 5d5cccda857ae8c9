#include "reading/eventos.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <exception>

#include <boost/regex.hpp>
#include <rapidxml/rapidxml.hpp>

#include "base/formato.h"
#include "base/texto.h"
#include "reading/discos.h"

using namespace std::chrono_literals;
using namespace texto;

std::string filtroComJanela(std::string_view filtro, int64_t janelaMs) {
  return std::string(filtro) + formatar("TimeCreated[timediff(@SystemTime) <= %d]", janelaMs) + "]]";
}

std::string eventoXML::dado(std::string_view nome) const {
  for (const auto& [n, v] : Dados)
    if (n == nome) return aparar(v);
  return "";
}

std::string eventoXML::primeiroDado() const { return Dados.empty() ? "" : aparar(Dados.front().second); }

std::string saidaDoWevtutil(std::string saida) {
  // wevtutil writes its XML as ASCII markup; a console set to Unicode output
  // makes it UTF-16 instead. Either way the readers below see UTF-8.
  const bool marca16 = saida.size() >= 2 && saida[0] == '\xFF' && saida[1] == '\xFE';
  const bool pareceu16 = saida.size() >= 4 && saida[0] != '\0' && saida[1] == '\0' && saida[3] == '\0';
  if (marca16 || pareceu16) {
    std::u16string largo;
    largo.reserve(saida.size() / 2);
    for (std::size_t i = marca16 ? 2 : 0; i + 1 < saida.size(); i += 2)
      largo.push_back(static_cast<char16_t>(static_cast<unsigned char>(saida[i]) |
                                            (static_cast<unsigned char>(saida[i + 1]) << 8)));
    return texto::deUTF16(largo);
  }
  if (saida.size() >= 3 && saida.compare(0, 3, "\xEF\xBB\xBF") == 0) saida.erase(0, 3);
  return saida;
}

namespace {

using No = rapidxml::xml_node<char>;

// The text of an element: its character data and CDATA sections, in order.
std::string textoDe(const No* n) {
  std::string t;
  if (!n) return t;
  for (const No* c = n->first_node(); c; c = c->next_sibling())
    if (c->type() == rapidxml::node_data || c->type() == rapidxml::node_cdata) t.append(c->value(), c->value_size());
  return t;
}

std::string atributo(const No* n, const char* nome) {
  if (!n) return "";
  const auto* a = n->first_attribute(nome);
  return a ? std::string(a->value(), a->value_size()) : "";
}

// Where the next "<Event" element starts (not "<EventID", "<EventData"...).
std::size_t inicioDeEvento(std::string_view s, std::size_t de) {
  for (std::size_t i = s.find("<Event", de); i != std::string_view::npos; i = s.find("<Event", i + 1)) {
    std::size_t j = i + 6;
    if (j < s.size() && (s[j] == ' ' || s[j] == '>' || s[j] == '\t' || s[j] == '\r' || s[j] == '\n' || s[j] == '/'))
      return i;
  }
  return std::string_view::npos;
}

// One Event element; nothing when it is not well formed.
std::optional<eventoXML> lerUmEvento(std::string_view peca) {
  // rapidxml parses in place up to a terminating zero: a copy of its own,
  // with spare zeros, so a damaged piece never reads beyond it.
  std::vector<char> buf(peca.begin(), peca.end());
  buf.insert(buf.end(), 4, '\0');
  rapidxml::xml_document<char> doc;
  try {
    doc.parse<rapidxml::parse_validate_closing_tags>(buf.data());
  } catch (...) {
    return std::nullopt;
  }
  const No* ev = doc.first_node("Event");
  if (!ev) return std::nullopt;
  eventoXML e;
  if (const No* sys = ev->first_node("System")) {
    e.Provedor = atributo(sys->first_node("Provider"), "Name");
    e.ID = aparar(textoDe(sys->first_node("EventID")));
    e.Hora = atributo(sys->first_node("TimeCreated"), "SystemTime");
  }
  if (const No* dados = ev->first_node("EventData"))
    for (const No* d = dados->first_node("Data"); d; d = d->next_sibling("Data"))
      e.Dados.emplace_back(atributo(d, "Name"), textoDe(d));
  return e;
}

}  // namespace

std::vector<eventoXML> lerEventosXML(std::string_view saida) {
  std::vector<eventoXML> eventos;
  for (std::size_t i = inicioDeEvento(saida, 0); i != std::string_view::npos;) {
    std::size_t fim = saida.find("</Event>", i);
    std::size_t proximo = inicioDeEvento(saida, i + 1);
    // An empty element <Event/> ends at its own "/>".
    std::size_t fimVazio = saida.find('>', i);
    if (fimVazio != std::string_view::npos && fimVazio > i && saida[fimVazio - 1] == '/' &&
        (fim == std::string_view::npos || fimVazio < fim))
      fim = fimVazio + 1;
    else if (fim != std::string_view::npos)
      fim += 8;
    if (fim == std::string_view::npos) break;         // cut short
    if (proximo != std::string_view::npos && proximo < fim) break;  // an event without its end
    auto e = lerUmEvento(saida.substr(i, fim - i));
    if (!e) break;  // damaged: keep what came before it
    eventos.push_back(std::move(*e));
    i = inicioDeEvento(saida, fim);
  }
  return eventos;
}

ContagemEventos contarNaSaida(std::string_view saida) {
  ContagemEventos c;
  for (std::size_t i = saida.find("<Event "); i != std::string_view::npos; i = saida.find("<Event ", i + 1))
    ++c.quantidade;
  // Both marks are 12 characters long.
  std::size_t i = saida.find("SystemTime='");
  if (i == std::string_view::npos) i = saida.find("SystemTime=\"");
  if (i != std::string_view::npos && i + 12 + 19 <= saida.size()) c.ultima = std::string(saida.substr(i + 12, 19));
  return c;
}

bool ehRelatorioDeTelaAzul(const eventoXML& e) {
  return e.ID == "1001" && (e.Provedor == "BugCheck" || contem(e.Provedor, "WER-SystemErrorReporting"));
}

std::optional<uint64_t> codigoDeReinicioAzul(const eventoXML& e) {
  if (e.ID != "41" || !contem(e.Provedor, "Kernel-Power")) return std::nullopt;
  const std::string s = e.dado("BugcheckCode");
  uint64_t v = 0;
  auto [fim, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || fim != s.data() + s.size() || v == 0) return std::nullopt;
  return v;
}

ContagemTelasAzuis contarTelasAzuis(std::string_view saida,
                                    const std::function<int(std::chrono::sys_seconds)>& deslocamentoMin) {
  using namespace std::chrono;
  ContagemTelasAzuis c;
  // Day -> (reports, restarts); sys_days::min() holds the events without a time.
  std::map<sys_days, std::pair<int64_t, int64_t>> dias;
  for (const eventoXML& e : lerEventosXML(saida)) {
    const bool relatorio = ehRelatorioDeTelaAzul(e);
    if (!relatorio && !codigoDeReinicioAzul(e)) continue;
    sys_days dia = sys_days::min();
    if (auto t = Tempo::deRFC3339(e.Hora); t && !t->ehZero()) {
      const sys_seconds s = floor<seconds>(t->utc());
      dia = floor<days>(s + minutes{deslocamentoMin ? deslocamentoMin(s) : 0});
      if (!c.ultima || t->utc() > c.ultima->utc()) c.ultima = *t;
    }
    auto& [relatorios, reinicios] = dias[dia];
    ++(relatorio ? relatorios : reinicios);
  }
  for (const auto& [dia, n] : dias) c.quantidade += telasAzuisDoDia(n.first, n.second);
  return c;
}

namespace {

SaidaPrograma rodarWevtutil(const Plataforma& p, std::chrono::milliseconds limite, std::string_view filtro,
                            std::string_view quantos, bool recentesPrimeiro) {
  if (!p.programas) return {"", Erro(formatar(erroIniciarPrograma, "wevtutil", "sem acesso a programas")), -1};
  std::vector<std::string> args{"qe", "System", "/q:" + std::string(filtro), "/f:xml", std::string(quantos)};
  if (recentesPrimeiro) args.push_back("/rd:true");
  SaidaPrograma r = p.programas->rodar(limite, "wevtutil", args);
  r.saida = saidaDoWevtutil(std::move(r.saida));
  return r;
}

}  // namespace

ContagemEventos contarEventos(const Plataforma& p, std::string_view filtro) {
  SaidaPrograma r = rodarWevtutil(p, 25s, filtro, "/c:500", true);
  if (r.erro && r.saida.empty()) {
    ContagemEventos c;
    c.erro = r.erro;
    return c;
  }
  return contarNaSaida(r.saida);
}

ErrosSeparados separarErrosDisco(std::string_view saida, std::string_view letra) {
  static const boost::regex harddisk(R"(\\Device\\Harddisk(\d+)\\)", boost::regex::icase);
  ErrosSeparados r;
  std::string marca;
  if (!letra.empty()) marca = ">" + std::string(letra) + "<";
  std::size_t i = saida.find("<Event ");
  while (i != std::string_view::npos) {
    std::size_t prox = saida.find("<Event ", i + 1);
    std::string_view peca = saida.substr(i, prox == std::string_view::npos ? std::string_view::npos : prox - i);
    i = prox;
    boost::match_results<std::string_view::const_iterator> m;
    if (boost::regex_search(peca.begin(), peca.end(), m, harddisk)) {
      int64_t n = 0;
      const char* a = &*m[1].first;
      auto [fim, ec] = std::from_chars(a, a + m[1].length(), n);
      if (ec == std::errc()) {
        ++r.porDisco[n];
        continue;
      }
    }
    if (contem(peca, "Name='storahci'") || contem(peca, "Name='stornvme'") || contem(peca, "Name='iaStor") ||
        contem(peca, "Name=\"storahci\"") || contem(peca, "Name=\"stornvme\"")) {
      ++r.soltos;
      continue;
    }
    if (!marca.empty()) {
      if (contem(maiusculasASCII(peca), marca)) ++r.soltos;
    }
  }
  return r;
}

void lerEventos(Ficha& f, const Plataforma& p) {
  auto graves = contarEventos(p, filtroComJanela(filtroHardwareGraves, janela30Dias));
  if (graves.erro) {
    f.aviso("Não li o registro de eventos: %v", graves.erro->mensagem);
    return;
  }
  Eventos& e = f.Eventos;
  e.Lido = true;
  e.HardwareGraves = graves.quantidade;
  // A failed count is simply none.
  e.HardwareCorrig = contarEventos(p, filtroComJanela(filtroHardwareCorrig, janela30Dias)).quantidade;
  e.Desligamentos = contarEventos(p, filtroComJanela(filtroDesligamentos, janela30Dias)).quantidade;
  // Counted as the calendar counts them, so the two never disagree.
  SaidaPrograma azul = rodarWevtutil(p, 25s, filtroComJanela(filtroTelasAzuis, janela90Dias), "/c:500", true);
  ContagemTelasAzuis azuis = contarTelasAzuis(azul.saida, deslocamentoLocal);
  e.TelasAzuis = azuis.quantidade;
  if (azuis.ultima) e.UltimaTelaAzul = azuis.ultima->emLocal().ddmmaaaa();

  SaidaPrograma disco = rodarWevtutil(p, 25s, filtroComJanela(filtroErrosDisco, janela30Dias), "/c:2000", true);
  std::string letra = maiusculas(primeiros(windowsDir(p), 2));
  ErrosSeparados sep = separarErrosDisco(disco.saida, letra);
  e.ErrosPorDisco = sep.porDisco;
  for (const auto& [numero, quantos] : sep.porDisco)
    for (auto& d : f.Discos)
      if (d && d->Indice == numero && !d->Externo) {
        e.ErrosDisco += quantos;
        d->ErrosRegistro = quantos;
        break;
      }
  e.ErrosDisco += sep.soltos;
}
