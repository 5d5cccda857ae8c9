// The output of "powercfg /getactivescheme", read for the active power plan.
#include <cctype>

#include "base/texto.h"
#include "cleanup/otimizacao.h"
#include "fuzz/comum.h"

namespace {

// powercfg answering with the input, successfully or with an exit status.
class PowercfgFixo : public Programas {
 public:
  std::string saida;
  bool falhar = false;
  SaidaPrograma rodar(std::chrono::milliseconds, const std::string& programa,
                      const std::vector<std::string>& argumentos) override {
    if (programa != "powercfg" || argumentos != std::vector<std::string>{"/getactivescheme"}) __builtin_trap();
    SaidaPrograma s;
    s.saida = saida;
    s.codigo = falhar ? 1 : 0;
    if (falhar) s.erro = Erro{"powercfg terminou com o código 1"};
    return s;
  }
  Falha iniciar(const std::string&, const std::vector<std::string>&) override { return {}; }
};

bool guidMinusculo(const std::string& s) {
  if (s.size() != 36) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (s[i] != '-') return false;
    } else if (!std::isxdigit(static_cast<unsigned char>(s[i])) || std::isupper(static_cast<unsigned char>(s[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  auto prog = std::make_shared<PowercfgFixo>();
  prog->saida = std::string(fuzz::texto(dados, n));
  Plataforma p;
  p.programas = prog;

  auto [id, nome] = planoAtivo(p);
  if (id.empty()) {
    if (!nome.empty()) __builtin_trap();
  } else {
    if (!guidMinusculo(id)) __builtin_trap();
    if (nome.find(')') != std::string::npos || nome != texto::aparar(nome)) __builtin_trap();
    // The plan found is one the text holds, in any case.
    if (texto::minusculas(prog->saida).find(id) == std::string::npos) __builtin_trap();
  }

  prog->falhar = true;
  auto [id2, nome2] = planoAtivo(p);
  if (!id2.empty() || !nome2.empty()) __builtin_trap();
  return 0;
}
