#include "knowledge/base_modelos.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <system_error>

#include <boost/regex.hpp>
#include <nlohmann/json.hpp>

#include "base/arquivos.h"
#include "base/formato.h"
#include "base/json.h"
#include "base/tempo.h"
#include "base/texto.h"
#include "record/ficha_json.h"
#include "record/normalizar.h"
#include "dialogo/dialogo.h"

// Embedded at build time from src/knowledge/assets/base-modelos.json.
std::string_view ativo_base_modelos();

namespace {

using J = nlohmann::ordered_json;

constexpr const char* arquivoBase = "base-modelos.json";
// The service answers one entry; anything this large is not one.
constexpr std::size_t tetoModelo = 256u * 1024u;

boost::regex regex(const char* padrao, bool semCaixa = false) {
  return boost::regex(padrao, semCaixa ? boost::regex::perl | boost::regex::icase : boost::regex::perl);
}

// The placeholders firmware writes where a model name belongs.
const boost::regex& padraoGenerico() {
  static const boost::regex r = regex(
      "^(to be filled by o\\.?e\\.?m\\.?|default string|system product name|not applicable|none|unknown|"
      "o\\.?e\\.?m\\.?|x+|0+|base board product name|type1productconfigid|standard)$",
      true);
  return r;
}

bool casa(const std::string& s, const boost::regex& r) {
  try {
    return boost::regex_match(s, r);
  } catch (const std::runtime_error&) {
    return false;  // the matcher gave up on a pathological text
  }
}

bool procura(const std::string& s, const boost::regex& r) {
  try {
    return boost::regex_search(s, r);
  } catch (const std::runtime_error&) {
    return false;
  }
}

std::string juntarBrancos(std::string_view s) { return texto::juntar(texto::campos(s), " "); }

// The digits of an answer read as a number; nothing when there are none or
// they do not fit.
std::optional<int64_t> numeroDosDigitos(std::string_view s) {
  std::string d;
  for (char c : s)
    if (c >= '0' && c <= '9') d += c;
  if (d.empty()) return std::nullopt;
  int64_t n = 0;
  auto [fim, ec] = std::from_chars(d.data(), d.data() + d.size(), n);
  if (ec != std::errc() || fim != d.data() + d.size()) return std::nullopt;
  return n;
}

// Texts from the service or a file edited by hand are printed on the
// console: control characters would garble it.
void semControles(ModeloBase& m) {
  for (std::string* t : {&m.Nome, &m.M2, &m.Obs, &m.Origem, &m.Confianca, &m.MemoriaTipo, &m.Soquete, &m.CPUMax,
                         &m.Fonte})
    *t = leitura::semControle(*t);
  for (auto* lista : {&m.M2Detalhe, &m.Dicas})
    for (auto& t : *lista) t = leitura::semControle(t);
}

ServicoZelk semCodigo(ServicoZelk s) {
  // The model base never carries the shop's access code.
  s.codigo.clear();
  return s;
}

}  // namespace

// --- files -------------------------------------------------------------------

std::vector<std::string> caminhosBase(const PastasLoja& p) {
  return {juntarCaminho(p.programa, arquivoBase), juntarCaminho(p.reserva(), arquivoBase)};
}

BaseModelos carregarBase(const std::vector<std::string>& caminhos) {
  BaseModelos r;
  for (const auto& c : caminhos) {
    auto texto = lerArquivo(caminho(c));
    if (!texto) continue;
    auto j = jsonLer(*texto);
    if (!j || !j->is_object()) continue;
    BaseModelos b;
    try {
      from_json(*j, b);
    } catch (const std::exception&) {
      continue;
    }
    // insert keeps what an earlier file already gave.
    for (auto& [chave, m] : b.Modelos) {
      semControles(m);
      r.Modelos.insert({chave, std::move(m)});
    }
  }
  return r;
}

Falha salvar(const BaseModelos& b, const std::vector<std::string>& caminhos) {
  J j;
  to_json(j, b);
  const std::string conteudo = jsonTexto(j, 2);
  Falha ultimo = falha("nenhum lugar para gravar a base de modelos");
  for (const auto& c : caminhos) {
    const fs::path p = caminho(c);
    std::error_code ec;
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    if (ec) {
      ultimo = falha(formatar("não consegui criar a pasta %s: %s", textoDoCaminho(p.parent_path()), ec.message()),
                     ec.value());
      continue;
    }
    // A damaged base is put aside rather than written over without its models.
    guardarDanificado(p, [](std::string_view t) {
      auto j = jsonLer(t);
      if (!j || !j->is_object()) return false;
      BaseModelos b;
      try {
        from_json(*j, b);
      } catch (const std::exception&) {
        return false;
      }
      return true;
    }, 64u << 20);
    ultimo = gravarAtomico(p, conteudo);
    if (ultimo) return {};
  }
  return ultimo;
}

// --- keys --------------------------------------------------------------------

std::pair<std::string, std::string> chaveModelo(const Ficha& f) {
  std::string rotulo;
  if (!f.Computador.Modelo.empty() && !modeloGenerico(f.Computador.Modelo))
    rotulo = texto::aparar(f.Computador.Fabricante + " " + f.Computador.Modelo);
  else if (!f.Placa.Modelo.empty())
    rotulo = texto::aparar(f.Placa.Fabricante + " " + f.Placa.Modelo);
  if (rotulo.empty()) return {};
  return {texto::minusculas(juntarBrancos(rotulo)), rotulo};
}

ModeloConsulta modeloParaBase(const Ficha& f) {
  if (f.Computador.Modelo.empty() || modeloGenerico(f.Computador.Modelo))
    return {f.Placa.Fabricante, f.Placa.Modelo, "placa"};
  return {f.Computador.Fabricante, f.Computador.Modelo, f.Computador.Notebook ? "notebook" : "desktop"};
}

std::string limpoBase(std::string_view s) {
  // Exactly these 36; any other accented letter ends up as a blank below.
  static constexpr std::pair<const char*, char> dobras[] = {
      {"á", 'a'}, {"à", 'a'}, {"â", 'a'}, {"ã", 'a'}, {"ä", 'a'}, {"é", 'e'}, {"ê", 'e'}, {"è", 'e'}, {"ë", 'e'},
      {"í", 'i'}, {"î", 'i'}, {"ì", 'i'}, {"ï", 'i'}, {"ó", 'o'}, {"ô", 'o'}, {"õ", 'o'}, {"ò", 'o'}, {"ö", 'o'},
      {"ú", 'u'}, {"û", 'u'}, {"ù", 'u'}, {"ü", 'u'}, {"ç", 'c'}, {"ñ", 'n'}, {"Á", 'A'}, {"À", 'A'}, {"Â", 'A'},
      {"Ã", 'A'}, {"É", 'E'}, {"Ê", 'E'}, {"Í", 'I'}, {"Ó", 'O'}, {"Ô", 'O'}, {"Õ", 'O'}, {"Ú", 'U'}, {"Ç", 'C'},
  };
  std::string dobrado;
  dobrado.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    bool trocou = false;
    for (const auto& [de, para] : dobras) {
      std::string_view d(de);
      if (s.substr(i, d.size()) == d) {
        dobrado += para;
        i += d.size();
        trocou = true;
        break;
      }
    }
    if (!trocou) dobrado += s[i++];
  }
  std::string t = texto::minusculas(dobrado);
  for (const char* marca : {"(r)", "(tm)", "®", "™"}) t = texto::trocarTodos(std::move(t), marca, " ");
  for (char& c : t) {
    const bool fica = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == ' ';
    if (!fica) c = ' ';
  }
  return juntarBrancos(t);
}

std::string fabricanteBase(std::string_view s) {
  static const boost::regex empresa = regex(
      "\\b(inc|co|ltd|corp|corporation|computer|technology|international|electronics|informatica|tecnologia|"
      "s\\.?a|ltda)\\b\\.?");
  struct Marca {
    boost::regex padrao;
    const char* palavra;
  };
  static const std::vector<Marca> marcas = [] {
    const std::pair<const char*, const char*> t[] = {
        {"^asus(tek)?\\b", "asus"},
        {"^micro[- ]?star\\b|^msi\\b", "msi"},
        {"^gigabyte\\b", "gigabyte"},
        {"^asrock\\b", "asrock"},
        {"^biostar\\b", "biostar"},
        {"^hewlett[- ]?packard\\b|^hp\\b|^hpe\\b", "hp"},
        {"^dell\\b", "dell"},
        {"^lenovo\\b", "lenovo"},
        {"^acer\\b", "acer"},
        {"^samsung\\b", "samsung"},
        {"^positivo\\b", "positivo"},
        {"^vaio\\b|^sony\\b", "vaio"},
        {"^multilaser\\b", "multilaser"},
        {"^avell\\b", "avell"},
        {"^lg\\b", "lg"},
        {"^apple\\b", "apple"},
        {"^intel\\b", "intel"},
        {"^pcware\\b|^ipm\\b", "pcware"},
        {"^afox\\b", "afox"},
        {"^bluecase\\b", "bluecase"},
        {"^revenger\\b", "revenger"},
        {"^megaware\\b", "megaware"},
        {"^compaq\\b", "compaq"},
        {"^toshiba\\b|^dynabook\\b", "toshiba"},
        {"^huawei\\b", "huawei"},
        {"^microsoft\\b", "microsoft"},
        {"^quanta\\b", "quanta"},
        {"^foxconn\\b", "foxconn"},
        {"^ecs\\b|^elitegroup\\b", "ecs"},
    };
    std::vector<Marca> r;
    for (const auto& [p, w] : t) r.push_back({regex(p), w});
    return r;
  }();

  std::string t = limpoBase(s);
  try {
    t = boost::regex_replace(t, empresa, " ");
  } catch (const std::runtime_error&) {
  }
  t = juntarBrancos(t);
  for (const auto& m : marcas)
    if (procura(t, m.padrao)) return m.palavra;
  auto palavras = texto::campos(t);
  return palavras.empty() ? std::string() : palavras.front();
}

std::string chaveServico(std::string_view fabricante, std::string_view modelo) {
  const std::string aparado = texto::aparar(modelo);
  if (aparado.empty() || casa(aparado, padraoGenerico())) return "";
  const std::string f = fabricanteBase(fabricante);
  std::string m = limpoBase(modelo);
  if (!f.empty() && texto::comeca(m, f + " ")) m.erase(0, f.size() + 1);
  if (m.size() < 2 || m.size() > 80) return "";
  return f.empty() ? m : f + " " + m;
}

std::vector<std::string> palavrasBase(std::string_view s) {
  static const std::set<std::string, std::less<>> paradas{
      "notebook", "laptop", "pc",   "computer", "asuslaptop", "series",    "serie",       "desktop", "mini",
      "tower",    "sff",    "mt",   "dt",       "mainboard",  "motherboard", "board",     "system"};
  std::vector<std::string> r;
  std::size_t i = 0;
  auto separa = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return c == '_' || c == '/' || (u < 0x80 && texto::ehEspaco(u));
  };
  while (i < s.size()) {
    while (i < s.size() && separa(s[i])) ++i;
    std::size_t j = i;
    while (j < s.size() && !separa(s[j])) ++j;
    std::string_view p = s.substr(i, j - i);
    i = j;
    auto pontua = [](char c) { return c == '.' || c == '-' || c == '+'; };
    while (!p.empty() && pontua(p.front())) p.remove_prefix(1);
    while (!p.empty() && pontua(p.back())) p.remove_suffix(1);
    if (p.empty() || paradas.contains(p)) continue;
    r.emplace_back(p);
  }
  return r;
}

bool sobraInofensiva(std::string_view palavra) {
  static const std::set<std::string, std::less<>> inofensivas{
      "vivobook", "zenbook", "expertbook", "tuf",      "gaming",    "rog",       "strix",      "ideapad",
      "thinkpad", "thinkbook", "thinkcentre", "aspire", "nitro",    "predator",  "helios",     "swift",
      "extensa",  "travelmate", "inspiron",  "vostro",   "latitude",  "optiplex",  "precision",  "pavilion",
      "victus",   "omen",     "probook",    "elitebook", "prodesk",  "elitedesk", "galaxy",     "book",
      "motion",   "master",   "stilo",      "duo",      "slim",      "flip",      "legion",     "yoga",
      "chromebook", "asus",   "dell",       "hp",       "lenovo",    "acer",      "samsung",    "positivo",
      "vaio",     "msi",      "gigabyte",   "asrock"};
  if (inofensivas.contains(palavra)) return true;
  // Screen sizes, a letter and a screen size, board codes, years.
  static const boost::regex formas = regex("^(1[0-7]|1[0-7]\\.\\d)$|^[a-z]1[4-8]$|^ms-[0-9a-z]{4}$|^20[123]\\d$");
  return casa(std::string(palavra), formas);
}

bool cabeNaBase(std::string_view candidato, std::string_view chave) {
  const auto p = palavrasBase(candidato);
  const auto q = palavrasBase(chave);
  // A key of the maker word alone, or without a model number, fits too much.
  bool numero = false;
  for (std::size_t i = 1; i < p.size(); ++i) {
    const auto& w = p[i];
    if (w.size() > 2 && std::any_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; })) numero = true;
  }
  if (!numero) return false;
  auto tem = [](const std::vector<std::string>& lista, const std::string& w) {
    return std::find(lista.begin(), lista.end(), w) != lista.end();
  };
  for (const auto& w : p)
    if (!tem(q, w)) return false;
  for (const auto& w : q)
    if (!tem(p, w) && !sobraInofensiva(w)) return false;
  return true;
}

// --- the service ---------------------------------------------------------------

RespostaOnline consultarOnline(const Ficha& f, const ServicoZelk& s) {
  RespostaOnline r;
  if (s.base.empty()) return r;
  const ModeloConsulta m = modeloParaBase(f);
  std::vector<std::pair<std::string, std::string>> campos{
      {"fabricante", m.fabricante}, {"modelo", m.modelo}, {"tipo", m.tipo}};
  if (f.Chipset) campos.emplace_back("chipset", f.Chipset->Nome);
  if (m.tipo != "placa" && !f.Placa.Modelo.empty())
    campos.emplace_back("placa", texto::aparar(f.Placa.Fabricante + " " + f.Placa.Modelo));
  if (!f.CPU.Nome.empty()) campos.emplace_back("cpu", f.CPU.Nome);
  if (f.Memoria.TotalGB > 0) campos.emplace_back("memoria", num(f.Memoria.TotalGB, 0) + " GB");
  std::sort(campos.begin(), campos.end());
  std::string consulta;
  for (const auto& [k, v] : campos) {
    if (!consulta.empty()) consulta += '&';
    consulta += texto::codificarConsulta(k) + "=" + texto::codificarConsulta(v);
  }

  ChamadaServico c;
  c.metodo = "GET";
  c.caminho = "/api/v1/modelo?" + consulta;
  c.limite = limitesServico::modelo;
  c.teto = tetoModelo;
  auto resp = chamarServico(semCodigo(s), c);
  if (!resp) {
    r.erro = resp.error();
    return r;
  }
  if (resp->status != 200) return r;
  if (resp->cortada) {
    r.erro = Erro("a resposta da base de modelos passou de 256 KiB");
    return r;
  }
  auto j = jsonLer(resp->corpo);
  if (!j) {
    r.erro = j.error();
    return r;
  }
  if (!j->is_object()) {
    r.erro = Erro("a resposta da base de modelos não é um objeto JSON");
    return r;
  }
  const J* modelo = jsonMembro(*j, "modelo");
  if (!modelo || modelo->is_null()) return r;
  if (!modelo->is_object()) {
    r.erro = Erro("a resposta da base de modelos tem um \"modelo\" que não é um objeto");
    return r;
  }
  ModeloBase e;
  try {
    from_json(*modelo, e);
  } catch (const std::exception& x) {
    r.erro = Erro(std::string("a resposta da base de modelos não deu para ler: ") + x.what());
    return r;
  }
  semControles(e);
  if (e.util()) r.entrada = std::move(e);
  return r;
}

void enviarResposta(const Ficha& f, const std::string& loja, const ModeloBase& m, const ServicoZelk& s) {
  if (s.base.empty() || loja.empty()) return;
  const ModeloConsulta q = modeloParaBase(f);
  // Keys in alphabetical order.
  J j = J::object();
  j["fabricante"] = q.fabricante;
  j["loja"] = loja;
  j["m2"] = m.M2;
  j["max_gb"] = m.MaxGB;
  j["modelo"] = q.modelo;
  j["soldada_gb"] = m.SoldadaGB;
  ChamadaServico c;
  c.metodo = "POST";
  c.caminho = "/api/v1/resposta";
  c.corpoJSON = jsonTexto(j, -1);
  c.limite = limitesServico::modelo;
  c.teto = 4096;
  (void)chamarServico(semCodigo(s), c);
}

// --- the built-in copy -----------------------------------------------------------

const BaseModelos& copiaEmbutida() {
  static const BaseModelos copia = [] {
    BaseModelos b;
    auto j = jsonLer(ativo_base_modelos());
    if (!j || !j->is_object()) return b;
    try {
      from_json(*j, b);
    } catch (const std::exception&) {
      b = {};
    }
    return b;
  }();
  return copia;
}

namespace {

// The entry under the key, else the one fitting candidate with the fewest words.
std::optional<ModeloBase> procurarChave(const std::string& chave, const BaseModelos& copia) {
  if (chave.empty()) return std::nullopt;
  if (auto it = copia.Modelos.find(chave); it != copia.Modelos.end() && it->second.util()) return it->second;

  const std::string prefixo = texto::campos(chave).front() + " ";
  struct Candidato {
    std::size_t palavras;
    const ModeloBase* entrada;
  };
  std::vector<Candidato> candidatos;
  for (auto it = copia.Modelos.lower_bound(prefixo); it != copia.Modelos.end() && texto::comeca(it->first, prefixo);
       ++it) {
    if (cabeNaBase(it->first, chave)) candidatos.push_back({palavrasBase(it->first).size(), &it->second});
  }
  if (candidatos.empty()) return std::nullopt;
  std::stable_sort(candidatos.begin(), candidatos.end(),
                   [](const Candidato& a, const Candidato& b) { return a.palavras < b.palavras; });
  // Two equally specific keys fit: guessing between them would be wrong half the time.
  if (candidatos.size() >= 2 && candidatos[0].palavras == candidatos[1].palavras) return std::nullopt;
  if (!candidatos[0].entrada->util()) return std::nullopt;
  return *candidatos[0].entrada;
}

}  // namespace

std::optional<ModeloBase> procurarEmbutida(const Ficha& f, const BaseModelos& copia) {
  if (copia.Modelos.empty()) return std::nullopt;
  const ModeloConsulta m = modeloParaBase(f);
  if (auto e = procurarChave(chaveServico(m.fabricante, m.modelo), copia)) return e;
  // Some boards' firmware puts a board code ("MS-7C95") where a desktop's
  // model belongs; what the copy knows of a desktop is its board.
  if (m.tipo == "desktop" && !f.Placa.Modelo.empty())
    return procurarChave(chaveServico(f.Placa.Fabricante, f.Placa.Modelo), copia);
  return std::nullopt;
}

// --- the lookup ------------------------------------------------------------------

AcessoBase acessoBase(const std::string& pastaPrograma, const std::string& pastaDocumentos,
                      std::shared_ptr<ClienteHTTP> http, const std::string& baseOnline) {
  AcessoBase a;
  a.caminhos = caminhosBase(PastasLoja{pastaPrograma, pastaDocumentos});
  a.servico.http = std::move(http);
  a.servico.base = baseOnline;
  return a;
}

namespace {

std::string perguntarM2(const std::string& rotulo) {
  const std::vector<Opcao> opcoes{
      {"nvme", "Tem encaixe M.2 NVMe", "", false},
      {"sata", "Tem M.2, mas só SATA", "", false},
      {"nao", "Não tem encaixe M.2", "", false},
      {"", "Não sei", "", false},
  };
  std::string r = escolher("Encaixe M.2 para SSD",
                           rotulo + " ainda não está na base da loja. Responda só desta vez: na próxima o programa já sabe.",
                           opcoes, "");
  // Only the values offered go into the file.
  for (const auto& o : opcoes)
    if (o.Valor == r) return r;
  return "";
}

int64_t perguntarSoldada(const Ficha& f) {
  const double detectado = f.Memoria.SoldadaGB;
  const bool comDica = detectado > 0;
  const std::string dica = comDica ? " [" + num(detectado, 0) + "]" : "";
  const std::string r = texto::aparar(perguntar("Memória soldada na placa, em GB, 0 = nenhuma (Enter = " +
                                                std::string(comDica ? "o detectado" : "não sei") + ")" + dica + ":"));
  if (r.empty()) return comDica ? static_cast<int64_t>(std::llround(detectado)) : -1;
  if (auto n = numeroDosDigitos(r)) return *n;
  return -1;
}

int64_t perguntarMaximo(const Ficha& f) {
  const double informado = f.Memoria.MaxGB;
  const bool comDica = informado >= 4;
  const std::string dica = comDica ? " [" + num(informado, 0) + "]" : "";
  const std::string r = texto::aparar(perguntar("Aceita até quantos GB de memória? (Enter = " +
                                                std::string(comDica ? "o que a placa informa" : "não sei") + ")" +
                                                dica + ":"));
  if (auto n = numeroDosDigitos(r); n && *n > 0) return *n;
  if (r.empty() && comDica) return static_cast<int64_t>(std::llround(informado));
  return 0;
}

}  // namespace

void consultarBase(Ficha& f, const std::string& loja, const AcessoBase& a) {
  const auto [chave, rotulo] = chaveModelo(f);
  if (chave.empty()) return;

  BaseModelos base = carregarBase(a.caminhos);
  if (auto it = base.Modelos.find(chave); it != base.Modelos.end()) {
    f.Modelo = std::make_shared<ModeloBase>(it->second);
    linha("  Modelo na base da loja (%s): %s", rotulo, resumoModelo(it->second));
    return;
  }

  escrever(formatar("  %-32s", "Base de upgrades da Zelk"));
  RespostaOnline online = consultarOnline(f, a.servico);
  std::optional<ModeloBase> achado = std::move(online.entrada);
  if (!achado) achado = procurarEmbutida(f, a.embutida ? *a.embutida : copiaEmbutida());
  if (achado) {
    linhaCorTexto(corVerde, origemModelo(*achado));
    linha("  %s: %s", rotulo, resumoModelo(*achado));
    f.Modelo = std::make_shared<ModeloBase>(std::move(*achado));
    return;
  }
  // Without an address (-sem-base-online) nothing was asked nor queued.
  linhaCorTexto(corCinza, a.servico.base.empty() ? "base online não consultada (a cópia do programa não conhece)"
                          : online.erro          ? "sem conexão (vale a cópia do programa)"
                                                 : "ainda não conhece (entrou na fila de pesquisa)");
  if (modoAuto()) return;

  linha("");
  linhaCorTexto(corCiano, "BASE DE MODELOS DA LOJA");
  linhaCor(corCinza, "  %s ainda não está na base. São 3 perguntas, só desta vez (Enter pula).", rotulo);

  ModeloBase novo;
  novo.Nome = rotulo;
  novo.SoldadaGB = -1;
  novo.Atualizado = Tempo::agora();
  novo.M2 = perguntarM2(rotulo);
  novo.SoldadaGB = f.Computador.Notebook ? perguntarSoldada(f) : 0;
  novo.MaxGB = perguntarMaximo(f);
  // A desktop's "no soldered memory" is assumed, not learnt: with nothing
  // else answered there is nothing worth keeping.
  const bool soldadaSabida = f.Computador.Notebook && novo.SoldadaGB >= 0;
  if (novo.M2.empty() && !soldadaSabida && novo.MaxGB == 0) return;

  base.Modelos[chave] = novo;
  if (auto s = salvar(base, a.caminhos); !s)
    linhaCor(corAmarelo, "  Não consegui salvar a base (%v).", s.error());
  else
    linhaCor(corVerde, "  Guardado na base da loja: %s", resumoModelo(novo));
  enviarResposta(f, loja, novo, a.servico);
  f.Modelo = std::make_shared<ModeloBase>(std::move(novo));
}
