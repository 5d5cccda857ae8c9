// Reading a simulated computer from its JSON file into the model, with a
// message that says where a damaged file is wrong.
#include <limits>

#include "base/arquivos.h"
#include "base/formato.h"
#include "base/segredo.h"
#include "platform/simulated/leitor.h"
#include "platform/simulated/modelo.h"

namespace {

using json = nlohmann::ordered_json;
using simulado::campo;
using simulado::em;
using simulado::tipoDe;

// The loader's sections say what they found where they expected another type.
const simulado::Leitor ler;

Resultado<ValorWMI> valorWMI(const json& v, const std::string& onde) {
  switch (v.type()) {
    case json::value_t::null: return ValorWMI(std::monostate{});
    case json::value_t::boolean: return ValorWMI(v.get<bool>());
    case json::value_t::number_integer: return ValorWMI(v.get<int64_t>());
    case json::value_t::number_unsigned: {
      auto u = v.get<uint64_t>();
      // Beyond int64 only the text form (as real WMI gives 64-bit values) can hold it.
      if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return ValorWMI(std::to_string(u));
      return ValorWMI(static_cast<int64_t>(u));
    }
    case json::value_t::number_float: return ValorWMI(v.get<double>());
    case json::value_t::string: return ValorWMI(simulado::expandirDatas(v.get<std::string>()));
    case json::value_t::array: {
      bool temTexto = false, temNumero = false;
      for (const auto& e : v) {
        if (e.is_string()) temTexto = true;
        else if (e.is_number_integer() || e.is_number_unsigned()) temNumero = true;
        else return falha(formatar("%s: uma lista só pode ter números inteiros ou textos, achei %s", onde, tipoDe(e)));
      }
      if (temTexto && temNumero) return falha(onde + ": lista com números e textos misturados");
      if (temTexto) {
        std::vector<std::string> r;
        for (const auto& e : v) r.push_back(simulado::expandirDatas(e.get<std::string>()));
        return ValorWMI(std::move(r));
      }
      std::vector<int64_t> r;
      for (const auto& e : v) {
        auto n = ler.inteiro(e, onde, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
        if (!n) return std::unexpected(n.error());
        r.push_back(*n);
      }
      return ValorWMI(std::move(r));
    }
    default: return ler.esperava(onde, "um número, um texto, verdadeiro/falso, null ou uma lista", v);
  }
}

Resultado<LinhaWMI> linhaWMI(const json& v, const std::string& onde) {
  if (auto f = ler.objeto(v, onde); !f) return std::unexpected(f.error());
  LinhaWMI l;
  for (const auto& [nome, valor] : v.items()) {
    auto x = valorWMI(valor, em(onde, nome));
    if (!x) return std::unexpected(x.error());
    l.propriedades.emplace_back(nome, std::move(*x));
  }
  return l;
}

Resultado<std::vector<LinhaWMI>> linhasWMI(const json& v, const std::string& onde) {
  if (auto f = ler.lista(v, onde); !f) return std::unexpected(f.error());
  std::vector<LinhaWMI> r;
  for (std::size_t i = 0; i < v.size(); ++i) {
    auto l = linhaWMI(v[i], em(onde, formatar("linha %d", i + 1)));
    if (!l) return std::unexpected(l.error());
    r.push_back(std::move(*l));
  }
  return r;
}

Resultado<simulado::EntradaWMI> entradaWMI(const json& v, const std::string& onde) {
  const char* formas = "uma lista de linhas, {\"erro\": texto} ou {\"demora\": true}";
  simulado::EntradaWMI e;
  if (v.is_array()) {
    auto l = linhasWMI(v, onde);
    if (!l) return std::unexpected(l.error());
    e.linhas = std::move(*l);
    return e;
  }
  if (!v.is_object()) return ler.esperava(onde, formas, v);
  bool reconhecido = false;
  if (auto* x = campo(v, "erro")) {
    auto t = ler.texto(*x, em(onde, "erro"));
    if (!t) return std::unexpected(t.error());
    e.erro = std::move(*t);
    reconhecido = true;
  }
  if (auto* x = campo(v, "demora")) {
    auto b = ler.booleano(*x, em(onde, "demora"));
    if (!b) return std::unexpected(b.error());
    e.demora = *b;
    reconhecido = true;
  }
  if (auto* x = campo(v, "linhas")) {
    auto l = linhasWMI(*x, em(onde, "linhas"));
    if (!l) return std::unexpected(l.error());
    e.linhas = std::move(*l);
    reconhecido = true;
  }
  // An object of none of the three forms: what it is goes without saying.
  if (!reconhecido) return falha(formatar("%s: esperava %s", onde, formas));
  return e;
}

Falha lerWMI(const json& v, ComputadorSimulado::Dados& d) {
  if (auto f = ler.objeto(v, "wmi"); !f) return f;
  for (const auto& [ns, classes] : v.items()) {
    std::string onde = em("wmi", ns);
    if (auto f = ler.objeto(classes, onde); !f) return f;
    std::string chave = simulado::minusculasASCII(ns);
    for (auto& c : chave)
      if (c == '/') c = '\\';
    auto& destino = d.wmi[chave];
    for (const auto& [k, entrada] : classes.items()) {
      auto e = entradaWMI(entrada, em(onde, k));
      if (!e) return std::unexpected(e.error());
      destino.entradas[k] = std::move(*e);
    }
  }
  return {};
}

Resultado<simulado::EntradaPrograma> programa(const json& p, const std::string& onde) {
  if (auto f = ler.objeto(p, onde); !f) return std::unexpected(f.error());
  simulado::EntradaPrograma e;
  auto* nome = campo(p, "programa");
  if (!nome) return falha(onde + ": falta \"programa\"");
  auto n = ler.texto(*nome, em(onde, "programa"));
  if (!n) return std::unexpected(n.error());
  e.programa = simulado::nomeDoPrograma(*n);
  if (e.programa.empty()) return falha(onde + ": \"programa\" vazio");
  if (auto* c = campo(p, "contem")) {
    if (c->is_string()) {
      e.contem.push_back(c->get<std::string>());
    } else {
      if (auto f = ler.lista(*c, em(onde, "contem")); !f) return std::unexpected(f.error());
      for (const auto& t : *c) {
        auto x = ler.texto(t, em(onde, "contem"));
        if (!x) return std::unexpected(x.error());
        e.contem.push_back(std::move(*x));
      }
    }
  }
  if (auto* s = campo(p, "saida")) {
    auto t = ler.texto(*s, em(onde, "saida"));
    if (!t) return std::unexpected(t.error());
    e.saida = simulado::expandirDatas(*t);
  }
  // Windows exit statuses are 32-bit unsigned values (0xC0000005...).
  if (auto* c = campo(p, "codigo")) {
    auto x = ler.inteiro(*c, em(onde, "codigo"), std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max());
    if (!x) return std::unexpected(x.error());
    e.codigo = static_cast<int>(static_cast<uint32_t>(*x));
  }
  if (auto* x = campo(p, "demora")) {
    auto b = ler.booleano(*x, em(onde, "demora"));
    if (!b) return std::unexpected(b.error());
    e.demora = *b;
  }
  return e;
}

Falha lerProgramas(const json& v, ComputadorSimulado::Dados& d) {
  if (auto f = ler.lista(v, "programas"); !f) return f;
  for (std::size_t i = 0; i < v.size(); ++i) {
    auto e = programa(v[i], em("programas", formatar("item %d", i + 1)));
    if (!e) return std::unexpected(e.error());
    d.programas.push_back(std::move(*e));
  }
  return {};
}

Resultado<ValorRegistro> valorRegistro(const json& v, const std::string& onde) {
  if (auto f = ler.objeto(v, onde); !f) return std::unexpected(f.error());
  ValorRegistro r;
  auto* tipo = campo(v, "tipo");
  if (!tipo) return falha(onde + ": falta \"tipo\"");
  auto t = ler.texto(*tipo, em(onde, "tipo"));
  if (!t) return std::unexpected(t.error());
  r.tipo = std::move(*t);
  const bool conhecido = r.tipo == "texto" || r.tipo == "expandido" || r.tipo == "multitexto" || r.tipo == "dword" ||
                         r.tipo == "qword" || r.tipo == "binario";
  if (!conhecido)
    return falha(formatar("%s: tipo \"%s\" desconhecido (texto, expandido, multitexto, dword, qword ou binario)", onde, r.tipo));
  if (r.tipo == "binario") {
    if (auto* h = campo(v, "hex")) {
      auto b = ler.textoHex(*h, em(onde, "hex"));
      if (!b) return std::unexpected(b.error());
      r.bytes = std::move(*b);
    }
    return r;
  }
  auto* valor = campo(v, "valor");
  if (!valor) return falha(onde + ": falta \"valor\"");
  const std::string aqui = em(onde, "valor");
  if (r.tipo == "texto" || r.tipo == "expandido") {
    auto x = ler.texto(*valor, aqui);
    if (!x) return std::unexpected(x.error());
    r.texto = std::move(*x);
  } else if (r.tipo == "multitexto") {
    if (auto f = ler.lista(*valor, aqui); !f) return std::unexpected(f.error());
    for (const auto& e : *valor) {
      auto x = ler.texto(e, aqui);
      if (!x) return std::unexpected(x.error());
      r.textos.push_back(std::move(*x));
    }
  } else if (r.tipo == "dword") {
    auto x = ler.inteiro(*valor, aqui, 0, std::numeric_limits<uint32_t>::max());
    if (!x) return std::unexpected(x.error());
    r.numero = static_cast<uint64_t>(*x);
  } else {
    auto x = ler.natural(*valor, aqui);
    if (!x) return std::unexpected(x.error());
    r.numero = *x;
  }
  return r;
}

Falha lerRegistro(const json& v, ComputadorSimulado::Dados& d) {
  if (auto f = ler.objeto(v, "registro"); !f) return f;
  for (const auto& [nome, valores] : v.items()) {
    std::string onde = em("registro", nome);
    if (auto f = ler.objeto(valores, onde); !f) return f;
    ChaveRegistro c;
    c.nome = simulado::normalizarChave(nome);
    for (const auto& [vn, vv] : valores.items()) {
      auto x = valorRegistro(vv, em(onde, vn));
      if (!x) return std::unexpected(x.error());
      c.valores.emplace_back(vn, std::move(*x));
    }
    d.registro.push_back(std::move(c));
  }
  return {};
}

fs::path relativoAoArquivo(const std::string& p, const ComputadorSimulado::Dados& d) {
  fs::path r = caminho(p);
  if (r.is_relative() && !d.op.pastaDoArquivo.empty()) r = caminho(d.op.pastaDoArquivo) / r;
  return r;
}

// The commands a disk answers by itself; others in the file are ignored.
Resultado<DiscoSimulado::Resposta> resposta(const json& v, const std::string& onde) {
  DiscoSimulado::Resposta r;
  if (v.is_string()) {
    auto b = ler.bytesHex(v.get<std::string>(), onde);
    if (!b) return std::unexpected(b.error());
    r.dados = std::move(*b);
    return r;
  }
  if (auto f = ler.objeto(v, onde); !f) return std::unexpected(f.error());
  if (auto* y = campo(v, "hex")) {
    auto b = ler.textoHex(*y, em(onde, "hex"));
    if (!b) return std::unexpected(b.error());
    r.dados = std::move(*b);
  }
  if (auto* y = campo(v, "status")) {
    auto n = ler.inteiro(*y, em(onde, "status"), 0, 255);
    if (!n) return std::unexpected(n.error());
    r.status = static_cast<uint8_t>(*n);
  }
  if (auto* y = campo(v, "sentido")) {
    auto b = ler.textoHex(*y, em(onde, "sentido"));
    if (!b) return std::unexpected(b.error());
    r.sentido = std::move(*b);
  }
  if (auto* y = campo(v, "demora")) {
    auto b = ler.booleano(*y, em(onde, "demora"));
    if (!b) return std::unexpected(b.error());
    r.demora = *b;
  }
  return r;
}

Resultado<DiscoSimulado> disco(const json& o, const std::string& onde, const ComputadorSimulado::Dados& d) {
  if (auto f = ler.objeto(o, onde); !f) return std::unexpected(f.error());
  DiscoSimulado disco;
  auto* n = campo(o, "numero");
  if (!n) return falha(onde + ": falta \"numero\"");
  auto numero = ler.inteiro(*n, em(onde, "numero"), 0, 999);
  if (!numero) return std::unexpected(numero.error());
  disco.numero = static_cast<int>(*numero);
  for (const auto& outro : d.discos)
    if (outro.numero == disco.numero) return falha(formatar("%s: o disco %d aparece duas vezes", onde, disco.numero));
  if (auto* x = campo(o, "barramento")) {
    auto b = ler.inteiro(*x, em(onde, "barramento"), 0, 255);
    if (!b) return std::unexpected(b.error());
    disco.barramento = static_cast<int>(*b);
  }
  if (auto* x = campo(o, "penalidadeBusca")) {
    auto b = ler.booleano(*x, em(onde, "penalidadeBusca"));
    if (!b) return std::unexpected(b.error());
    disco.penalidadeBusca = *b;
  }
  if (auto* x = campo(o, "tamanhoBytes")) {
    auto t = ler.natural(*x, em(onde, "tamanhoBytes"));
    if (!t) return std::unexpected(t.error());
    disco.tamanhoBytes = *t;
  }
  if (auto* x = campo(o, "nvmeLog")) {
    auto b = ler.textoHex(*x, em(onde, "nvmeLog"));
    if (!b) return std::unexpected(b.error());
    disco.nvmeLog = std::move(*b);
  }
  if (auto* x = campo(o, "imagem")) {
    auto t = ler.texto(*x, em(onde, "imagem"));
    if (!t) return std::unexpected(t.error());
    disco.imagem = textoDoCaminho(relativoAoArquivo(*t, d));
  }
  if (auto* x = campo(o, "usb")) {
    auto t = ler.texto(*x, em(onde, "usb"));
    if (!t) return std::unexpected(t.error());
    disco.usb = std::move(*t);
  }
  if (auto* x = campo(o, "sat")) {
    if (auto f = ler.lista(*x, em(onde, "sat")); !f) return std::unexpected(f.error());
    for (std::size_t k = 0; k < x->size(); ++k) {
      std::string aqui = em(em(onde, "sat"), formatar("item %d", k + 1));
      auto forma = ler.inteiro((*x)[k], aqui, 12, 16);
      if (!forma) return std::unexpected(forma.error());
      if (*forma != 12 && *forma != 16) return falha(aqui + ": a forma é 12 ou 16");
      disco.sat.push_back(static_cast<int>(*forma));
    }
  }
  if (auto* x = campo(o, "ataDireto")) {
    auto b = ler.booleano(*x, em(onde, "ataDireto"));
    if (!b) return std::unexpected(b.error());
    disco.ataDireto = *b;
  }
  if (auto* x = campo(o, "ponteNVMe")) {
    auto t = ler.texto(*x, em(onde, "ponteNVMe"));
    if (!t) return std::unexpected(t.error());
    disco.ponteNVMe = std::move(*t);
    if (disco.ponteNVMe != "jmicron" && disco.ponteNVMe != "asmedia" && disco.ponteNVMe != "realtek")
      return falha(em(onde, "ponteNVMe") + ": esperava jmicron, asmedia ou realtek");
  }
  if (auto* x = campo(o, "respostas")) {
    std::string aqui = em(onde, "respostas");
    if (auto f = ler.objeto(*x, aqui); !f) return std::unexpected(f.error());
    for (const auto& [nome, v] : x->items()) {
      if (nome != "identificar" && nome != "lerSMART" && nome != "logNVMe") continue;
      auto r = resposta(v, em(aqui, nome));
      if (!r) return std::unexpected(r.error());
      disco.respostas.emplace_back(nome, std::move(*r));
    }
  }
  return disco;
}

Falha lerDiscos(const json& v, ComputadorSimulado::Dados& d) {
  if (auto f = ler.lista(v, "discos"); !f) return f;
  for (std::size_t i = 0; i < v.size(); ++i) {
    auto x = disco(v[i], em("discos", formatar("item %d", i + 1)), d);
    if (!x) return std::unexpected(x.error());
    d.discos.push_back(std::move(*x));
  }
  return {};
}

Falha lerVolumes(const json& v, ComputadorSimulado::Dados& d) {
  if (auto f = ler.objeto(v, "volumes"); !f) return f;
  for (const auto& [letra, o] : v.items()) {
    std::string onde = em("volumes", letra);
    auto c = simulado::analisarCaminho(letra);
    if (letra.size() != 2 || !c) return falha(onde + ": a chave deve ser uma letra de unidade como \"C:\"");
    if (auto f = ler.objeto(o, onde); !f) return f;
    VolumeSimulado vol;
    vol.letra = std::string(1, c->letra) + ":";
    if (auto* x = campo(o, "totalMB")) {
      auto n = ler.natural(*x, em(onde, "totalMB"));
      if (!n) return std::unexpected(n.error());
      vol.totalMB = *n;
    }
    if (auto* x = campo(o, "livreMB")) {
      auto n = ler.natural(*x, em(onde, "livreMB"));
      if (!n) return std::unexpected(n.error());
      vol.livreMB = *n;
    }
    d.volumes.push_back(vol);
  }
  return {};
}

Falha lerMemoria(const json& v, ComputadorSimulado::Dados& d) {
  if (auto f = ler.objeto(v, "memoria"); !f) return f;
  uint64_t total = 0, livre = 0;
  const int64_t maximo = int64_t(1) << 40;   // MB: far beyond any computer
  if (auto* x = campo(v, "totalMB")) {
    auto n = ler.inteiro(*x, "memoria → totalMB", 0, maximo);
    if (!n) return std::unexpected(n.error());
    total = static_cast<uint64_t>(*n);
  }
  if (auto* x = campo(v, "livreMB")) {
    auto n = ler.inteiro(*x, "memoria → livreMB", 0, maximo);
    if (!n) return std::unexpected(n.error());
    livre = static_cast<uint64_t>(*n);
  }
  if (livre > total) return falha("memoria: livreMB maior que totalMB");
  d.memoria.totalBytes = total << 20;
  d.memoria.livreBytes = livre << 20;
  d.memoria.carga = total ? static_cast<uint32_t>((total - livre) * 100 / total) : 0;
  return {};
}

Falha lerEnergia(const json& v, ComputadorSimulado::Dados& d) {
  if (auto f = ler.objeto(v, "energia"); !f) return f;
  for (auto [nome, destino] : {std::pair{"linhaAC", &d.energia.linhaAC}, std::pair{"bateria", &d.energia.bateria},
                               std::pair{"carga", &d.energia.carga}}) {
    if (auto* x = campo(v, nome)) {
      auto n = ler.inteiro(*x, em("energia", nome), 0, 255);
      if (!n) return std::unexpected(n.error());
      *destino = static_cast<int>(*n);
    }
  }
  return {};
}

Falha lerAmbiente(const json& v, ComputadorSimulado::Dados& d) {
  if (auto f = ler.objeto(v, "ambiente"); !f) return f;
  for (const auto& [nome, valor] : v.items()) {
    auto t = ler.texto(valor, em("ambiente", nome));
    if (!t) return std::unexpected(t.error());
    d.ambiente.emplace_back(nome, std::move(*t));
  }
  return {};
}

// What the sandbox's own keys ask for.
struct PedidoSandbox {
  std::optional<std::string> pasta;
  bool temporario = false;
};

// The top-level keys and the loader's sections, in the file's documented order.
Falha lerTopo(const json& raiz, ComputadorSimulado::Dados& d, PedidoSandbox& sandbox) {
  auto texto = [&](const char* nome, auto&& guardar) -> Falha {
    if (auto* x = campo(raiz, nome)) {
      auto t = ler.texto(*x, nome);
      if (!t) return std::unexpected(t.error());
      guardar(std::move(*t));
    }
    return {};
  };
  auto booleano = [&](const char* nome, bool& destino) -> Falha {
    if (auto* x = campo(raiz, nome)) {
      auto b = ler.booleano(*x, nome);
      if (!b) return std::unexpected(b.error());
      destino = *b;
    }
    return {};
  };
  auto secao = [&](const char* nome, Falha (*lerSecao)(const json&, ComputadorSimulado::Dados&)) -> Falha {
    if (auto* x = campo(raiz, nome)) return lerSecao(*x, d);
    return {};
  };
  if (auto f = texto("descricao", [&](std::string t) { d.descricao = std::move(t); }); !f) return f;
  if (auto f = booleano("admin", d.admin); !f) return f;
  if (auto f = texto("elevacao", [&](std::string t) { d.elevacaoAceita = simulado::minusculasASCII(t) == "aceita"; }); !f)
    return f;
  if (auto* x = campo(raiz, "escalaDosLimites")) {
    if (!x->is_number() || !(x->get<double>() > 0 && x->get<double>() <= 1))
      return falha("escalaDosLimites: esperava um número maior que 0 e até 1");
    d.escalaDosLimites = x->get<double>();
  }
  if (auto f = texto("nomeMaquina", [&](std::string t) { d.nomeMaquina = std::move(t); }); !f) return f;
  for (auto [nome, lerSecao] : {std::pair{"ambiente", &lerAmbiente}, std::pair{"wmi", &lerWMI},
                                std::pair{"programas", &lerProgramas}, std::pair{"registro", &lerRegistro},
                                std::pair{"discos", &lerDiscos}, std::pair{"volumes", &lerVolumes},
                                std::pair{"memoria", &lerMemoria}, std::pair{"energia", &lerEnergia}})
    if (auto f = secao(nome, lerSecao); !f) return f;
  if (auto f = texto("sandbox", [&](std::string t) { sandbox.pasta = std::move(t); }); !f) return f;
  if (auto f = booleano("sandboxTemporario", sandbox.temporario); !f) return f;
  // The files are made once the sandbox is there; only the list is checked now.
  if (auto* x = campo(raiz, "arquivos"))
    if (auto f = ler.lista(*x, "arquivos"); !f) return f;

  // The known Documents folder fails where the file says null.
  auto it = raiz.find("documentos");
  if (it != raiz.end() && it->is_null()) {
    d.documentos = std::nullopt;
  } else if (it != raiz.end()) {
    auto t = ler.texto(*it, "documentos");
    if (!t) return std::unexpected(t.error());
    d.documentos = std::move(*t);
  } else {
    auto perfil = simulado::variavelDe(d, "USERPROFILE");
    d.documentos = (perfil ? *perfil : std::string("C:\\Users\\Usuario")) + "\\Documents";
  }
  return {};
}

// A folder named by a Windows path, made in the sandbox.
Falha criarPasta(const ComputadorSimulado& c, const std::string& janela) {
  auto host = c.caminhoNoHost(janela);
  if (!host) return {};   // not a drive path: nothing to make
  std::error_code ec;
  fs::create_directories(caminho(*host), ec);
  if (ec) return falha(formatar("não consegui criar %s (%s): %s", janela, *host, ec.message()));
  return {};
}

// One entry of "arquivos": a path, or an object with the path and what the file holds.
struct ArquivoPedido {
  std::string nome;
  std::optional<std::string> conteudo;
  uint64_t tamanho = 0, idadeHoras = 0;
};

Resultado<ArquivoPedido> arquivoPedido(const json& v, const std::string& onde) {
  ArquivoPedido a;
  if (v.is_string()) {
    a.nome = v.get<std::string>();
    return a;
  }
  if (auto f = ler.objeto(v, onde); !f) return std::unexpected(f.error());
  auto* x = campo(v, "caminho");
  if (!x) return falha(onde + ": falta \"caminho\"");
  auto nome = ler.texto(*x, em(onde, "caminho"));
  if (!nome) return std::unexpected(nome.error());
  a.nome = std::move(*nome);
  if (auto* t = campo(v, "tamanho")) {
    auto n = ler.natural(*t, em(onde, "tamanho"));
    if (!n) return std::unexpected(n.error());
    a.tamanho = *n;
  }
  if (auto* t = campo(v, "conteudo")) {
    auto c = ler.texto(*t, em(onde, "conteudo"));
    if (!c) return std::unexpected(c.error());
    a.conteudo = std::move(*c);
  }
  if (auto* t = campo(v, "idadeHoras")) {
    auto n = ler.inteiro(*t, em(onde, "idadeHoras"), 0, 24 * 365 * 100);
    if (!n) return std::unexpected(n.error());
    a.idadeHoras = static_cast<uint64_t>(*n);
  }
  return a;
}

Falha criarArquivo(const ArquivoPedido& a, const fs::path& p) {
  std::error_code ec;
  if (!a.nome.empty() && (a.nome.back() == '\\' || a.nome.back() == '/')) {
    fs::create_directories(p, ec);
    if (ec) return falha(formatar("não consegui criar %s: %s", a.nome, ec.message()));
    return {};
  }
  fs::create_directories(p.parent_path(), ec);
  if (fs::exists(p, ec)) return {};   // a kept sandbox keeps what the program did to it
  if (a.conteudo) {
    if (auto r = gravarAtomico(p, *a.conteudo); !r) return r;
  } else {
    if (auto r = gravarAtomico(p, ""); !r) return r;
    if (a.tamanho) fs::resize_file(p, a.tamanho, ec);
    if (ec) return falha(formatar("não consegui criar %s com %d bytes: %s", a.nome, a.tamanho, ec.message()));
  }
  // Old files, for the cleanup's age limits.
  if (a.idadeHoras) fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(a.idadeHoras), ec);
  return {};
}

// Each entry is checked and made in turn, so a damaged one stops the rest.
// A damaged entry is a damaged file; a file the host refuses is said so.
Falha criarArquivos(const ComputadorSimulado& c, const json& v, const std::string& nome) {
  for (std::size_t i = 0; i < v.size(); ++i) {
    std::string onde = em("arquivos", formatar("item %d", i + 1));
    auto a = arquivoPedido(v[i], onde);
    if (!a) return simulado::danificado(nome, a.error().mensagem);
    auto host = c.caminhoNoHost(a->nome);
    if (!host) return simulado::danificado(nome, formatar("%s: \"%s\" não é um caminho com letra de unidade", onde, a->nome));
    if (auto f = criarArquivo(*a, caminho(*host)); !f)
      return falha(formatar("computador simulado %s: %v", nome, f.error()));
  }
  return {};
}

// A fresh folder under the temporary folder that nobody else uses.
Resultado<fs::path> sandboxNovo() {
  std::error_code ec;
  auto base = fs::temp_directory_path(ec);
  if (ec) return falha(formatar("sem pasta temporária: %s", ec.message()));
  for (int i = 0; i < 32; ++i) {
    auto nome = nomeAleatorio();
    if (!nome) return std::unexpected(nome.error());
    auto p = base / ("zr-computador-" + nome->substr(0, 12));
    if (fs::create_directory(p, ec)) return p;
  }
  return falha(formatar("não consegui criar uma pasta em %s", textoDoCaminho(base)));
}

// A sandbox handed over by the elevation relaunch is ours to remove only if
// it really is one of those temporary folders.
bool sandboxTemporarioLegitimo(const fs::path& p) {
  std::error_code ec;
  auto base = fs::weakly_canonical(fs::temp_directory_path(ec), ec);
  auto pai = fs::weakly_canonical(p, ec).parent_path();
  return !ec && pai == base && textoDoCaminho(p.filename()).rfind("zr-computador-", 0) == 0;
}

}  // namespace

Resultado<std::shared_ptr<ComputadorSimulado>> ComputadorSimulado::carregar(std::string_view conteudo, OpcoesComputador op) {
  return carregarComo(conteudo, std::move(op), "embutido");
}

Resultado<std::shared_ptr<ComputadorSimulado>> ComputadorSimulado::carregarComo(std::string_view conteudo,
                                                                             OpcoesComputador op,
                                                                             std::string nomeCurto) {
  auto d = std::make_unique<Dados>();
  d->op = std::move(op);
  const std::string nome = d->op.nome;

  auto raiz = simulado::analisarJSON(conteudo);
  if (!raiz) {
    const auto& e = raiz.error();
    if (!e.sintaxe) return simulado::danificado(nome, formatar("não é JSON válido (%s)", e.descricao));
    if (conteudo.find_first_not_of(" \t\r\n") == std::string_view::npos)
      return simulado::danificado(nome, "o arquivo está vazio");
    return simulado::danificado(nome, formatar("não é JSON válido (perto do byte %d)", e.byte));
  }
  d->original = std::move(*raiz);
  const json& topo = d->original;
  if (!topo.is_object())
    return simulado::danificado(nome, formatar("esperava um objeto JSON no topo, achei %s", tipoDe(topo)));

  PedidoSandbox pedido;
  if (auto f = lerTopo(topo, *d, pedido); !f) return simulado::danificado(nome, f.error().mensagem);
  d->nomeCurto = std::move(nomeCurto);
  d->limpeza = simulado::lerLimpeza(topo);
  d->pawnio = simulado::lerPawnIO(topo);
  d->contadores = simulado::lerContadores(topo);

  if (d->nomeMaquina.empty())
    if (auto n = simulado::variavelDe(*d, "COMPUTERNAME")) d->nomeMaquina = *n;

  if (pedido.pasta) {
    d->sandbox = relativoAoArquivo(*pedido.pasta, *d);
    std::error_code ec;
    fs::create_directories(d->sandbox, ec);
    if (ec) return falha(formatar("não consegui criar a pasta do computador simulado %s: %s", *pedido.pasta, ec.message()));
    d->sandbox = fs::absolute(d->sandbox, ec);
    d->donoDoSandbox = pedido.temporario && sandboxTemporarioLegitimo(d->sandbox);
  } else {
    auto p = sandboxNovo();
    if (!p) return std::unexpected(p.error());
    d->sandbox = *p;
    d->donoDoSandbox = true;
  }

  std::shared_ptr<ComputadorSimulado> c(new ComputadorSimulado(std::move(d)));
  const Dados& dd = *c->d_;
  // The drives and the folders every Windows has, so the program's file work
  // finds them.
  std::vector<std::string> pastas = {"C:\\"};
  for (const auto& v : dd.volumes) pastas.push_back(v.letra + "\\");
  for (const char* var : {"SystemRoot", "USERPROFILE"})
    if (auto x = simulado::variavelDe(dd, var)) pastas.push_back(*x);
  if (dd.documentos) pastas.push_back(*dd.documentos);
  pastas.push_back(simulado::pastaTemporariaJanela(dd));
  for (const auto& p : pastas)
    if (auto f = criarPasta(*c, p); !f) return falha(formatar("computador simulado %s: %v", nome, f.error()));
  if (auto* x = campo(dd.original, "arquivos"))
    if (auto f = criarArquivos(*c, *x, nome); !f) return std::unexpected(f.error());
  return c;
}

Resultado<std::shared_ptr<ComputadorSimulado>> ComputadorSimulado::carregarArquivo(const std::string& arquivo,
                                                                                    OpcoesComputador op) {
  auto t = lerArquivo(caminho(arquivo));
  if (!t) return falha(formatar("não consegui ler o computador simulado %s: %v", arquivo, t.error()));
  op.nome = arquivo;
  if (op.pastaDoArquivo.empty()) op.pastaDoArquivo = textoDoCaminho(caminho(arquivo).parent_path());
  return carregarComo(*t, std::move(op), textoDoCaminho(caminho(arquivo).filename()));
}
