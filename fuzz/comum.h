// What the fuzz targets share: the input as text or bytes, a scratch folder
// of the process, and an HTTP client that answers every request with the
// input, as the maker's service would if it sent anything at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <unistd.h>

#include "platform/http.h"
#include "service/servico.h"

namespace fuzz {

inline std::string_view texto(const uint8_t* dados, std::size_t n) {
  return {reinterpret_cast<const char*>(dados), n};
}

inline std::span<const uint8_t> bytes(const uint8_t* dados, std::size_t n) { return {dados, n}; }

// A folder of this process under the temporary folder, made once and
// emptied at exit.
inline const std::filesystem::path& pasta() {
  static const std::filesystem::path p = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::filesystem::path r = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") /
                              ("zr-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(r);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(pasta(), ec);
    });
    return r;
  }();
  return p;
}

inline void gravar(const std::filesystem::path& arquivo, std::string_view conteudo) {
  std::filesystem::create_directories(arquivo.parent_path());
  std::ofstream f(arquivo, std::ios::binary | std::ios::trunc);
  f.write(conteudo.data(), static_cast<std::streamsize>(conteudo.size()));
}

// Every request gets `status` and the body, cut at the request's cap like
// the real clients do.
class RespostaFixa : public ClienteHTTP {
 public:
  RespostaFixa(int status, std::string corpo) : status_(status), corpo_(std::move(corpo)) {}
  Resultado<RespostaHTTP> pedir(const PedidoHTTP& p) override {
    RespostaHTTP r;
    r.status = status_;
    r.cortada = corpo_.size() > p.teto;
    std::string_view corpo = std::string_view(corpo_).substr(0, p.teto);
    if (p.receber) {
      if (!p.receber(corpo)) return std::unexpected(http_detalhe::erroRecebedor());
    } else {
      r.corpo = std::string(corpo);
    }
    return r;
  }

 private:
  int status_;
  std::string corpo_;
};

// The service on a loopback address (the code may travel there), answering
// with the input.
inline ServicoZelk servicoQueResponde(std::string_view corpo, int status = 200) {
  ServicoZelk s;
  s.http = std::make_shared<RespostaFixa>(status, std::string(corpo));
  s.base = "http://127.0.0.1:9";
  s.codigo = "codigo-da-loja";
  return s;
}

}  // namespace fuzz
