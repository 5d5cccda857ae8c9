#include "report/caso.h"

#include <string>

#include "base/texto.h"
#include "record/ficha.h"
#include "report/avaliacao.h"
#include "dialogo/dialogo.h"

namespace {

// The heading goes out once, before the first question that applies.
struct Cabecalho {
  bool escrito = false;
  void antes() {
    if (escrito) return;
    escrito = true;
    linha("");
    linhaCor(corCiano, "PERGUNTAS");
  }
};

}  // namespace

void perguntasDoCaso(const Ficha& f, Avaliacao& a) {
  Cabecalho cab;
  bool notebook = f.Computador.Notebook;

  if (f.Eventos.Desligamentos >= 2) {
    cab.antes();
    if (simNao(formatar("O Windows registrou %d desligamentos inesperados. O cliente reclama que desliga ou "
                        "reinicia sozinho?",
                        f.Eventos.Desligamentos),
               false))
      a.Relatos.push_back(
          "O cliente confirma que o computador desliga ou reinicia sozinho. Causas mais comuns: fonte, "
          "superaquecimento ou queda de energia.");
  }

  if (notebook && !f.Bateria) {
    cab.antes();
    if (simNao("É notebook e não achei bateria. Ele funciona só na tomada?", false)) {
      a.Relatos.push_back("Notebook funcionando só na tomada (bateria ausente ou sem reconhecer).");
      // Last in the list even after urgent ones: the sorted order is not redone.
      Upgrade u;
      u.ID = "u" + std::to_string(a.Upgrades.size() + 1);
      u.Titulo = "Trocar a bateria";
      u.Motivo = "A bateria não é reconhecida pelo Windows.";
      u.Ganho = "Volta a funcionar longe da tomada";
      u.Peca = "Bateria compatível";
      u.Prioridade = 2;
      a.Upgrades.push_back(std::move(u));
    }
  }

  if (notebook) {
    cab.antes();
    std::string pergunta = f.Pecas ? "O touchpad ou outra peça tem algum defeito?"
                                   : "A tela, o teclado ou o touchpad têm algum defeito?";
    if (simNao(pergunta, false)) {
      std::string qual = texto::aparar(perguntar("Qual?"));
      if (!qual.empty()) a.Relatos.push_back("Defeito físico informado: " + qual);
    }
  }

  if (f.Eventos.TelasAzuis == 1) {
    cab.antes();
    if (simNao("Teve 1 tela azul recente. O cliente comentou de tela azul?", false))
      a.Relatos.push_back("O cliente confirma a tela azul.");
  }
}
