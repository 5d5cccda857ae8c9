// The calendar fragment of the 60-day history. Every text that came from the
// event log is escaped; the rest is the program's own markup.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/formato.h"
#include "base/texto.h"
#include "reading/historico.h"

using namespace std::chrono;

namespace {

constexpr const char* estiloCalendario =
    "<style>"
    ".cal{border:1px solid #e3e7ec;border-radius:12px;padding:18px 18px 14px;background:#fff;"
    "break-inside:avoid;page-break-inside:avoid;font-variant-numeric:tabular-nums}"
    ".cal-topo{display:flex;flex-wrap:wrap;gap:10px;margin-bottom:14px}"
    ".cal-chip{display:inline-flex;align-items:center;gap:8px;padding:6px 12px;border-radius:999px;"
    "font-size:13px;font-weight:600;background:#f4f6f8;color:#1b2430}"
    ".cal-chip b{font-size:16px}"
    ".cal-chip i,.cal-leg i{display:inline-block;width:11px;height:11px;border-radius:3px}"
    ".cal-grade{display:grid;grid-template-columns:repeat(7,1fr);gap:5px}"
    ".cal-sem{font-size:11px;text-transform:uppercase;letter-spacing:.06em;color:#8a94a3;text-align:center;"
    "margin-bottom:2px}"
    ".cal-d{position:relative;aspect-ratio:2.4;border-radius:8px;display:flex;flex-direction:column;"
    "align-items:center;justify-content:center;font-size:13px;color:#8a94a3;background:#f4f6f8;"
    "border:1.5px solid transparent;min-height:28px}"
    ".cal-d small{position:absolute;top:2px;left:5px;font-size:9.5px;font-weight:700;color:#1f5fbf;"
    "text-transform:uppercase}"
    ".cal-d.vazio{background:none}"
    ".cal-d.ligado{background:#fff;border-color:#d7dde5;color:#1b2430}"
    ".cal-d.forcado{background:#fdf0d8;border-color:#e3a43a;color:#7a4b06;font-weight:700}"
    ".cal-d.azul{background:#c0392b;border-color:#c0392b;color:#fff;font-weight:700}"
    ".cal-d.azul small{color:#fff}"
    ".cal-d.azul.forcado{box-shadow:inset 0 0 0 3px #e3a43a}"
    ".cal-d.hoje{outline:2px solid #1f5fbf;outline-offset:1px}"
    ".cal-d .n{position:absolute;bottom:2px;right:5px;font-size:10px}"
    ".cal-leg{display:flex;flex-wrap:wrap;gap:14px;margin-top:12px;font-size:12px;color:#5b6675}"
    ".cal-leg span{display:inline-flex;align-items:center;gap:6px}"
    ".cal-lista{list-style:none;margin:14px 0 0;padding:12px 0 0;border-top:1px dashed #e3e7ec;font-size:13px;"
    "columns:2;column-gap:28px}"
    "@media (max-width:640px){.cal-lista{columns:1}}"
    ".cal-lista li{break-inside:avoid;page-break-inside:avoid;padding:3px 0;color:#1b2430}"
    ".cal-lista b{display:inline-block;min-width:86px;color:#5b6675;font-weight:600}"
    ".cal-lista li.azul b{color:#c0392b}"
    ".cal-lista li.forcado b{color:#a8670b}"
    ".cal-ok{font-size:14px;color:#1e8a4c;font-weight:600;margin-top:12px}"
    "</style>";

constexpr const char* legendaCalendario =
    "<div class=\"cal-leg\"><span><i style=\"background:#c0392b\"></i>tela azul</span><span><i "
    "style=\"background:#fdf0d8;border:1.5px solid #e3a43a\"></i>desligou na marra (travou, faltou energia ou "
    "seguraram o botão)</span><span><i style=\"background:#fff;border:1.5px solid #c9d1da\"></i>em uso, sem "
    "problema</span><span><i style=\"background:#f4f6f8\"></i>sem uso</span></div>";

constexpr const char* mesesAbrev[12] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                        "jul", "ago", "set", "out", "nov", "dez"};

std::string esc(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&#34;"; break;
      case '\'': r += "&#39;"; break;
      default: r += c;
    }
  }
  return r;
}

// A day's Data (yyyy-mm-dd); nothing when it is not a valid date.
std::optional<year_month_day> dataDoDia(std::string_view s) {
  auto num = [&](std::size_t i, std::size_t n) {
    int v = 0;
    for (std::size_t k = i; k < i + n; ++k) {
      if (s[k] < '0' || s[k] > '9') return -1;
      v = v * 10 + (s[k] - '0');
    }
    return v;
  };
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  int a = num(0, 4), m = num(5, 2), d = num(8, 2);
  if (a < 0 || m < 0 || d < 0) return std::nullopt;
  year_month_day ymd{year{a}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
  if (!ymd.ok()) return std::nullopt;
  return ymd;
}

// "dd/mm" of a day's Data, or the text itself when it is not a date.
std::string diaMes(const std::string& data) {
  auto d = dataDoDia(data);
  if (!d) return data;
  return formatar("%02d/%02d", static_cast<unsigned>(d->day()), static_cast<unsigned>(d->month()));
}

std::string comMaiuscula(const std::string& s) {
  auto l = texto::letras(s);
  if (l.empty()) return s;
  l[0] = texto::maiusculas(l[0]);
  return texto::juntar(l, "");
}

std::string plural(int64_t n, const char* um, const char* varios) { return n == 1 ? um : varios; }

}  // namespace

std::string calendarioHTML(const Historico* h, const Tempo& agora) {
  if (!h || !h->Lido || h->Dias.empty()) return "";
  const CamposData c = agora.campos();
  const std::string hoje = formatar("%04d-%02d-%02d", c.ano, c.mes, c.dia);

  std::string o = estiloCalendario;
  o += "<div class=\"cal\"><div class=\"cal-topo\">";
  o += formatar("<span class=\"cal-chip\"><i style=\"background:#c0392b\"></i><b>%d</b> %s</span>", h->TotalTelaAzul,
                plural(h->TotalTelaAzul, "tela azul", "telas azuis"));
  o += formatar("<span class=\"cal-chip\"><i style=\"background:#e3a43a\"></i><b>%d</b> %s</span>", h->TotalForcados,
                plural(h->TotalForcados, "desligamento forçado", "desligamentos forçados"));
  o += formatar(
      "<span class=\"cal-chip\"><i style=\"background:#fff;border:1.5px solid #c9d1da\"></i><b>%d</b> %s</span>",
      h->DiasLigado, plural(h->DiasLigado, "dia em uso", "dias em uso"));
  o += "</div>";

  o += "<div class=\"cal-grade\">";
  for (const char* s : {"seg", "ter", "qua", "qui", "sex", "sáb", "dom"}) o += formatar("<div class=\"cal-sem\">%s</div>", s);
  if (auto d = dataDoDia(h->Dias.front().Data)) {
    // Monday first: ISO weekday 1 needs no blank cell, Sunday (7) six.
    const unsigned vazios = weekday{sys_days{*d}}.iso_encoding() - 1;
    for (unsigned k = 0; k < vazios; ++k) o += "<div class=\"cal-d vazio\"></div>";
  }
  for (std::size_t i = 0; i < h->Dias.size(); ++i) {
    const DiaHist& d = h->Dias[i];
    std::string classes = "cal-d";
    if (d.Ligado) classes += " ligado";
    if (d.Forcados >= 1) classes += " forcado";
    if (d.TelasAzuis >= 1) classes += " azul";
    if (d.Data == hoje) classes += " hoje";
    std::string titulo = diaMes(d.Data);
    if (!d.Ocorr.empty()) {
      std::vector<std::string> partes;
      for (const auto& oc : d.Ocorr) partes.push_back(oc.Hora + " " + oc.Texto);
      titulo += ": " + texto::juntar(partes, "; ");
    } else {
      titulo += d.Ligado ? ": em uso, sem problema" : ": sem uso";
    }
    o += formatar("<div class=\"%s\" title=\"%s\">", classes, esc(titulo));
    auto data = dataDoDia(d.Data);
    if (data && (i == 0 || data->day() == day{1}))
      o += formatar("<small>%s</small>", mesesAbrev[static_cast<unsigned>(data->month()) - 1]);
    if (data)
      o += std::to_string(static_cast<unsigned>(data->day()));
    else
      o += esc(d.Data);
    if (d.Forcados + d.TelasAzuis > 1) o += formatar("<span class=\"n\">×%d</span>", d.Forcados + d.TelasAzuis);
    o += "</div>";
  }
  o += "</div>";
  o += legendaCalendario;

  std::vector<std::string> itens;
  for (auto d = h->Dias.rbegin(); d != h->Dias.rend(); ++d)
    for (auto oc = d->Ocorr.rbegin(); oc != d->Ocorr.rend(); ++oc)
      itens.push_back(formatar("<li class=\"%s\"><b>%s %s</b>%s</li>", oc->Tipo == "tela_azul" ? "azul" : "forcado",
                               esc(diaMes(d->Data)), esc(oc->Hora), esc(comMaiuscula(oc->Texto))));
  if (itens.empty()) {
    o += "<p class=\"cal-ok\">Nenhuma tela azul nem desligamento forçado nos últimos 60 dias.</p>";
  } else {
    o += "<ul class=\"cal-lista\">";
    for (std::size_t k = 0; k < itens.size() && k < 16; ++k) o += itens[k];
    if (itens.size() > 16) o += formatar("<li><b></b>e mais %d</li>", static_cast<int64_t>(itens.size() - 16));
    o += "</ul>";
  }
  o += "</div>";
  return o;
}
