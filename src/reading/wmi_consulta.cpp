#include "reading/wmi_consulta.h"

#include <charconv>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "base/excecao.h"
#include "base/formato.h"
#include "base/linha_solta.h"

namespace wmi_detalhe {
namespace {

// A whole decimal text with an optional leading minus; nothing else around it.
bool inteiroDeTexto(std::string_view s, bool& negativo, uint64_t& magnitude) {
  negativo = !s.empty() && s.front() == '-';
  if (negativo) s.remove_prefix(1);
  if (s.empty() || s.front() < '0' || s.front() > '9') return false;
  auto [fim, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
  return ec == std::errc() && fim == s.data() + s.size();
}

void inteiroDeNumero(int64_t n, bool& negativo, uint64_t& magnitude) {
  negativo = n < 0;
  // Through unsigned arithmetic, so the most negative value has a magnitude too.
  magnitude = negativo ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
}

}  // namespace

bool converter(const ValorWMI& v, std::string& d) {
  if (auto s = std::get_if<std::string>(&v)) {
    d = *s;
    return true;
  }
  return false;
}

bool converter(const ValorWMI& v, bool& d) {
  if (auto b = std::get_if<bool>(&v)) {
    d = *b;
    return true;
  }
  return false;
}

bool converter(const ValorWMI& v, double& d) {
  if (auto x = std::get_if<double>(&v)) {
    d = *x;
    return true;
  }
  if (auto n = std::get_if<int64_t>(&v)) {
    d = static_cast<double>(*n);
    return true;
  }
  if (auto s = std::get_if<std::string>(&v)) {
    double x = 0;
    auto [fim, ec] = std::from_chars(s->data(), s->data() + s->size(), x);
    if (s->empty() || ec != std::errc() || fim != s->data() + s->size()) return false;
    d = x;
    return true;
  }
  return false;
}

bool converter(const ValorWMI& v, float& d) {
  double x = 0;
  if (!converter(v, x)) return false;
  if (std::isfinite(x) && std::fabs(x) > std::numeric_limits<float>::max()) return false;
  d = static_cast<float>(x);
  return true;
}

bool converter(const ValorWMI& v, std::vector<std::string>& d) {
  if (auto l = std::get_if<std::vector<std::string>>(&v)) {
    d = *l;
    return true;
  }
  // An empty list carries no element type.
  if (auto l = std::get_if<std::vector<int64_t>>(&v); l && l->empty()) {
    d.clear();
    return true;
  }
  return false;
}

bool inteiro(const ValorWMI& v, bool& negativo, uint64_t& magnitude) {
  if (auto n = std::get_if<int64_t>(&v)) {
    inteiroDeNumero(*n, negativo, magnitude);
    return true;
  }
  if (auto s = std::get_if<std::string>(&v)) return inteiroDeTexto(*s, negativo, magnitude);
  return false;
}

bool inteiros(const ValorWMI& v, std::vector<std::pair<bool, uint64_t>>& d) {
  d.clear();
  if (auto l = std::get_if<std::vector<int64_t>>(&v)) {
    d.resize(l->size());
    for (std::size_t i = 0; i < l->size(); ++i) inteiroDeNumero((*l)[i], d[i].first, d[i].second);
    return true;
  }
  if (auto l = std::get_if<std::vector<std::string>>(&v)) {
    d.resize(l->size());
    for (std::size_t i = 0; i < l->size(); ++i)
      if (!inteiroDeTexto((*l)[i], d[i].first, d[i].second)) return false;
    return true;
  }
  return false;
}

namespace {

// The one-slot result shared by the caller and the task. Whoever leaves last
// frees it, so an abandoned task writes only here.
struct Vaga {
  std::mutex mu;
  std::condition_variable pronta;
  std::optional<Desfecho> desfecho;
};

}  // namespace

Desfecho rodarComLimite(std::function<Falha()> tarefa, std::chrono::milliseconds limite) {
  auto vaga = std::make_shared<Vaga>();
  try {
    rodarSolto([vaga, tarefa = std::move(tarefa)]() mutable {
      Desfecho d;
      try {
        d.erro = tarefa();
        d.entregar = true;
      } catch (...) {
        d.erro = falha(formatar(erroQuebraWMI, textoDaExcecao(std::current_exception())));
      }
      // Free what the query captured before signalling, so a caller that
      // sees the slot filled no longer shares anything with this task.
      tarefa = nullptr;
      std::lock_guard trava(vaga->mu);
      vaga->desfecho = std::move(d);
      vaga->pronta.notify_one();
    });
  } catch (const std::system_error& e) {
    return {false, falha(formatar(erroQuebraWMI, e.what()))};
  }
  std::unique_lock trava(vaga->mu);
  if (!vaga->pronta.wait_for(trava, limite, [&] { return vaga->desfecho.has_value(); }))
    return {false, falha(erroTempoWMI)};
  return std::move(*vaga->desfecho);
}

}  // namespace wmi_detalhe
