// A storage facility for the disk test whose test file lives in memory: it
// fails or is slow on chosen calls, advances a fake clock, and records what
// the test did with it.
#pragma once

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/armazenamento.h"
#include "checks/disco.h"

namespace disco_teste {

using Relogio = std::chrono::steady_clock;

struct Estado {
  Relogio::time_point agora{};
  // Time each call takes.
  std::chrono::duration<double> porGravacao{0.001}, porLeitura{0.001}, porPosicao{0};
  // Calls (counted from 1) that fail.
  std::set<int> gravacoesQueFalham, leiturasQueFalham;
  // Places where creating the file fails, with the text given.
  std::map<std::string, std::string> lugaresRecusados;
  std::string pastaTemp = "C:\\Users\\tecnico\\AppData\\Local\\Temp";
  std::map<std::string, uint64_t> livresMB;  // by root ("C:\"); absent: the query fails

  // Records.
  int gravacoes = 0, leituras = 0;
  uint64_t bytesGravados = 0;
  std::vector<std::string> lugaresTentados;
  std::vector<uint64_t> posicoesAleatorias;  // where each 4 KiB read started
  int abertos = 0, fechados = 0;
};

class ArquivoFalso final : public ArquivoTeste {
 public:
  explicit ArquivoFalso(std::shared_ptr<Estado> e) : e_(std::move(e)) { ++e_->abertos; }
  ~ArquivoFalso() override { ++e_->fechados; }

  Resultado<std::size_t> gravar(const void*, std::size_t n) override {
    int chamada = ++e_->gravacoes;
    e_->agora += std::chrono::duration_cast<Relogio::duration>(e_->porGravacao);
    if (e_->gravacoesQueFalham.count(chamada)) return falha("O dispositivo não está pronto.", 21);
    pos_ += n;
    tamanho_ = std::max(tamanho_, pos_);
    e_->bytesGravados = tamanho_;
    return n;
  }
  Resultado<std::size_t> ler(void* destino, std::size_t n) override {
    int chamada = ++e_->leituras;
    e_->agora += std::chrono::duration_cast<Relogio::duration>(e_->porLeitura);
    if (e_->leiturasQueFalham.count(chamada)) return falha("Erro de CRC de dados.", 23);
    if (n == bytesLeituraAleatoria) e_->posicoesAleatorias.push_back(pos_);
    std::size_t k = pos_ >= tamanho_ ? 0 : static_cast<std::size_t>(std::min<uint64_t>(n, tamanho_ - pos_));
    std::memset(destino, 0, k);
    pos_ += k;
    return k;
  }
  Falha posicionar(uint64_t d) override {
    e_->agora += std::chrono::duration_cast<Relogio::duration>(e_->porPosicao);
    pos_ = d;
    return {};
  }

 private:
  std::shared_ptr<Estado> e_;
  uint64_t pos_ = 0, tamanho_ = 0;
};

class ArmazenamentoFalso final : public Armazenamento {
 public:
  std::shared_ptr<Estado> e = std::make_shared<Estado>();

  Resultado<std::unique_ptr<DiscoAberto>> abrirDisco(int) override { return falha("sem discos aqui"); }
  Resultado<std::unique_ptr<ArquivoTeste>> criarArquivoTeste(const std::string& pasta) override {
    e->lugaresTentados.push_back(pasta);
    if (auto r = e->lugaresRecusados.find(pasta); r != e->lugaresRecusados.end()) return falha(r->second, 5);
    return std::unique_ptr<ArquivoTeste>(std::make_unique<ArquivoFalso>(e));
  }
  std::optional<uint64_t> bytesLivres(const std::string& raiz) override {
    auto l = e->livresMB.find(raiz);
    if (l == e->livresMB.end()) return std::nullopt;
    return l->second * 1048576;
  }
  std::string pastaTemporaria() override { return e->pastaTemp; }

  // The fake clock, for RecursosDisco.
  RecursosDisco recursos() {
    auto estado = e;
    return RecursosDisco{[estado] { return estado->agora; }};
  }
};

}  // namespace disco_teste
