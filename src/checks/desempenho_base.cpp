// The completion of the measurement after the stress test, and the comparison
// with the shop network through the maker's service.
#include <nlohmann/json.hpp>

#include "base/json.h"
#include "record/ficha_json.h"
#include "checks/desempenho.h"

Resultado<ComparacaoBase> compararNaBase(const Desempenho& d, const ServicoZelk& servico) {
  if (servico.base.empty()) return falha("sem endereço do serviço da Zelk");
  if (servico.codigo.empty()) return falha("loja sem código de acesso");
  ChamadaServico c;
  c.metodo = "POST";
  c.caminho = "/api/v1/desempenho";
  c.corpoJSON = corpoDaComparacao(d);
  c.limite = limitesServico::desempenho;
  c.teto = limitesServico::tetoDesempenho;
  c.comCodigo = true;
  auto r = chamarServico(servico, c);
  if (!r) return std::unexpected(r.error());
  if (r->status != 200) return std::unexpected(errHTTP(r->status));
  // Checked before parsing, so an answer past the limit is reported by its size and not as broken
  // JSON.
  if (r->cortada) return falha("resposta da comparação grande demais");
  auto j = jsonLer(r->corpo);
  if (!j) return std::unexpected(j.error());
  if (!j->is_object()) return falha("resposta da comparação não é um objeto JSON");
  ComparacaoBase b;
  from_json(*j, b);
  return b;
}

void fecharDesempenho(Ficha& f, const std::vector<std::string>& raizes, bool semInternet,
                      const ServicoZelk& servico) {
  if (!f.Desempenho) return;
  Desempenho& d = *f.Desempenho;
  // A read figure of 0 means no disk was chosen yet, as when the disk test ran after the
  // measurement; a choice already made is kept.
  if (d.DiscoLeitura == 0) pegarDisco(d, f);
  pegarVideo(d, f);
  // Must follow both picks and precede the comparison, whose request body carries the disk and
  // general scores.
  calcularNotas(d);
  for (const auto& raiz : raizes) {
    auto a = procurarAnterior(raiz, d.PC, d.Medido);
    // Keeps the newest across the roots and a value already there; on equal times the first found
    // stays.
    if (a && (!d.Antes || d.Antes->Quando < a->Quando)) d.Antes = std::move(a);
  }
  if (d.Antes) calcularNotas(*d.Antes);
  if (!semInternet) {
    auto b = compararNaBase(d, servico);
    if (b) d.Base = std::move(*b);
  }
}
