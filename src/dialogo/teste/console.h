// Test doubles for the dialogue primitives: a console with scripted input
// that records what was written (with the attribute in force), and a window
// that records questions and answers from scripted queues.
#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/texto.h"
#include "platform/console.h"
#include "dialogo/janela.h"

class ConsoleFalso : public Console {
 public:
  // What sondar reports and criar answers.
  bool saidaEhConsole = false, entradaEhConsole = false;
  bool criaConsole = false;

  // Scripted input: wide reads (nullopt = the read fails; an empty queue
  // fails too) and byte chunks (an empty queue is end of input, or an error
  // when erroNoFim is set).
  std::deque<std::optional<std::u16string>> leiturasWide;
  std::deque<std::string> pedacosBytes;
  bool erroNoFim = false;

  // A question that keeps asking at end of input would read forever: past
  // this many reads the fake throws, which fails the test instead of hanging it.
  int leiturasMaximas = 1000;

  // Number of wide writes that succeed before every later one fails; -1 never fails.
  int widesAteFalhar = -1;

  // Records.
  std::vector<std::u16string> pedacosWide;       // successful wide writes
  int tentativasWide = 0;
  std::vector<std::pair<int, std::string>> escritas;  // (attribute in force, UTF-8 text)
  std::vector<int> atributos;
  int atributoAtual = 7;
  std::u16string tituloAtual;
  std::vector<bool> ecos;  // echo switched on (true) or off (false), in order
  int sondagens = 0, criacoes = 0, leiturasBytes = 0, leiturasWideFeitas = 0;
  Controle controle;

  // Everything written, as UTF-8.
  std::string saida() const {
    std::string s;
    for (const auto& [cor, t] : escritas) s += t;
    return s;
  }
  // What was written while the attribute was `cor`.
  std::string saidaNaCor(int cor) const {
    std::string s;
    for (const auto& [c, t] : escritas)
      if (c == cor) s += t;
    return s;
  }
  void entradaTexto(std::string s) { pedacosBytes.push_back(std::move(s)); }

  void sondar(bool& saidaConsole, bool& entradaConsole) override {
    ++sondagens;
    saidaConsole = saidaEhConsole;
    entradaConsole = entradaEhConsole;
  }
  bool criar() override {
    ++criacoes;
    return criaConsole;
  }
  bool escreverWide(std::u16string_view pedaco) override {
    ++tentativasWide;
    if (widesAteFalhar >= 0 && static_cast<int>(pedacosWide.size()) >= widesAteFalhar) return false;
    pedacosWide.emplace_back(pedaco);
    escritas.emplace_back(atributoAtual, texto::deUTF16(pedaco));
    return true;
  }
  bool escreverBytes(std::string_view bytes) override {
    escritas.emplace_back(atributoAtual, std::string(bytes));
    return true;
  }
  std::optional<std::u16string> lerWide(std::size_t maximo) override {
    if (++leiturasWideFeitas > leiturasMaximas) throw std::runtime_error("leitura sem fim do console");
    if (leiturasWide.empty()) return std::nullopt;
    auto r = std::move(leiturasWide.front());
    leiturasWide.pop_front();
    if (r && r->size() > maximo) r->resize(maximo);
    return r;
  }
  long lerBytes(char* destino, std::size_t maximo) override {
    if (++leiturasBytes > leiturasMaximas) throw std::runtime_error("leitura sem fim da entrada");
    if (pedacosBytes.empty()) return erroNoFim ? -1 : 0;
    auto& p = pedacosBytes.front();
    std::size_t n = std::min(maximo, p.size());
    std::memcpy(destino, p.data(), n);
    p.erase(0, n);
    if (p.empty()) pedacosBytes.pop_front();
    return static_cast<long>(n);
  }
  void atributo(int cor) override {
    atributos.push_back(cor);
    atributoAtual = cor;
  }
  void eco(bool mostrar) override { ecos.push_back(mostrar); }
  bool titulo(std::u16string_view t) override {
    tituloAtual = t;
    return true;
  }
  bool instalarControle(Controle c) override {
    controle = std::move(c);
    return true;
  }
};

class JanelaFalsa : public Janela {
 public:
  // Scripted answers; an empty queue answers as a value that does not fit
  // (empty text, empty map, empty list).
  std::deque<std::string> respostas;                      // perguntar
  std::deque<std::map<std::string, std::string>> formularios;
  std::deque<std::vector<int>> marcacoes;
  std::deque<std::string> brutas;                         // perguntarBruto

  // Records.
  std::vector<std::pair<std::string, int>> escritas;      // (text, colour)
  std::vector<PerguntaUI> perguntas;
  std::vector<std::string> etapas, esperas, enderecosVideo, destinos;
  std::string loja;
  std::optional<FimUI> fim;
  std::function<bool(const std::string&)> anotar;

  std::string saida() const {
    std::string s;
    for (const auto& [t, cor] : escritas) s += t;
    return s;
  }

  void escrever(std::string_view texto, int cor) override { escritas.emplace_back(std::string(texto), cor); }
  void etapa(const std::string& nome) override { etapas.push_back(nome); }
  void setLoja(const std::string& nome) override { loja = nome; }
  std::string perguntarBruto(PerguntaUI p) override {
    perguntas.push_back(std::move(p));
    return tirar(brutas, std::string("null"));
  }
  std::string perguntar(PerguntaUI p) override {
    perguntas.push_back(std::move(p));
    return texto::aparar(tirar(respostas, std::string()));
  }
  std::map<std::string, std::string> formulario(PerguntaUI p) override {
    perguntas.push_back(std::move(p));
    auto m = tirar(formularios, std::map<std::string, std::string>{});
    for (auto& [k, v] : m) v = texto::aparar(v);
    return m;
  }
  std::vector<int> marcar(PerguntaUI p) override {
    perguntas.push_back(std::move(p));
    return tirar(marcacoes, std::vector<int>{});
  }
  void mostrarFim(const FimUI& f) override { fim = f; }
  void esperarFechar(const std::string& mensagem) override {
    esperas.push_back(mensagem);
    if (!fim) {
      fim = FimUI{};
      fim->erro = mensagem;
    }
  }
  void mostrarVideo(const std::string& endereco) override { enderecosVideo.push_back(endereco); }
  void irPara(const std::string& endereco) override { destinos.push_back(endereco); }
  std::string endereco() override { return "http://127.0.0.1:1/teste/"; }
  void instalarAnotar(std::function<bool(const std::string&)> f) override { anotar = std::move(f); }

 private:
  template <typename T>
  static T tirar(std::deque<T>& q, T vazio) {
    if (q.empty()) return vazio;
    T v = std::move(q.front());
    q.pop_front();
    return v;
  }
};
