// File work on Windows paths that needs what only the system knows: the
// attributes (reparse points, read-only), folder listings that never follow
// a link, deleting one file or one empty folder.
//
// On the host build the simulated computer's drive folders answer: a
// symbolic link, or a folder on another file system (a mount point), is a
// reparse point there.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr uint32_t atributoSomenteLeitura = 0x1;
inline constexpr uint32_t atributoPasta = 0x10;
inline constexpr uint32_t atributoReparse = 0x400;

/// One entry of a folder, as the listing gives it (links not followed).
struct EntradaPasta {
  std::string nome;
  uint32_t atributos = 0;    // FILE_ATTRIBUTE_* bits
  uint64_t tamanho = 0;
  std::chrono::system_clock::time_point modificado;
  bool pasta() const { return (atributos & atributoPasta) != 0; }
  bool reparse() const { return (atributos & atributoReparse) != 0; }
};

/// The attributes of a path: `invalido` when the path cannot be handed to
/// the system at all; `bits` empty when they could not be read.
struct AtributosCaminho {
  bool invalido = false;
  std::optional<uint32_t> bits;
};

class ArquivosSistema {
 public:
  virtual ~ArquivosSistema() = default;

  virtual AtributosCaminho atributos(const std::string& caminho) = 0;
  /// The entries of a folder, without "." and ".."; nothing when it cannot be listed.
  virtual std::optional<std::vector<EntradaPasta>> listar(const std::string& pasta) = 0;
  /// Deletes one file (never a folder); false when the system refuses.
  virtual bool apagarArquivo(const std::string& arquivo) = 0;
  /// Sets the attributes to normal (clears read-only, hidden, system).
  virtual bool atributosNormais(const std::string& caminho) = 0;
  /// Removes a folder only when it is empty; false otherwise.
  virtual bool removerPastaVazia(const std::string& pasta) = 0;
  /// Something (file, folder or link) exists at the path.
  virtual bool existe(const std::string& caminho) = 0;
};
