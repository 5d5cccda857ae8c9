#include "record/ficha.h"

#include "base/texto.h"
#include "record/normalizar.h"

namespace {

template <typename F>
auto discoWindowsEm(F& f) -> decltype(f.Discos.front().get()) {
  for (auto& d : f.Discos)
    if (d && d->Windows) return d.get();
  for (auto& d : f.Discos)
    if (d && !d->Externo) return d.get();
  return nullptr;
}

template <typename F>
auto volumeWindowsEm(F& f) -> decltype(&f.Volumes.front()) {
  for (auto& v : f.Volumes)
    if (v.EhWindows) return &v;
  return nullptr;
}

template <typename F>
auto discoPorInstanciaEm(F& f, std::string_view instancia) -> decltype(f.Discos.front().get()) {
  const std::string nome = texto::maiusculas(instancia);
  for (auto& d : f.Discos) {
    if (!d || d->PNP.empty()) continue;
    // A prefix covers both the plain id and the usual "_0" suffix.
    if (texto::comeca(nome, texto::maiusculas(d->PNP))) return d.get();
  }
  return nullptr;
}

}  // namespace

Disco* Ficha::DiscoWindows() { return discoWindowsEm(*this); }
const Disco* Ficha::DiscoWindows() const { return discoWindowsEm(*this); }

Volume* Ficha::VolumeWindows() { return volumeWindowsEm(*this); }
const Volume* Ficha::VolumeWindows() const { return volumeWindowsEm(*this); }

std::string Ficha::NomeEquipamento() const {
  if ((Computador.Modelo.empty() || modeloGenerico(Computador.Modelo)) && !texto::aparar(Placa.Modelo).empty())
    return texto::aparar(Placa.Fabricante + " " + Placa.Modelo);
  return texto::aparar(Computador.Fabricante + " " + Computador.Modelo);
}

Disco* Ficha::discoPorInstancia(std::string_view instancia) { return discoPorInstanciaEm(*this, instancia); }
const Disco* Ficha::discoPorInstancia(std::string_view instancia) const {
  return discoPorInstanciaEm(*this, instancia);
}
