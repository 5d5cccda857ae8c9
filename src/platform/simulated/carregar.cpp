// Reading a simulated computer from its JSON file into the model, with a
// message that says where a damaged file is wrong.
#include <limits>

#include "base/arquivos.h"
#include "base/formato.h"
#include "base/segredo.h"
#include "platform/simulated/modelo.h"

namespace {

using json = nlohmann::ordered_json;
using simulado::CaminhoWindows;

// Thrown while converting; carregar turns it into the error value.
struct Defeito {
  std::string texto;
};

std::string tipoDe(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "verdadeiro/falso";
    case json::value_t::string: return "um texto";
    case json::value_t::array: return "uma lista";
    case json::value_t::object: return "um objeto";
    case json::value_t::number_float: return "um número fracionário";
    default: return "um número";
  }
}

[[noreturn]] void defeito(const std::string& onde, const std::string& esperado, const json& achado) {
  throw Defeito{formatar("%s: esperava %s, achei %s", onde, esperado, tipoDe(achado))};
}

std::string em(const std::string& onde, const std::string& parte) { return onde + " → " + parte; }

// A section that is absent or null is simply missing.
const json* secao(const json& obj, const char* nome) {
  auto it = obj.find(nome);
  if (it == obj.end() || it->is_null()) return nullptr;
  return &*it;
}

const json& objeto(const json& v, const std::string& onde) {
  if (!v.is_object()) defeito(onde, "um objeto", v);
  return v;
}

const json& lista(const json& v, const std::string& onde) {
  if (!v.is_array()) defeito(onde, "uma lista", v);
  return v;
}

std::string textoJSON(const json& v, const std::string& onde) {
  if (!v.is_string()) defeito(onde, "um texto", v);
  return v.get<std::string>();
}

bool booleano(const json& v, const std::string& onde) {
  if (!v.is_boolean()) defeito(onde, "verdadeiro/falso", v);
  return v.get<bool>();
}

int64_t inteiro(const json& v, const std::string& onde, int64_t minimo, int64_t maximo) {
  int64_t n = 0;
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) throw Defeito{onde + ": número grande demais"};
    n = static_cast<int64_t>(u);
  } else if (v.is_number_integer()) {
    n = v.get<int64_t>();
  } else {
    defeito(onde, "um número inteiro", v);
  }
  if (n < minimo || n > maximo) throw Defeito{formatar("%s: %d está fora da faixa de %d a %d", onde, n, minimo, maximo)};
  return n;
}

uint64_t natural(const json& v, const std::string& onde) {
  if (v.is_number_unsigned()) return v.get<uint64_t>();
  if (v.is_number_integer() && v.get<int64_t>() >= 0) return static_cast<uint64_t>(v.get<int64_t>());
  if (v.is_number_integer()) throw Defeito{onde + ": o número não pode ser negativo"};
  defeito(onde, "um número inteiro", v);
}

std::vector<uint8_t> hex(const std::string& s, const std::string& onde) {
  std::vector<uint8_t> r;
  int alto = -1;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c == ' ' || c == '\n' || c == '\t' || c == '\r') continue;
    else throw Defeito{formatar("%s: '%c' não é um dígito hexadecimal", onde, c)};
    if (alto < 0) {
      alto = d;
    } else {
      r.push_back(static_cast<uint8_t>(alto * 16 + d));
      alto = -1;
    }
  }
  if (alto >= 0) throw Defeito{onde + ": número ímpar de dígitos hexadecimais"};
  return r;
}

ValorWMI valorWMI(const json& v, const std::string& onde) {
  switch (v.type()) {
    case json::value_t::null: return std::monostate{};
    case json::value_t::boolean: return v.get<bool>();
    case json::value_t::number_integer: return v.get<int64_t>();
    case json::value_t::number_unsigned: {
      auto u = v.get<uint64_t>();
      // Beyond int64 only the text form (as real WMI gives 64-bit values) can hold it.
      if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::to_string(u);
      return static_cast<int64_t>(u);
    }
    case json::value_t::number_float: return v.get<double>();
    case json::value_t::string: return simulado::expandirDatas(v.get<std::string>());
    case json::value_t::array: {
      bool temTexto = false, temNumero = false;
      for (const auto& e : v) {
        if (e.is_string()) temTexto = true;
        else if (e.is_number_integer() || e.is_number_unsigned()) temNumero = true;
        else throw Defeito{formatar("%s: uma lista só pode ter números inteiros ou textos, achei %s", onde, tipoDe(e))};
      }
      if (temTexto && temNumero) throw Defeito{onde + ": lista com números e textos misturados"};
      if (temTexto) {
        std::vector<std::string> r;
        for (const auto& e : v) r.push_back(simulado::expandirDatas(e.get<std::string>()));
        return r;
      }
      std::vector<int64_t> r;
      for (const auto& e : v) r.push_back(inteiro(e, onde, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()));
      return r;
    }
    default: defeito(onde, "um número, um texto, verdadeiro/falso, null ou uma lista", v);
  }
}

LinhaWMI linhaWMI(const json& v, const std::string& onde) {
  objeto(v, onde);
  LinhaWMI l;
  for (const auto& [nome, valor] : v.items()) l.propriedades.emplace_back(nome, valorWMI(valor, em(onde, nome)));
  return l;
}

std::vector<LinhaWMI> linhasWMI(const json& v, const std::string& onde) {
  lista(v, onde);
  std::vector<LinhaWMI> r;
  for (std::size_t i = 0; i < v.size(); ++i) r.push_back(linhaWMI(v[i], em(onde, formatar("linha %d", i + 1))));
  return r;
}

simulado::EntradaWMI entradaWMI(const json& v, const std::string& onde) {
  simulado::EntradaWMI e;
  if (v.is_array()) {
    e.linhas = linhasWMI(v, onde);
    return e;
  }
  if (!v.is_object()) defeito(onde, "uma lista de linhas, {\"erro\": texto} ou {\"demora\": true}", v);
  bool reconhecido = false;
  if (auto* x = secao(v, "erro")) {
    e.erro = textoJSON(*x, em(onde, "erro"));
    reconhecido = true;
  }
  if (auto* x = secao(v, "demora")) {
    e.demora = booleano(*x, em(onde, "demora"));
    reconhecido = true;
  }
  if (auto* x = secao(v, "linhas")) {
    e.linhas = linhasWMI(*x, em(onde, "linhas"));
    reconhecido = true;
  }
  if (!reconhecido) throw Defeito{onde + ": esperava uma lista de linhas, {\"erro\": texto} ou {\"demora\": true}"};
  return e;
}

void lerWMI(const json& v, ComputadorSimulado::Dados& d) {
  objeto(v, "wmi");
  for (const auto& [ns, classes] : v.items()) {
    std::string onde = em("wmi", ns);
    objeto(classes, onde);
    std::string chave = simulado::minusculasASCII(ns);
    for (auto& c : chave)
      if (c == '/') c = '\\';
    auto& destino = d.wmi[chave];
    for (const auto& [k, entrada] : classes.items()) destino.entradas[k] = entradaWMI(entrada, em(onde, k));
  }
}

void lerProgramas(const json& v, ComputadorSimulado::Dados& d) {
  lista(v, "programas");
  for (std::size_t i = 0; i < v.size(); ++i) {
    std::string onde = em("programas", formatar("item %d", i + 1));
    const auto& p = objeto(v[i], onde);
    simulado::EntradaPrograma e;
    auto* nome = secao(p, "programa");
    if (!nome) throw Defeito{onde + ": falta \"programa\""};
    e.programa = simulado::nomeDoPrograma(textoJSON(*nome, em(onde, "programa")));
    if (e.programa.empty()) throw Defeito{onde + ": \"programa\" vazio"};
    if (auto* c = secao(p, "contem")) {
      if (c->is_string()) {
        e.contem.push_back(c->get<std::string>());
      } else {
        lista(*c, em(onde, "contem"));
        for (const auto& t : *c) e.contem.push_back(textoJSON(t, em(onde, "contem")));
      }
    }
    if (auto* s = secao(p, "saida")) e.saida = simulado::expandirDatas(textoJSON(*s, em(onde, "saida")));
    // Windows exit statuses are 32-bit unsigned values (0xC0000005...).
    if (auto* c = secao(p, "codigo"))
      e.codigo = static_cast<int>(static_cast<uint32_t>(inteiro(*c, em(onde, "codigo"), std::numeric_limits<int32_t>::min(),
                                                                std::numeric_limits<uint32_t>::max())));
    if (auto* x = secao(p, "demora")) e.demora = booleano(*x, em(onde, "demora"));
    d.programas.push_back(std::move(e));
  }
}

ValorRegistro valorRegistro(const json& v, const std::string& onde) {
  objeto(v, onde);
  ValorRegistro r;
  auto* tipo = secao(v, "tipo");
  if (!tipo) throw Defeito{onde + ": falta \"tipo\""};
  r.tipo = textoJSON(*tipo, em(onde, "tipo"));
  auto valor = [&]() -> const json& {
    auto* x = secao(v, "valor");
    if (!x) throw Defeito{onde + ": falta \"valor\""};
    return *x;
  };
  if (r.tipo == "texto" || r.tipo == "expandido") {
    r.texto = textoJSON(valor(), em(onde, "valor"));
  } else if (r.tipo == "multitexto") {
    const auto& l = lista(valor(), em(onde, "valor"));
    for (const auto& t : l) r.textos.push_back(textoJSON(t, em(onde, "valor")));
  } else if (r.tipo == "dword") {
    r.numero = static_cast<uint64_t>(inteiro(valor(), em(onde, "valor"), 0, std::numeric_limits<uint32_t>::max()));
  } else if (r.tipo == "qword") {
    r.numero = natural(valor(), em(onde, "valor"));
  } else if (r.tipo == "binario") {
    auto* h = secao(v, "hex");
    r.bytes = h ? hex(textoJSON(*h, em(onde, "hex")), em(onde, "hex")) : std::vector<uint8_t>{};
  } else {
    throw Defeito{formatar("%s: tipo \"%s\" desconhecido (texto, expandido, multitexto, dword, qword ou binario)", onde, r.tipo)};
  }
  return r;
}

void lerRegistro(const json& v, ComputadorSimulado::Dados& d) {
  objeto(v, "registro");
  for (const auto& [nome, valores] : v.items()) {
    std::string onde = em("registro", nome);
    objeto(valores, onde);
    ChaveRegistro c;
    c.nome = simulado::normalizarChave(nome);
    for (const auto& [vn, vv] : valores.items()) c.valores.emplace_back(vn, valorRegistro(vv, em(onde, vn)));
    d.registro.push_back(std::move(c));
  }
}

fs::path relativoAoArquivo(const std::string& p, const ComputadorSimulado::Dados& d) {
  fs::path r = caminho(p);
  if (r.is_relative() && !d.op.pastaDoArquivo.empty()) r = caminho(d.op.pastaDoArquivo) / r;
  return r;
}

void lerDiscos(const json& v, ComputadorSimulado::Dados& d) {
  lista(v, "discos");
  for (std::size_t i = 0; i < v.size(); ++i) {
    std::string onde = em("discos", formatar("item %d", i + 1));
    const auto& o = objeto(v[i], onde);
    DiscoSimulado disco;
    auto* n = secao(o, "numero");
    if (!n) throw Defeito{onde + ": falta \"numero\""};
    disco.numero = static_cast<int>(inteiro(*n, em(onde, "numero"), 0, 999));
    for (const auto& outro : d.discos)
      if (outro.numero == disco.numero) throw Defeito{formatar("%s: o disco %d aparece duas vezes", onde, disco.numero)};
    if (auto* x = secao(o, "barramento")) disco.barramento = static_cast<int>(inteiro(*x, em(onde, "barramento"), 0, 255));
    if (auto* x = secao(o, "penalidadeBusca")) disco.penalidadeBusca = booleano(*x, em(onde, "penalidadeBusca"));
    if (auto* x = secao(o, "tamanhoBytes")) disco.tamanhoBytes = natural(*x, em(onde, "tamanhoBytes"));
    if (auto* x = secao(o, "nvmeLog")) disco.nvmeLog = hex(textoJSON(*x, em(onde, "nvmeLog")), em(onde, "nvmeLog"));
    if (auto* x = secao(o, "imagem")) disco.imagem = textoDoCaminho(relativoAoArquivo(textoJSON(*x, em(onde, "imagem")), d));
    if (auto* x = secao(o, "usb")) disco.usb = textoJSON(*x, em(onde, "usb"));
    if (auto* x = secao(o, "sat")) {
      lista(*x, em(onde, "sat"));
      for (std::size_t k = 0; k < x->size(); ++k) {
        std::string aqui = em(em(onde, "sat"), formatar("item %d", k + 1));
        int forma = static_cast<int>(inteiro((*x)[k], aqui, 12, 16));
        if (forma != 12 && forma != 16) throw Defeito{aqui + ": a forma é 12 ou 16"};
        disco.sat.push_back(forma);
      }
    }
    if (auto* x = secao(o, "ataDireto")) disco.ataDireto = booleano(*x, em(onde, "ataDireto"));
    if (auto* x = secao(o, "ponteNVMe")) {
      disco.ponteNVMe = textoJSON(*x, em(onde, "ponteNVMe"));
      if (disco.ponteNVMe != "jmicron" && disco.ponteNVMe != "asmedia" && disco.ponteNVMe != "realtek")
        throw Defeito{em(onde, "ponteNVMe") + ": esperava jmicron, asmedia ou realtek"};
    }
    if (auto* x = secao(o, "respostas")) {
      std::string aqui = em(onde, "respostas");
      objeto(*x, aqui);
      for (const auto& [nome, v] : x->items()) {
        if (nome != "identificar" && nome != "lerSMART" && nome != "logNVMe") continue;
        DiscoSimulado::Resposta r;
        std::string la = em(aqui, nome);
        if (v.is_string()) {
          r.dados = hex(v.get<std::string>(), la);
        } else {
          objeto(v, la);
          if (auto* y = secao(v, "hex")) r.dados = hex(textoJSON(*y, em(la, "hex")), em(la, "hex"));
          if (auto* y = secao(v, "status")) r.status = static_cast<uint8_t>(inteiro(*y, em(la, "status"), 0, 255));
          if (auto* y = secao(v, "sentido")) r.sentido = hex(textoJSON(*y, em(la, "sentido")), em(la, "sentido"));
          if (auto* y = secao(v, "demora")) r.demora = booleano(*y, em(la, "demora"));
        }
        disco.respostas.emplace_back(nome, std::move(r));
      }
    }
    d.discos.push_back(std::move(disco));
  }
}

void lerVolumes(const json& v, ComputadorSimulado::Dados& d) {
  objeto(v, "volumes");
  for (const auto& [letra, o] : v.items()) {
    std::string onde = em("volumes", letra);
    auto c = simulado::analisarCaminho(letra);
    if (letra.size() != 2 || !c) throw Defeito{onde + ": a chave deve ser uma letra de unidade como \"C:\""};
    objeto(o, onde);
    VolumeSimulado vol;
    vol.letra = std::string(1, c->letra) + ":";
    if (auto* x = secao(o, "totalMB")) vol.totalMB = natural(*x, em(onde, "totalMB"));
    if (auto* x = secao(o, "livreMB")) vol.livreMB = natural(*x, em(onde, "livreMB"));
    d.volumes.push_back(vol);
  }
}

void lerMemoria(const json& v, ComputadorSimulado::Dados& d) {
  objeto(v, "memoria");
  uint64_t total = 0, livre = 0;
  const int64_t maximo = int64_t(1) << 40;   // MB: far beyond any computer
  if (auto* x = secao(v, "totalMB")) total = static_cast<uint64_t>(inteiro(*x, "memoria → totalMB", 0, maximo));
  if (auto* x = secao(v, "livreMB")) livre = static_cast<uint64_t>(inteiro(*x, "memoria → livreMB", 0, maximo));
  if (livre > total) throw Defeito{"memoria: livreMB maior que totalMB"};
  d.memoria.totalBytes = total << 20;
  d.memoria.livreBytes = livre << 20;
  d.memoria.carga = total ? static_cast<uint32_t>((total - livre) * 100 / total) : 0;
}

void lerEnergia(const json& v, ComputadorSimulado::Dados& d) {
  objeto(v, "energia");
  if (auto* x = secao(v, "linhaAC")) d.energia.linhaAC = static_cast<int>(inteiro(*x, "energia → linhaAC", 0, 255));
  if (auto* x = secao(v, "bateria")) d.energia.bateria = static_cast<int>(inteiro(*x, "energia → bateria", 0, 255));
  if (auto* x = secao(v, "carga")) d.energia.carga = static_cast<int>(inteiro(*x, "energia → carga", 0, 255));
}

void lerAmbiente(const json& v, ComputadorSimulado::Dados& d) {
  objeto(v, "ambiente");
  for (const auto& [nome, valor] : v.items()) d.ambiente.emplace_back(nome, textoJSON(valor, em("ambiente", nome)));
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

Falha criarArquivos(const ComputadorSimulado& c, const json& v) {
  lista(v, "arquivos");
  for (std::size_t i = 0; i < v.size(); ++i) {
    std::string onde = em("arquivos", formatar("item %d", i + 1));
    std::string nome;
    std::optional<std::string> conteudo;
    uint64_t tamanho = 0, idadeHoras = 0;
    if (v[i].is_string()) {
      nome = v[i].get<std::string>();
    } else {
      const auto& o = objeto(v[i], onde);
      auto* x = secao(o, "caminho");
      if (!x) throw Defeito{onde + ": falta \"caminho\""};
      nome = textoJSON(*x, em(onde, "caminho"));
      if (auto* t = secao(o, "tamanho")) tamanho = natural(*t, em(onde, "tamanho"));
      if (auto* t = secao(o, "conteudo")) conteudo = textoJSON(*t, em(onde, "conteudo"));
      if (auto* t = secao(o, "idadeHoras")) idadeHoras = static_cast<uint64_t>(inteiro(*t, em(onde, "idadeHoras"), 0, 24 * 365 * 100));
    }
    auto host = c.caminhoNoHost(nome);
    if (!host) throw Defeito{formatar("%s: \"%s\" não é um caminho com letra de unidade", onde, nome)};
    std::error_code ec;
    fs::path p = caminho(*host);
    if (!nome.empty() && (nome.back() == '\\' || nome.back() == '/')) {
      fs::create_directories(p, ec);
      if (ec) return falha(formatar("não consegui criar %s: %s", nome, ec.message()));
      continue;
    }
    fs::create_directories(p.parent_path(), ec);
    if (fs::exists(p, ec)) continue;   // a kept sandbox keeps what the program did to it
    if (conteudo) {
      if (auto r = gravarAtomico(p, *conteudo); !r) return r;
    } else {
      if (auto r = gravarAtomico(p, ""); !r) return r;
      if (tamanho) fs::resize_file(p, tamanho, ec);
      if (ec) return falha(formatar("não consegui criar %s com %d bytes: %s", nome, tamanho, ec.message()));
    }
    // Old files, for the cleanup's age limits.
    if (idadeHoras) fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(idadeHoras), ec);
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
  auto d = std::make_unique<Dados>();
  d->op = std::move(op);
  const std::string nome = d->op.nome;
  auto danificado = [&](const std::string& o) {
    return falha(formatar("o computador simulado %s está danificado: %s", nome, o));
  };

  try {
    d->original = json::parse(conteudo.begin(), conteudo.end());
  } catch (const json::parse_error& e) {
    if (conteudo.find_first_not_of(" \t\r\n") == std::string_view::npos) return danificado("o arquivo está vazio");
    return danificado(formatar("não é JSON válido (perto do byte %d)", e.byte));
  } catch (const json::exception& e) {
    return danificado(formatar("não é JSON válido (%s)", e.what()));
  }
  const json& raiz = d->original;
  if (!raiz.is_object()) return danificado(formatar("esperava um objeto JSON no topo, achei %s", tipoDe(raiz)));

  std::optional<std::string> sandboxPedido;
  bool sandboxTemporario = false;
  try {
    if (auto* x = secao(raiz, "descricao")) d->descricao = textoJSON(*x, "descricao");
    if (auto* x = secao(raiz, "admin")) d->admin = booleano(*x, "admin");
    if (auto* x = secao(raiz, "elevacao")) d->elevacaoAceita = simulado::minusculasASCII(textoJSON(*x, "elevacao")) == "aceita";
    if (auto* x = secao(raiz, "escalaDosLimites")) {
      if (!x->is_number() || !(x->get<double>() > 0 && x->get<double>() <= 1))
        throw Defeito{"escalaDosLimites: esperava um número maior que 0 e até 1"};
      d->escalaDosLimites = x->get<double>();
    }
    if (auto* x = secao(raiz, "nomeMaquina")) d->nomeMaquina = textoJSON(*x, "nomeMaquina");
    if (auto* x = secao(raiz, "ambiente")) lerAmbiente(*x, *d);
    if (auto* x = secao(raiz, "wmi")) lerWMI(*x, *d);
    if (auto* x = secao(raiz, "programas")) lerProgramas(*x, *d);
    if (auto* x = secao(raiz, "registro")) lerRegistro(*x, *d);
    if (auto* x = secao(raiz, "discos")) lerDiscos(*x, *d);
    if (auto* x = secao(raiz, "volumes")) lerVolumes(*x, *d);
    if (auto* x = secao(raiz, "memoria")) lerMemoria(*x, *d);
    if (auto* x = secao(raiz, "energia")) lerEnergia(*x, *d);
    if (auto* x = secao(raiz, "sandbox")) sandboxPedido = textoJSON(*x, "sandbox");
    if (auto* x = secao(raiz, "sandboxTemporario")) sandboxTemporario = booleano(*x, "sandboxTemporario");
    if (auto* x = secao(raiz, "arquivos")) lista(*x, "arquivos");

    // The known Documents folder fails where the file says null.
    auto it = raiz.find("documentos");
    if (it != raiz.end() && it->is_null()) {
      d->documentos = std::nullopt;
    } else if (it != raiz.end()) {
      d->documentos = textoJSON(*it, "documentos");
    } else {
      auto perfil = simulado::variavelDe(*d, "USERPROFILE");
      d->documentos = (perfil ? *perfil : std::string("C:\\Users\\Usuario")) + "\\Documents";
    }
  } catch (const Defeito& e) {
    return danificado(e.texto);
  }

  if (d->nomeMaquina.empty())
    if (auto n = simulado::variavelDe(*d, "COMPUTERNAME")) d->nomeMaquina = *n;

  if (sandboxPedido) {
    d->sandbox = relativoAoArquivo(*sandboxPedido, *d);
    std::error_code ec;
    fs::create_directories(d->sandbox, ec);
    if (ec) return falha(formatar("não consegui criar a pasta do computador simulado %s: %s", *sandboxPedido, ec.message()));
    d->sandbox = fs::absolute(d->sandbox, ec);
    d->donoDoSandbox = sandboxTemporario && sandboxTemporarioLegitimo(d->sandbox);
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
    if (auto e = criarPasta(*c, p); !e) return falha(formatar("computador simulado %s: %v", nome, e.error()));
  try {
    if (auto* x = secao(dd.original, "arquivos"))
      if (auto e = criarArquivos(*c, *x); !e) return falha(formatar("computador simulado %s: %v", nome, e.error()));
  } catch (const Defeito& e) {
    return danificado(e.texto);
  }
  return c;
}

Resultado<std::shared_ptr<ComputadorSimulado>> ComputadorSimulado::carregarArquivo(const std::string& arquivo,
                                                                                    OpcoesComputador op) {
  auto t = lerArquivo(caminho(arquivo));
  if (!t) return falha(formatar("não consegui ler o computador simulado %s: %v", arquivo, t.error()));
  op.nome = arquivo;
  if (op.pastaDoArquivo.empty()) op.pastaDoArquivo = textoDoCaminho(caminho(arquivo).parent_path());
  return carregar(*t, std::move(op));
}
