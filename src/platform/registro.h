// The Windows registry: read, write and delete values and keys, in the
// 64-bit or the 32-bit view. Key names carry their root spelt out or short
// (HKEY_LOCAL_MACHINE\SOFTWARE\..., HKLM\..., HKCU, HKU, HKCR, HKCC).
//
// On the host build the simulated computer answers from its file and keeps
// the writes in memory (tests read them back).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/erro.h"

/// One registry value.
struct ValorRegistro {
  std::string tipo;                  // "texto", "expandido", "multitexto", "dword", "qword", "binario"
  std::string texto;                 // texto, expandido (not expanded)
  std::vector<std::string> textos;   // multitexto
  uint64_t numero = 0;               // dword, qword
  std::vector<uint8_t> bytes;        // binario
};

enum class VisaoRegistro { v64, v32 };

class Registro {
 public:
  virtual ~Registro() = default;

  /// Whether the key exists and opens for reading.
  virtual bool existe(std::string_view chave, VisaoRegistro v = VisaoRegistro::v64) = 0;
  /// One value; nothing when the key or the value is missing or unreadable.
  virtual std::optional<ValorRegistro> ler(std::string_view chave, std::string_view nome,
                                           VisaoRegistro v = VisaoRegistro::v64) = 0;
  /// Every value of a key, in the order the system lists them; empty when the key is missing.
  virtual std::vector<std::pair<std::string, ValorRegistro>> valores(std::string_view chave,
                                                                     VisaoRegistro v = VisaoRegistro::v64) = 0;
  /// Names of the direct subkeys; empty when the key is missing.
  virtual std::vector<std::string> subchaves(std::string_view chave, VisaoRegistro v = VisaoRegistro::v64) = 0;
  /// Whether the key opens with query-value and set-value access, what
  /// changing or deleting one of its values needs; the error when not. A
  /// registry without access rights only asks whether the key exists.
  virtual Falha abrirParaAlterar(std::string_view chave, VisaoRegistro v = VisaoRegistro::v64) {
    if (existe(chave, v)) return {};
    return falha("O sistema não pode encontrar o arquivo especificado.", 2);
  }

  /// Sets a value, creating the key (and its parents) when missing.
  virtual Falha gravar(std::string_view chave, std::string_view nome, const ValorRegistro& valor,
                       VisaoRegistro v = VisaoRegistro::v64) = 0;
  virtual Falha apagarValor(std::string_view chave, std::string_view nome, VisaoRegistro v = VisaoRegistro::v64) = 0;
  /// Deletes a key that has no subkeys.
  virtual Falha apagarChave(std::string_view chave, VisaoRegistro v = VisaoRegistro::v64) = 0;
};
