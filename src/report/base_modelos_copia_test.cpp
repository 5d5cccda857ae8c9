// The copy of the model base built into the program: its form and ranges,
// that the texts the firmware really gives find their entries, and that the
// upgrade advice takes the facts of the entry found.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/texto.h"
#include "knowledge/base_modelos.h"
#include "reading/coletar.h"
#include "reading/teste/discos.h"
#include "record/ficha_json.h"
#include "reading/teste/ler.h"
#include "report/avaliacao.h"
#include "dialogo/dialogo.h"
#include "dialogo/teste/console.h"

// Embedded at build time from src/knowledge/assets/base-modelos.json.
std::string_view ativo_base_modelos();

namespace {

using json = nlohmann::json;

// What one module of the kind can hold, GB; 0 for memory that only comes
// soldered. LPDDR is looked for first: "LPDDR4" also contains "DDR4".
int64_t moduloMaximo(const std::string& tipo) {
  if (texto::contem(tipo, "LPDDR")) return 0;
  if (texto::contem(tipo, "DDR5")) return 64;
  if (texto::contem(tipo, "DDR4")) return 32;
  if (texto::contem(tipo, "DDR3")) return 8;
  if (texto::contem(tipo, "DDR2")) return 4;
  return -1;  // kind not said
}

bool tamanhoReal(int64_t gb) {
  static const std::set<int64_t> tamanhos{0, 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64};
  return gb == -1 || tamanhos.contains(gb);
}

TEST(CopiaEmbutida, FormaChavesEFaixas) {
  // nlohmann keeps the last of two equal keys; the callback sees them all.
  std::map<std::string, int> vistas;
  auto contar = [&](int nivel, json::parse_event_t ev, json& valor) {
    if (ev == json::parse_event_t::key && nivel == 2) ++vistas[valor.get<std::string>()];
    return true;
  };
  json doc = json::parse(ativo_base_modelos(), contar, false);
  ASSERT_FALSE(doc.is_discarded()) << "a cópia embutida não é JSON válido";
  ASSERT_TRUE(doc.is_object());
  for (auto it = doc.begin(); it != doc.end(); ++it)
    EXPECT_TRUE(it.key() == "gerado" || it.key() == "modelos") << it.key();
  ASSERT_TRUE(doc.contains("modelos") && doc["modelos"].is_object());
  const json& modelos = doc["modelos"];
  EXPECT_GE(modelos.size(), 211u);
  for (const auto& [chave, n] : vistas) EXPECT_EQ(n, 1) << "chave repetida: " << chave;

  enum class Tipo { texto, inteiro, booleano, textos };
  const std::map<std::string, Tipo> campos{
      {"nome", Tipo::texto},         {"m2", Tipo::texto},          {"soldada_gb", Tipo::inteiro},
      {"max_gb", Tipo::inteiro},     {"obs", Tipo::texto},         {"atualizado", Tipo::texto},
      {"origem", Tipo::texto},       {"confianca", Tipo::texto},   {"memoria_tipo", Tipo::texto},
      {"slots", Tipo::inteiro},      {"max_mhz", Tipo::inteiro},   {"m2_detalhe", Tipo::textos},
      {"sata25", Tipo::booleano},    {"soquete", Tipo::texto},     {"cpu_max", Tipo::texto},
      {"dicas", Tipo::textos},       {"fonte", Tipo::texto}};
  for (auto it = modelos.begin(); it != modelos.end(); ++it) {
    const std::string& chave = it.key();
    SCOPED_TRACE(chave);
    const json& e = it.value();
    ASSERT_TRUE(e.is_object());
    for (auto c = e.begin(); c != e.end(); ++c) {
      auto t = campos.find(c.key());
      ASSERT_NE(t, campos.end()) << "campo desconhecido " << c.key();
      const json& v = c.value();
      switch (t->second) {
        case Tipo::texto: EXPECT_TRUE(v.is_string()) << c.key(); break;
        case Tipo::inteiro: EXPECT_TRUE(v.is_number_integer()) << c.key(); break;
        case Tipo::booleano: EXPECT_TRUE(v.is_boolean()) << c.key(); break;
        case Tipo::textos:
          ASSERT_TRUE(v.is_array()) << c.key();
          for (const auto& x : v) EXPECT_TRUE(x.is_string() && !x.get<std::string>().empty()) << c.key();
          break;
      }
    }
    for (const char* obrigatorio : {"nome", "m2", "soldada_gb", "max_gb", "atualizado", "origem", "confianca"})
      EXPECT_TRUE(e.contains(obrigatorio)) << obrigatorio;

    ModeloBase m;
    ASSERT_NO_THROW(from_json(e, m));
    EXPECT_FALSE(m.Atualizado.ehZero());
    EXPECT_EQ(m.Origem, "ia");
    EXPECT_TRUE(m.Confianca == "alta" || m.Confianca == "media" || m.Confianca == "baixa") << m.Confianca;
    EXPECT_TRUE(m.M2.empty() || m.M2 == "nvme" || m.M2 == "sata" || m.M2 == "nao") << m.M2;
    EXPECT_TRUE(m.util());

    // The label is the maker and the model; the key is the service key of
    // exactly those, so the lookup of that computer lands on it.
    const auto palavras = texto::campos(m.Nome);
    ASSERT_GE(palavras.size(), 2u) << m.Nome;
    const std::string& fabricante = palavras.front();
    const std::string modelo = texto::juntar(std::vector<std::string>(palavras.begin() + 1, palavras.end()), " ");
    EXPECT_EQ(chaveServico(fabricante, modelo), chave) << m.Nome;
    EXPECT_EQ(fabricanteBase(fabricante), texto::campos(chave).front()) << m.Nome;

    EXPECT_TRUE(tamanhoReal(m.SoldadaGB)) << m.SoldadaGB;
    if (m.Slots) {
      EXPECT_GE(*m.Slots, 1);
      EXPECT_LE(*m.Slots, 8);
    }
    EXPECT_TRUE(m.MaxMHz == 0 || (m.MaxMHz >= 400 && m.MaxMHz <= 9600)) << m.MaxMHz;
    EXPECT_GE(m.MaxGB, 0);
    // No more than the slots filled with the largest module of the kind,
    // plus what is soldered (up to one module's worth when that is unknown).
    const int64_t modulo = moduloMaximo(m.MemoriaTipo);
    if (m.MaxGB > 0 && modulo >= 0) {
      const int64_t soldada = m.SoldadaGB > 0 ? m.SoldadaGB : m.SoldadaGB < 0 ? std::max<int64_t>(modulo, 64) : 0;
      const int64_t encaixes = modulo == 0 ? 0 : m.Slots.value_or(4);
      EXPECT_LE(m.MaxGB, encaixes * modulo + soldada) << m.MemoriaTipo;
      if (modulo == 0) {
        EXPECT_NE(m.SoldadaGB, 0) << "memória só soldada sem nada soldado";
      }
    }
    if (m.SoldadaGB > 0 && m.MaxGB > 0) {
      EXPECT_GE(m.MaxGB, m.SoldadaGB);
    }
  }
}

// The Computador and Placa texts WMI gives for a model, as the readings take them.
struct TextosWMI {
  std::string fabricante, modelo, versao;  // Win32_ComputerSystem, Win32_ComputerSystemProduct
  std::string placaFabricante, placa;      // Win32_BaseBoard
  bool notebook;
  std::string achado;                      // Nome of the entry; empty: nothing
};

TEST(CopiaEmbutida, TextosDoWMIAchamSuasEntradas) {
  const std::vector<TextosWMI> casos{
      // Assembled desktops: the computer is a placeholder, the board names it.
      {"System manufacturer", "System Product Name", "System Version", "ASUSTeK COMPUTER INC.", "PRIME H610M-E D4",
       false, "ASUS PRIME H610M-E D4"},
      {"ASUS", "System Product Name", "", "ASUSTeK COMPUTER INC.", "PRIME B450M-GAMING/BR", false,
       "ASUS PRIME B450M-GAMING/BR"},
      {"To Be Filled By O.E.M.", "To Be Filled By O.E.M.", "To Be Filled By O.E.M.", "ASRock", "B450M Steel Legend",
       false, "ASRock B450M Steel Legend"},
      {"To Be Filled By O.E.M.", "To Be Filled By O.E.M.", "", "ASRock", "H510M-HDV/M.2", false,
       "ASRock H510M-HDV/M.2"},
      {"Micro-Star International Co., Ltd.", "MS-7A38", "1.0", "Micro-Star International Co., Ltd.",
       "B450M PRO-VDH MAX (MS-7A38)", false, "MSI B450M PRO-VDH MAX"},
      {"Micro-Star International Co., Ltd.", "MS-7C95", "2.0", "Micro-Star International Co., Ltd.",
       "B550M PRO-VDH WIFI (MS-7C95)", false, "MSI B550M PRO-VDH WIFI"},
      {"Gigabyte Technology Co., Ltd.", "B450M DS3H", "Default string", "Gigabyte Technology Co., Ltd.", "B450M DS3H",
       false, "GIGABYTE B450M DS3H"},
      {"Gigabyte Technology Co., Ltd.", "To be filled by O.E.M.", "To be filled by O.E.M.",
       "Gigabyte Technology Co., Ltd.", "H61M-S1", false, "GIGABYTE H61M-S1"},
      {"Default string", "Default string", "Default string", "BIOSTAR Group", "A320MH", false, "BIOSTAR A320MH"},
      {"To be filled by O.E.M.", "To be filled by O.E.M.", "", "PCWARE", "IPMH110G", false, "PCWare IPMH110G"},
      // Branded computers: the computer's own model.
      {"Dell Inc.", "Inspiron 15 3520", "", "Dell Inc.", "0VX1GF", true, "Dell Inspiron 3520"},
      {"Dell Inc.", "Latitude 3420", "", "Dell Inc.", "0K2DF7", true, "Dell Latitude 3420"},
      {"Dell Inc.", "Vostro 3510", "", "Dell Inc.", "0DT9N7", true, "Dell Vostro 3510"},
      {"Dell Inc.", "OptiPlex 3070", "", "Dell Inc.", "0YNVJG", false, "Dell OptiPlex 3070"},
      {"LENOVO", "82MD", "IdeaPad 3 15ITL6", "LENOVO", "LNVNB161216", true, "Lenovo IdeaPad 3 15ITL6"},
      {"LENOVO", "81S9", "Lenovo ideapad S145-15IWL", "LENOVO", "LNVNB161216", true, "Lenovo ideapad S145-15IWL"},
      {"LENOVO", "20L5CTO1WW", "ThinkPad T480", "LENOVO", "20L5CTO1WW", true, "Lenovo ThinkPad T480"},
      {"HP", "HP 250 G8 Notebook PC", "", "HP", "8723", true, "HP 250 G8"},
      {"Acer", "Aspire A315-56", "V1.10", "IL", "Doc_IL", true, "Acer Aspire A315-56"},
      {"ASUSTeK COMPUTER INC.", "VivoBook_ASUSLaptop X515JA_X515JA", "1.0", "ASUSTeK COMPUTER INC.", "X515JA", true,
       "ASUS VivoBook X515JA"},
      {"SAMSUNG ELECTRONICS CO., LTD.", "550XDA", "P01ADQ", "SAMSUNG ELECTRONICS CO., LTD.", "NP550XDA-KF1BR", true,
       "Samsung 550XDA"},
      {"Positivo Informatica SA", "POSITIVO MASTER D3200", "To be filled by O.E.M.", "Positivo Informatica SA",
       "POS-MIH61CF", false, "Positivo Master D3200"},
      // A revision the copy does not know is not taken for another one.
      {"Gigabyte Technology Co., Ltd.", "B450M DS3H-CF", "", "Gigabyte Technology Co., Ltd.", "B450M DS3H-CF", false,
       ""},
  };
  const BaseModelos& copia = copiaEmbutida();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.fabricante + " / " + c.modelo + " / " + c.placa);
    ler_teste::Maquina m;
    m.cim("Win32_ComputerSystem", json::array({{{"Manufacturer", c.fabricante},
                                                {"Model", c.modelo},
                                                {"Name", "PC"},
                                                {"PCSystemType", c.notebook ? 2 : 1},
                                                {"TotalPhysicalMemory", "8589934592"}}}));
    m.cim("Win32_ComputerSystemProduct", json::array({{{"Version", c.versao}, {"Name", c.modelo}}}));
    m.cim("Win32_BaseBoard", json::array({{{"Manufacturer", c.placaFabricante}, {"Product", c.placa}}}));
    Ficha f = ler_teste::ler(m, {lerComputador, lerPlaca});
    auto e = procurarEmbutida(f, copia);
    EXPECT_EQ(e ? e->Nome : "", c.achado) << chaveServico(modeloParaBase(f).fabricante, modeloParaBase(f).modelo);
  }
}

// The Positivo desktop of the samples, read and looked up as a run does.
TEST(CopiaEmbutida, UpgradesDoDesktopUsamAEntrada) {
  auto console = std::make_shared<ConsoleFalso>();
  usarConsole(console);
  iniciarConsole();
  definirAuto(true);
  auto amostra = discos_teste::amostra("desktop-hd-win7.json");
  ASSERT_TRUE(amostra.computador);
  Ficha f = coletar(amostra.plataforma);
  // No shop file and no service: the built-in copy answers.
  consultarBase(f, "", acessoBase("/nao/existe/programa", "/nao/existe/documentos", nullptr, ""));
  definirAuto(false);
  usarConsole(nullptr);
  ASSERT_TRUE(f.Modelo);
  EXPECT_EQ(f.Modelo->Nome, "Positivo Master D3200");
  EXPECT_TRUE(texto::contem(console->saida(), "MASTER D3200: sem M.2 · sem memória soldada · aceita até 16 GB")) << console->saida();

  // With the board's own figure and the chipset out of the way, only the
  // entry can say how far the memory goes.
  f.Memoria.MaxGB = 0;
  f.Chipset.reset();
  auto motivoMemoria = [](const Avaliacao& a) {
    for (const auto& u : a.Upgrades)
      if (texto::comeca(u.Titulo, "Aumentar a memória")) return u.Motivo;
    return std::string("nenhuma sugestão de memória");
  };
  const Avaliacao com = avaliar(f);
  EXPECT_TRUE(texto::contem(motivoMemoria(com), " Aceita até 16 GB.")) << motivoMemoria(com);
  // The entry says there is no M.2: every SSD offered is a 2.5" SATA one.
  for (const auto& u : com.Upgrades) {
    if (!texto::contem(u.Peca, "SSD")) continue;
    EXPECT_TRUE(texto::contem(u.Peca, "SSD SATA 2,5\"")) << u.Peca;
  }
  f.Modelo.reset();
  EXPECT_FALSE(texto::contem(motivoMemoria(avaliar(f)), "Aceita até"));
}

}  // namespace
