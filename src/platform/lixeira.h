// The shell's recycle bin, of all drives at once.
#pragma once

#include <cstdint>
#include <optional>

struct TamanhoLixeira {
  int64_t bytes = 0;
  int64_t itens = 0;
};

class Lixeira {
 public:
  virtual ~Lixeira() = default;

  /// Size and item count as the shell reports them; nothing when the query fails.
  virtual std::optional<TamanhoLixeira> tamanho() = 0;
  /// Empties it without confirmation, progress window or sound; the shell's
  /// answer (an HRESULT: 0 is success).
  virtual uint32_t esvaziar() = 0;
};
