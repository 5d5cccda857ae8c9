#include "knowledge/chipset.h"

std::vector<InfoChipset> ch(std::string_view codigos, std::string_view marca, std::string_view soquete,
                            std::string_view memoria, int64_t maxGB, std::string_view m2, std::string_view cpuMax,
                            std::string_view obs, bool win11) {
  std::vector<InfoChipset> r;
  std::size_t i = 0;
  auto branco = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (i < codigos.size()) {
    while (i < codigos.size() && branco(codigos[i])) ++i;
    std::size_t j = i;
    while (j < codigos.size() && !branco(codigos[j])) ++j;
    if (j > i) {
      InfoChipset c;
      c.Nome = std::string(codigos.substr(i, j - i));
      c.Marca = marca;
      c.Soquete = soquete;
      c.Memoria = memoria;
      c.MaxGB = maxGB;
      c.M2 = m2;
      c.CPUMax = cpuMax;
      c.Obs = obs;
      c.Win11 = win11;
      r.push_back(std::move(c));
    }
    i = j;
  }
  return r;
}

const std::map<std::string, InfoChipset>& tabelaChipsets() {
  static const std::map<std::string, InfoChipset> tabela = [] {
    constexpr const char* bios3 = "3ª geração precisa da BIOS atualizada antes de trocar em placas H61 antigas";
    constexpr const char* bios = "precisa da BIOS atualizada antes de trocar";
    constexpr const char* bios7 = "7ª geração precisa da BIOS atualizada antes de trocar";
    constexpr const char* sem11 = "não aceita 11ª geração";
    constexpr const char* bios11 = "11ª geração precisa da BIOS atualizada antes de trocar";
    constexpr const char* bios13 = "13ª/14ª geração precisa da BIOS atualizada antes de trocar";
    constexpr const char* ryzen5000 = "Ryzen 5000 precisa da BIOS atualizada antes de trocar";
    const std::vector<std::vector<InfoChipset>> grupos{
        ch("H61", "intel", "LGA1155", "DDR3", 16, "nao", "Core i7-3770", bios3, false),
        ch("B75 H77 Z77 Q77 Z75", "intel", "LGA1155", "DDR3", 32, "nao", "Core i7-3770", "", false),
        ch("H81", "intel", "LGA1150", "DDR3", 16, "nao", "Core i7-4790", bios, false),
        ch("B85 H87 Q87 Z87", "intel", "LGA1150", "DDR3", 32, "nao", "Core i7-4790", bios, false),
        ch("H97 Z97", "intel", "LGA1150", "DDR3", 32, "asvezes", "Core i7-4790", "", false),
        ch("H110", "intel", "LGA1151", "DDR4", 32, "nao", "Core i7-7700", bios7, false),
        ch("B150 H170 Q170 Z170", "intel", "LGA1151", "DDR4", 64, "asvezes", "Core i7-7700", bios7, false),
        ch("B250 H270 Q270 Z270", "intel", "LGA1151", "DDR4", 64, "quase", "Core i7-7700", "", false),
        ch("H310", "intel", "LGA1151 v2", "DDR4", 32, "asvezes", "Core i7-9700",
           "9ª geração precisa da BIOS atualizada antes de trocar", true),
        ch("B360 B365 H370 Q370 Z370 Z390", "intel", "LGA1151 v2", "DDR4", 64, "quase", "Core i7-9700",
           "9ª geração precisa da BIOS atualizada antes de trocar nas placas mais antigas", true),
        ch("H410", "intel", "LGA1200", "DDR4", 64, "asvezes", "Core i7-10700", sem11, true),
        ch("B460", "intel", "LGA1200", "DDR4", 128, "quase", "Core i7-10700", sem11, true),
        ch("H470 Q470 Z490", "intel", "LGA1200", "DDR4", 128, "quase", "Core i7-11700", bios11, true),
        ch("H510", "intel", "LGA1200", "DDR4", 64, "quase", "Core i7-11700", "", true),
        ch("B560 H570 Q570 Z590", "intel", "LGA1200", "DDR4", 128, "sempre", "Core i7-11700", "", true),
        ch("H610", "intel", "LGA1700", "DDR4 ou DDR5", 64, "sempre", "Core i5-14400", bios13, true),
        ch("B660 H670 Q670 Z690", "intel", "LGA1700", "DDR4 ou DDR5", 128, "sempre", "Core i7-14700", bios13, true),
        ch("B760 H770 Q770 Z790", "intel", "LGA1700", "DDR4 ou DDR5", 128, "sempre", "Core i7-14700", "", true),
        ch("H810 B860 Q870 Z890", "intel", "LGA1851", "DDR5", 192, "sempre", "Core Ultra 7 265K", "", true),
        ch("A320", "amd", "AM4", "DDR4", 32, "asvezes", "Ryzen 5 5600",
           "Ryzen 5000 precisa da BIOS atualizada antes de trocar (algumas A320 antigas não recebem)", true),
        ch("B350 X370", "amd", "AM4", "DDR4", 64, "quase", "Ryzen 5 5600", ryzen5000, true),
        ch("B450 X470", "amd", "AM4", "DDR4", 128, "quase", "Ryzen 7 5700X", ryzen5000, true),
        ch("A520", "amd", "AM4", "DDR4", 64, "sempre", "Ryzen 7 5700X", "", true),
        ch("B550 X570", "amd", "AM4", "DDR4", 128, "sempre", "Ryzen 7 5700X3D", "", true),
        ch("A620", "amd", "AM5", "DDR5", 96, "sempre", "Ryzen 7 7700", "", true),
        ch("B650 B650E X670 X670E B840 B850 X870 X870E", "amd", "AM5", "DDR5", 192, "sempre", "Ryzen 7 9800X3D",
           "", true),
    };
    std::map<std::string, InfoChipset> t;
    for (const auto& g : grupos)
      for (const auto& c : g) t[c.Nome] = c;
    return t;
  }();
  return tabela;
}

std::string fraseM2(std::string_view m2) {
  if (m2 == "nao") return "não tem encaixe M.2";
  if (m2 == "quase") return "quase sempre tem encaixe M.2";
  if (m2 == "sempre") return "tem encaixe M.2 NVMe";
  if (m2 == "asvezes") return "algumas placas têm encaixe M.2";
  return "";
}

std::string descChipset(const InfoChipset& c) {
  std::vector<std::string> partes{c.Nome, "soquete " + c.Soquete,
                                  c.Memoria + " até " + std::to_string(c.MaxGB) + " GB"};
  if (std::string m2 = fraseM2(c.M2); !m2.empty()) partes.push_back(std::move(m2));
  partes.push_back("aceita até o " + c.CPUMax);
  std::string r;
  for (const auto& p : partes) {
    if (!r.empty()) r += " · ";
    r += p;
  }
  return r;
}
