// Thread affinity and the ISA-bus mutex that hardware monitors on Windows
// agree on, so two programs never interleave multi-step chip accesses.
#include "platform/windows/acesso_hardware_windows.h"

#include <windows.h>

#include <mutex>

namespace {

class AcessoWindows : public AcessoHardware {
 public:
  ~AcessoWindows() override {
    if (mutex_) CloseHandle(mutex_);
  }

  int processadoresLogicos() override {
    DWORD n = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    if (n == 0) {
      SYSTEM_INFO si{};
      GetSystemInfo(&si);
      n = si.dwNumberOfProcessors;
    }
    return n > 0 ? static_cast<int>(n) : 1;
  }

  std::optional<uint64_t> fixarNoProcessador(int p) override {
    // Past 64 the mask is empty and the system refuses it, as it should.
    DWORD_PTR mascara = p >= 0 && p < 64 ? DWORD_PTR{1} << p : 0;
    DWORD_PTR antes = SetThreadAffinityMask(GetCurrentThread(), mascara);
    if (antes == 0) return std::nullopt;
    return static_cast<uint64_t>(antes);
  }

  void restaurarAfinidade(uint64_t mascara) override {
    SetThreadAffinityMask(GetCurrentThread(), static_cast<DWORD_PTR>(mascara));
  }

  bool pegarTravaISA(std::chrono::milliseconds limite) override {
    HANDLE h = abrir();
    // Without the mutex there is nothing to coordinate with: go on.
    if (!h) return true;
    auto ms = limite.count() < 0 ? 0 : limite.count();
    DWORD r = WaitForSingleObject(h, static_cast<DWORD>(ms));
    return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
  }

  void soltarTravaISA() override {
    std::lock_guard t(mu_);
    if (mutex_) ReleaseMutex(mutex_);
  }

 private:
  HANDLE abrir() {
    std::lock_guard t(mu_);
    if (mutex_) return mutex_;
    const wchar_t* nome = L"Global\\Access_ISABUS.HTP.Method";
    mutex_ = CreateMutexW(nullptr, FALSE, nome);
    // Created by a service with stricter security: opening may still work.
    if (!mutex_) mutex_ = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, nome);
    return mutex_;
  }

  std::mutex mu_;
  HANDLE mutex_ = nullptr;
};

}  // namespace

namespace win {

std::shared_ptr<AcessoHardware> novoAcessoHardware() {
  // One per process: the mutex handle is opened once and kept.
  static const std::shared_ptr<AcessoHardware> a = std::make_shared<AcessoWindows>();
  return a;
}

}  // namespace win
