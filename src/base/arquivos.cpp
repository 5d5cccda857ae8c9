#include "base/arquivos.h"

#include <cerrno>
#include <fstream>

#include "base/disco.h"
#include "base/formato.h"
#include "base/segredo.h"

fs::path caminho(std::string_view utf8) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string textoDoCaminho(const fs::path& p) {
  auto u = p.u8string();
  return std::string(reinterpret_cast<const char*>(u.data()), u.size());
}

std::string juntarCaminho(std::string_view a, std::string_view b) {
  return textoDoCaminho(caminho(a) / caminho(b));
}

Resultado<std::string> lerArquivo(const fs::path& p, std::size_t maximo) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return falha(formatar("não consegui abrir %s", textoDoCaminho(p)));
  std::string r;
  char buf[65536];
  while (f) {
    f.read(buf, sizeof buf);
    r.append(buf, static_cast<std::size_t>(f.gcount()));
    if (r.size() > maximo) return falha(formatar("%s é grande demais", textoDoCaminho(p)));
  }
  if (f.bad()) return falha(formatar("erro lendo %s", textoDoCaminho(p)));
  return r;
}

Falha gravarAtomico(const fs::path& p, std::string_view conteudo, bool privado) {
  fs::path tmp;
  Falha escrito = falha(formatar("não consegui criar um arquivo temporário para %s", textoDoCaminho(p)));
  // A fresh name each time: a leftover of another run is never written into.
  for (int i = 0; i < 8; ++i) {
    auto nome = nomeAleatorio();
    if (!nome) return falha(formatar("não consegui gravar %s: %s", textoDoCaminho(p), nome.error().mensagem));
    tmp = p;
    tmp += caminho(".tmp-" + *nome);
    escrito = gravarArquivoNoDisco(tmp, conteudo, privado);
    if (escrito || escrito.error().codigoSistema != EEXIST) break;
  }
  if (!escrito) return escrito;
  std::error_code ec;
  fs::rename(tmp, p, ec);
  if (ec) {
    std::error_code ec2;
    fs::remove(tmp, ec2);
    return falha(formatar("não consegui gravar %s: %s", textoDoCaminho(p), ec.message()), ec.value());
  }
  // The new name itself, so that a power cut now does not bring the old file back.
  gravarPastaNoDisco(p.parent_path());
  return {};
}

bool guardarDanificado(const fs::path& p, bool (*legivel)(std::string_view), std::size_t maximo) {
  std::error_code ec;
  if (!fs::is_regular_file(p, ec) || fs::file_size(p, ec) == 0 || ec) return false;
  if (auto bruto = lerArquivo(p, maximo); bruto && legivel(*bruto)) return false;
  fs::path ao = p;
  ao += ".danificado";
  fs::rename(p, ao, ec);
  return !ec;
}

Falha acrescentar(const fs::path& p, std::string_view conteudo) {
  std::ofstream f(p, std::ios::binary | std::ios::app);
  if (!f) return falha(formatar("não consegui abrir %s", textoDoCaminho(p)));
  f.write(conteudo.data(), static_cast<std::streamsize>(conteudo.size()));
  if (!f) return falha(formatar("não consegui gravar %s", textoDoCaminho(p)));
  return {};
}
