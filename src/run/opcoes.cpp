#include "run/opcoes.h"

#include <charconv>
#include <cstdint>
#include <functional>

#include "base/config.h"
#include "base/formato.h"
#include "checks/estresse.h"

namespace {

enum class Tipo { simNao, texto, inteiro };

struct Definicao {
  const char* nome;
  Tipo tipo;
  std::string ajuda;
  std::function<void(Opcoes&, bool)> ligar;                     // yes/no options
  std::function<void(Opcoes&, const std::string&)> texto;       // text options
  std::function<void(Opcoes&, int64_t)> inteiro;                // whole-number options
  int64_t maximo = INT64_MAX;                                   // the largest whole number taken
};

Definicao sn(const char* nome, std::string ajuda, bool Opcoes::*campo) {
  return {nome, Tipo::simNao, std::move(ajuda), [campo](Opcoes& o, bool v) { o.*campo = v; }, {}, {}};
}
Definicao tx(const char* nome, std::string ajuda, std::string Opcoes::*campo) {
  return {nome, Tipo::texto, std::move(ajuda), {}, [campo](Opcoes& o, const std::string& v) { o.*campo = v; }, {}};
}

std::vector<Definicao> definicoes(bool comMaquina) {
  std::vector<Definicao> d = {
      sn("sem-admin", "não pede permissão de administrador", &Opcoes::semAdmin),
      sn("auto", "não faz perguntas (usa as respostas padrão)", &Opcoes::autoModo),
      sn("rapido", "testes curtos (para conferir o programa)", &Opcoes::rapido),
      sn("varredura", "faz a leitura completa dos discos sem perguntar", &Opcoes::varredura),
      tx("pasta", "onde salvar o histórico (padrão: ao lado do programa)", &Opcoes::pasta),
      sn("sem-internet", "não testa a internet", &Opcoes::semInternet),
      sn("nao-abrir", "não abre o laudo no navegador", &Opcoes::naoAbrir),
      sn("limpar", "no modo -auto, faz a limpeza também", &Opcoes::limpar),
      sn("simular", "limpeza e otimização só mostram o que fariam, sem mudar nada", &Opcoes::simular),
      sn("limpar-pawnio", "só remove o PawnIO deste computador (driver, serviço e programa) e fecha",
         &Opcoes::limparPawnio),
      sn("sem-temperatura", "não instala o PawnIO (sem temperatura do processador)", &Opcoes::semTemperatura),
      {"estresse", Tipo::inteiro,
       "faz o teste de estresse com esta duração total, em segundos, sem perguntar", {}, {},
       [](Opcoes& o, int64_t v) { o.estresse = v; }, maximoEstresseSegundos},
      sn("sem-navegador", "não abre a página do teste de vídeo (mostra o endereço)", &Opcoes::semNavegador),
      sn("console", "usa a janela de texto em vez da janela do programa", &Opcoes::console),
      sn("sem-base-online", "não consulta a base de upgrades da Zelk (só a cópia do programa)",
         &Opcoes::semBaseOnline),
      tx("base-url", std::string("endereço da base de upgrades (padrão: ") + servicoPadrao + ")", &Opcoes::baseUrl),
      tx("janela-url", "uso interno", &Opcoes::janelaUrl),
      sn("elevado", "uso interno", &Opcoes::elevado),
  };
  if (comMaquina)
    d.push_back(tx("maquina", "arquivo do computador simulado (só na versão de desenvolvimento)", &Opcoes::maquina));
  return d;
}

// Yes/no values as the usual command-line convention spells them.
bool lerSimNao(const std::string& v, bool& saida) {
  for (const char* s : {"1", "t", "T", "true", "TRUE", "True"})
    if (v == s) return saida = true, true;
  for (const char* s : {"0", "f", "F", "false", "FALSE", "False"})
    if (v == s) return saida = false, true;
  return false;
}

bool lerInteiro(const std::string& v, int64_t& saida) {
  std::string_view s = v;
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), saida);
  if (p != s.data() + s.size()) return false;
  // A whole number too long for 64 bits is still a number: beyond every maximum.
  if (ec == std::errc::result_out_of_range) {
    saida = s[0] == '-' ? INT64_MIN : INT64_MAX;
    return true;
  }
  return ec == std::errc();
}

}  // namespace

LeituraOpcoes lerOpcoes(const std::vector<std::string>& args, bool comMaquina) {
  LeituraOpcoes r;
  r.opcoes.argumentos = args;
  auto defs = definicoes(comMaquina);
  auto erro = [&](std::string e) {
    r.fim = LeituraOpcoes::Fim::erro;
    r.erro = std::move(e);
    return r;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() < 2 || a[0] != '-') return erro(formatar("argumento inesperado: %s", a));
    std::string nome = a.substr(a[1] == '-' ? 2 : 1);
    if (nome.empty() || nome[0] == '-' || nome[0] == '=') return erro(formatar("opção mal escrita: %s", a));
    std::string valor;
    bool temValor = false;
    if (auto p = nome.find('='); p != std::string::npos) {
      valor = nome.substr(p + 1);
      nome = nome.substr(0, p);
      temValor = true;
    }
    if (nome == "h" || nome == "help") {
      r.fim = LeituraOpcoes::Fim::ajuda;
      return r;
    }
    const Definicao* d = nullptr;
    for (const auto& def : defs)
      if (nome == def.nome) d = &def;
    if (!d) return erro(formatar("opção desconhecida: -%s", nome));
    if (d->tipo == Tipo::simNao) {
      bool v = true;
      if (temValor && !lerSimNao(valor, v))
        return erro(formatar("valor inválido \"%s\" na opção -%s: use true ou false", valor, nome));
      d->ligar(r.opcoes, v);
      continue;
    }
    if (!temValor) {
      if (i + 1 >= args.size()) return erro(formatar("a opção -%s precisa de um valor", nome));
      valor = args[++i];
    }
    if (d->tipo == Tipo::texto) {
      d->texto(r.opcoes, valor);
    } else {
      int64_t n = 0;
      if (!lerInteiro(valor, n))
        return erro(formatar("valor inválido \"%s\" na opção -%s: precisa ser um número inteiro", valor, nome));
      if (n > d->maximo)
        return erro(formatar("valor inválido \"%s\" na opção -%s: no máximo %d", valor, nome, d->maximo));
      d->inteiro(r.opcoes, n);
    }
  }
  return r;
}

std::string listaDeOpcoes(bool comMaquina) {
  std::string r = "Opções de ZelkRaraduzida:\n";
  for (const auto& d : definicoes(comMaquina)) {
    r += "  -";
    r += d.nome;
    if (d.tipo == Tipo::texto) r += " texto";
    if (d.tipo == Tipo::inteiro) r += " número";
    r += "\n        " + d.ajuda + "\n";
  }
  return r;
}
