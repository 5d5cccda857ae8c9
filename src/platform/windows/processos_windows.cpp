#include "platform/windows/comum_windows.h"
#include "platform/windows/limpeza_windows.h"

#include <tlhelp32.h>

namespace {

class ProcessosWindows final : public Processos {
 public:
  std::optional<std::vector<std::string>> nomes() override {
    win::Alca foto(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!foto.valida()) return std::nullopt;
    PROCESSENTRY32W pe;
    pe.dwSize = sizeof pe;
    if (!Process32FirstW(foto.get(), &pe)) return std::nullopt;
    std::vector<std::string> r;
    do {
      r.push_back(win::estreito(pe.szExeFile));
    } while (Process32NextW(foto.get(), &pe));
    return r;
  }
};

}  // namespace

namespace win {

std::shared_ptr<Processos> novosProcessos() { return std::make_shared<ProcessosWindows>(); }

}  // namespace win
