#include "platform/windows/comum_windows.h"
#include "platform/windows/limpeza_windows.h"

#include <shellapi.h>

namespace {

class LixeiraWindows final : public Lixeira {
 public:
  std::optional<TamanhoLixeira> tamanho() override {
    SHQUERYRBINFO info{};
    info.cbSize = sizeof info;
    // A null root asks for the bins of every drive.
    if (FAILED(SHQueryRecycleBinW(nullptr, &info))) return std::nullopt;
    return TamanhoLixeira{static_cast<int64_t>(info.i64Size), static_cast<int64_t>(info.i64NumItems)};
  }

  uint32_t esvaziar() override {
    return static_cast<uint32_t>(
        SHEmptyRecycleBinW(nullptr, nullptr, SHERB_NOCONFIRMATION | SHERB_NOPROGRESSUI | SHERB_NOSOUND));
  }
};

}  // namespace

namespace win {

std::shared_ptr<Lixeira> novaLixeira() { return std::make_shared<LixeiraWindows>(); }

}  // namespace win
