// The text console of the process: probing the standard handles, wide write
// and read, text attributes, title, creating a console, the control handler.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class Console {
 public:
  virtual ~Console() = default;

  /// Reads the standard handles again; true when each one is a real console
  /// (its console mode can be read).
  virtual void sondar(bool& saidaConsole, bool& entradaConsole) = 0;
  /// When the process has no console window, creates one and points the
  /// standard handles at it. Returns whether a new console was made.
  virtual bool criar() = 0;

  /// One wide write to the console output; false when it failed.
  virtual bool escreverWide(std::u16string_view pedaco) = 0;
  /// Bytes to standard output, unchanged; false when it failed.
  virtual bool escreverBytes(std::string_view bytes) = 0;
  /// One wide read from the console input of at most `maximo` UTF-16 units.
  virtual std::optional<std::u16string> lerWide(std::size_t maximo) = 0;
  /// Raw read of standard input: bytes read, 0 at end of input, -1 on error.
  virtual long lerBytes(char* destino, std::size_t maximo) = 0;

  /// Console text attribute (7 normal, 8 grey, 10 green, 11 cyan, 12 red, 14 yellow).
  virtual void atributo(int cor) = 0;
  /// Whether typed characters are shown on the console input; hidden while a
  /// secret is typed. Does nothing where input is not a terminal.
  virtual void eco(bool mostrar) {}
  /// Console window title; false when it could not be set.
  virtual bool titulo(std::u16string_view t) = 0;

  /// Control events (Ctrl+C 0, Ctrl+Break 1, close 2, logoff 5, shutdown 6).
  /// The handler returns true when it handled the event.
  using Controle = std::function<bool(int evento)>;
  virtual bool instalarControle(Controle c) = 0;
};
