// A point in time with the local time zone offset it was seen in. The zero
// value means "not known", as the data file writes 0001-01-01T00:00:00Z.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct CamposData {
  int ano = 1, mes = 1, dia = 1, hora = 0, minuto = 0, segundo = 0;
  int64_t nanos = 0;
};

class Tempo {
 public:
  using Instante = std::chrono::sys_time<std::chrono::nanoseconds>;

  Tempo() = default;  // zero time
  Tempo(Instante utc, int deslocamentoMin) : utc_(utc), desloc_(deslocamentoMin), zero_(false) {}

  static Tempo agora();                       // now, in the computer's local zone
  static Tempo deUnix(int64_t segundos);      // in local zone
  // Wall-clock fields read in the computer's local zone; nothing when invalid.
  static std::optional<Tempo> local(const CamposData& c);
  // RFC 3339 with any offset; the zero time text gives the zero time.
  static std::optional<Tempo> deRFC3339(std::string_view s);

  bool ehZero() const { return zero_; }
  Instante utc() const { return utc_; }
  int deslocamento() const { return desloc_; }  // minutes east of UTC
  int64_t unixSegundos() const;
  int64_t unixNanos() const;
  CamposData campos() const;                   // wall-clock fields in its own offset
  Tempo emLocal() const;                       // same instant, the computer's local offset

  // RFC 3339, fractional seconds trimmed of trailing zeros; zero time as Go writes it.
  std::string rfc3339() const;
  std::string ddmmaaaa() const;          // 07/03/2026
  std::string ddmmaaaaHHMM() const;      // 07/03/2026 09:05
  std::string aaaammddHHhMM() const;     // 2026-03-07 09h05

  Tempo mais(std::chrono::nanoseconds d) const { return zero_ ? *this : Tempo(utc_ + d, desloc_); }
  friend bool operator==(const Tempo& a, const Tempo& b) {
    return a.zero_ == b.zero_ && (a.zero_ || a.utc_ == b.utc_);
  }
  friend bool operator<(const Tempo& a, const Tempo& b) {
    if (a.zero_ != b.zero_) return a.zero_;
    return !a.zero_ && a.utc_ < b.utc_;
  }

 private:
  Instante utc_{};
  int desloc_ = 0;
  bool zero_ = true;
};

// Offset of the computer's local zone at a UTC instant, in minutes.
int deslocamentoLocal(std::chrono::sys_seconds utc);
