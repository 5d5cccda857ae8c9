#include "base/tempo.h"

#include <cstdio>
#include <ctime>
#include <mutex>

#include "base/formato.h"

namespace {

using namespace std::chrono;

// The C library's local-time calls share static state.
std::mutex muFuso;

int64_t segundosCivis(const std::tm& t) {
  auto d = sys_days(year{t.tm_year + 1900} / month{static_cast<unsigned>(t.tm_mon + 1)} /
                    day{static_cast<unsigned>(t.tm_mday)});
  return d.time_since_epoch().count() * 86400LL + t.tm_hour * 3600LL + t.tm_min * 60LL + t.tm_sec;
}

CamposData camposDe(sys_time<nanoseconds> t) {
  auto dias = floor<days>(t);
  year_month_day ymd{dias};
  auto resto = t - dias;
  CamposData c;
  c.ano = static_cast<int>(ymd.year());
  c.mes = static_cast<int>(static_cast<unsigned>(ymd.month()));
  c.dia = static_cast<int>(static_cast<unsigned>(ymd.day()));
  auto s = duration_cast<seconds>(resto);
  c.hora = static_cast<int>(s.count() / 3600);
  c.minuto = static_cast<int>(s.count() / 60 % 60);
  c.segundo = static_cast<int>(s.count() % 60);
  c.nanos = (resto - s).count();
  return c;
}

// Times are held as 64-bit nanoseconds since 1970, which reach from 1677 to
// 2262: a year outside that (a WMI "never" of 1601, a damaged file) is no date.
bool dataValida(const CamposData& c) {
  if (c.mes < 1 || c.mes > 12 || c.dia < 1 || c.hora < 0 || c.hora > 23 || c.minuto < 0 ||
      c.minuto > 59 || c.segundo < 0 || c.segundo > 59 || c.ano < 1678 || c.ano > 2261)
    return false;
  year_month_day ymd{year{c.ano} / month{static_cast<unsigned>(c.mes)} / day{static_cast<unsigned>(c.dia)}};
  return ymd.ok();
}

}  // namespace

int deslocamentoLocal(std::chrono::sys_seconds utc) {
  std::time_t t = static_cast<std::time_t>(utc.time_since_epoch().count());
  std::lock_guard trava(muFuso);
  std::tm* l = std::localtime(&t);
  if (!l) return 0;
  return static_cast<int>((segundosCivis(*l) - static_cast<int64_t>(t)) / 60);
}

Tempo Tempo::agora() {
  auto n = time_point_cast<nanoseconds>(system_clock::now());
  return Tempo(Instante(n.time_since_epoch()), deslocamentoLocal(floor<seconds>(Instante(n.time_since_epoch()))));
}

Tempo Tempo::deUnix(int64_t segundos) {
  sys_seconds s{seconds{segundos}};
  return Tempo(Instante(s), deslocamentoLocal(s));
}

std::optional<Tempo> Tempo::local(const CamposData& c) {
  if (!dataValida(c)) return std::nullopt;
  std::tm tm{};
  tm.tm_year = c.ano - 1900;
  tm.tm_mon = c.mes - 1;
  tm.tm_mday = c.dia;
  tm.tm_hour = c.hora;
  tm.tm_min = c.minuto;
  tm.tm_sec = c.segundo;
  tm.tm_isdst = -1;
  std::time_t t;
  {
    std::lock_guard trava(muFuso);
    t = std::mktime(&tm);
  }
  if (t == static_cast<std::time_t>(-1)) {
    // Outside what the C library handles (e.g. before 1970 on Windows):
    // use the offset of today rather than give up on a valid date.
    CamposData z = c;
    auto civil = sys_days(year{z.ano} / month{static_cast<unsigned>(z.mes)} / day{static_cast<unsigned>(z.dia)}) +
                 hours{z.hora} + minutes{z.minuto} + seconds{z.segundo};
    int d = deslocamentoLocal(floor<seconds>(system_clock::now()));
    return Tempo(Instante(civil - minutes{d}) + nanoseconds{c.nanos}, d);
  }
  sys_seconds s{seconds{static_cast<int64_t>(t)}};
  return Tempo(Instante(s) + nanoseconds{c.nanos}, deslocamentoLocal(s));
}

std::optional<Tempo> Tempo::deRFC3339(std::string_view s) {
  if (s == "0001-01-01T00:00:00Z") return Tempo();
  auto dig = [&](std::size_t i, std::size_t n, int& v) {
    if (i + n > s.size()) return false;
    v = 0;
    for (std::size_t k = i; k < i + n; ++k) {
      if (s[k] < '0' || s[k] > '9') return false;
      v = v * 10 + (s[k] - '0');
    }
    return true;
  };
  CamposData c;
  if (s.size() < 20 || !dig(0, 4, c.ano) || s[4] != '-' || !dig(5, 2, c.mes) || s[7] != '-' ||
      !dig(8, 2, c.dia) || (s[10] != 'T' && s[10] != 't') || !dig(11, 2, c.hora) || s[13] != ':' ||
      !dig(14, 2, c.minuto) || s[16] != ':' || !dig(17, 2, c.segundo))
    return std::nullopt;
  std::size_t i = 19;
  if (i < s.size() && s[i] == '.') {
    ++i;
    int64_t frac = 0;
    int n = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      if (n < 9) {
        frac = frac * 10 + (s[i] - '0');
        ++n;
      }
      ++i;
    }
    if (n == 0) return std::nullopt;
    for (; n < 9; ++n) frac *= 10;
    c.nanos = frac;
  }
  int desloc = 0;
  if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
    ++i;
  } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    int h, m;
    if (!dig(i + 1, 2, h) || i + 3 >= s.size() || s[i + 3] != ':' || !dig(i + 4, 2, m)) return std::nullopt;
    desloc = (h * 60 + m) * (s[i] == '-' ? -1 : 1);
    i += 6;
  } else {
    return std::nullopt;
  }
  if (i != s.size() || !dataValida(c)) return std::nullopt;
  auto civil = sys_days(year{c.ano} / month{static_cast<unsigned>(c.mes)} / day{static_cast<unsigned>(c.dia)}) +
               hours{c.hora} + minutes{c.minuto} + seconds{c.segundo};
  return Tempo(Instante(civil - minutes{desloc}) + nanoseconds{c.nanos}, desloc);
}

int64_t Tempo::unixSegundos() const { return floor<seconds>(utc_).time_since_epoch().count(); }
int64_t Tempo::unixNanos() const { return utc_.time_since_epoch().count(); }

CamposData Tempo::campos() const {
  if (zero_) return CamposData{};
  return camposDe(utc_ + minutes{desloc_});
}

Tempo Tempo::emLocal() const {
  if (zero_) return *this;
  return Tempo(utc_, deslocamentoLocal(floor<seconds>(utc_)));
}

std::string Tempo::rfc3339() const {
  if (zero_) return "0001-01-01T00:00:00Z";
  auto c = campos();
  std::string r = formatar("%04d-%02d-%02dT%02d:%02d:%02d", c.ano, c.mes, c.dia, c.hora, c.minuto, c.segundo);
  if (c.nanos) {
    std::string f = formatar("%09d", static_cast<long long>(c.nanos));
    while (!f.empty() && f.back() == '0') f.pop_back();
    r += "." + f;
  }
  if (desloc_ == 0) {
    r += "Z";
  } else {
    int a = desloc_ < 0 ? -desloc_ : desloc_;
    r += formatar("%c%02d:%02d", desloc_ < 0 ? '-' : '+', a / 60, a % 60);
  }
  return r;
}

std::string Tempo::ddmmaaaa() const {
  auto c = campos();
  return formatar("%02d/%02d/%04d", c.dia, c.mes, c.ano);
}

std::string Tempo::ddmmaaaaHHMM() const {
  auto c = campos();
  return formatar("%02d/%02d/%04d %02d:%02d", c.dia, c.mes, c.ano, c.hora, c.minuto);
}

std::string Tempo::aaaammddHHhMM() const {
  auto c = campos();
  return formatar("%04d-%02d-%02d %02dh%02d", c.ano, c.mes, c.dia, c.hora, c.minuto);
}
