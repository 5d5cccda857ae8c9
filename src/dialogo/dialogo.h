// The dialogue primitives: every output and question of the program goes
// through them. Each works three ways: auto mode answers with the default,
// an open program window gets the call, otherwise the text console.
// Called from the main run task only.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/formato.h"
#include "platform/console.h"
#include "dialogo/janela.h"

// Colours (console text attributes).
inline constexpr int corNormal = 7, corCinza = 8, corVerde = 10, corCiano = 11, corVermelho = 12,
                     corAmarelo = 14;

/// Process-wide set-up: the console facility, the auto mode flag, the window.
void usarConsole(std::shared_ptr<Console> c);
void definirAuto(bool ligado);
bool modoAuto();
void definirJanela(std::shared_ptr<Janela> j);  // nullptr forgets it
std::shared_ptr<Janela> janelaAberta();          // nullptr when none

void iniciarConsole();
// Whether standard output is an interactive console (as last probed); a
// line rewritten in place only makes sense there.
bool saidaEhConsole();
void abrirConsole();
void tituloJanela(const std::string& titulo);

/// Lines (colour, text) straight on the text console, even while the window
/// is open, making a console when there is none: for what the technician
/// must read when the window cannot show it. Safe from another task while
/// the run waits on the window (it touches only the console).
void avisoNoConsole(const std::vector<std::pair<int, std::string>>& linhas);

void escrever(std::string_view texto);
void linhaTexto(std::string_view texto);                 // text + CR LF
void linhaCorTexto(int cor, std::string_view texto);

template <typename... A>
void linha(std::string_view f, const A&... a) { linhaTexto(formatar(f, a...)); }
template <typename... A>
void linhaCor(int cor, std::string_view f, const A&... a) { linhaCorTexto(cor, formatar(f, a...)); }

std::string lerLinha();
// True when the latest lerLinha met end of input or a read error (its empty
// line was not typed); a question that re-asks stops there.
bool fimDaEntrada();
// The window wording of a console prompt: the text and the default it names.
std::pair<std::string, std::string> textoJanela(std::string_view prompt);
std::string perguntar(const std::string& prompt);
bool simNao(const std::string& pergunta, bool padrao);
std::string escolher(const std::string& titulo, const std::string& texto,
                     const std::vector<Opcao>& opcoes, const std::string& padrao);
std::map<std::string, std::string> formulario(const std::string& titulo, const std::string& texto,
                                              const std::vector<Campo>& campos,
                                              const std::string& botao);
// A field of a form; `dica` is the hint shown while it is empty.
Campo campo(std::string nome, std::string rotulo, std::string valor, std::string dica, std::string tipo = "",
            bool largo = false, bool obrig = false);
std::vector<int> marcar(const std::string& titulo, const std::string& texto,
                        const std::vector<Opcao>& opcoes, const std::string& botao);
void esperarEnter(const std::string& mensagem);

// Reads a list of numbers typed for `marcar`: items separated by commas,
// blanks or semicolons; a number or a range "a-b"; kept in first-seen order,
// only 1..quantos, no repeats. Returns the numbers as typed (from 1).
std::vector<int> escolherNumeros(std::string_view resposta, int quantos);

// "(%.0f s)" for one second or more, empty below.
std::string tempoCurto(std::chrono::duration<double> d);
// Brazilian number format: "." between thousands, "," before decimals shown
// only when one of them is not 0.
std::string num(double x, int decimais);
