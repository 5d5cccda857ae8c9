// Stand-ins for the surface scan's tests: a disk whose reads fail or are
// slow at chosen byte offsets and take a chosen time on a fake clock, and a
// storage facility that hands such disks out and records what was done.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/armazenamento.h"
#include "checks/varredura.h"

namespace varredura_teste {

using Relogio = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

inline constexpr uint64_t MB4 = bytesLeituraVarredura;

struct Chamada {
  uint64_t posicao;
  std::size_t bytes;
};

// What one disk does. Offsets are where a read starts.
struct Roteiro {
  nanoseconds porLeitura = milliseconds(2);       // 4 MB at about 2000 MB/s
  std::map<uint64_t, nanoseconds> demoras;        // reads that take this long instead
  std::set<uint64_t> ruins;                       // reads that always fail
  std::map<uint64_t, int> falhasAntes;            // fail this many times, then work
  std::map<uint64_t, std::size_t> curtas;         // bring only this many bytes
  std::vector<Chamada> chamadas;

  // One read: advances `agora` (when given) and says how it went.
  LeituraFeita ler(uint64_t posicao, std::size_t bytes, Relogio::time_point* agora = nullptr) {
    chamadas.push_back({posicao, bytes});
    LeituraFeita r;
    auto d = demoras.find(posicao);
    r.duracao = d == demoras.end() ? porLeitura : d->second;
    if (agora) *agora += std::chrono::duration_cast<Relogio::duration>(r.duracao);
    if (ruins.count(posicao)) r.erro = Erro("Erro de CRC de dados.", 23);
    if (auto f = falhasAntes.find(posicao); f != falhasAntes.end() && f->second > 0) {
      --f->second;
      r.erro = Erro("O dispositivo não está pronto.", 21);
    }
    return r;
  }

  // The read function `varrer` takes.
  LerVarredura funcao() {
    return [this](uint64_t p, std::span<unsigned char> b) { return ler(p, b.size()); };
  }

  uint64_t bytesPedidos() const {
    uint64_t t = 0;
    for (const auto& c : chamadas) t += c.bytes;
    return t;
  }
};

// The scan's whole 4 MB buffer, allocated once per test.
inline std::span<unsigned char> buffer() {
  static std::vector<unsigned char> b(MB4);
  return b;
}

// One disk of the fake facility.
struct DiscoFalsoDados {
  std::optional<uint64_t> tamanho;  // absent: the length query fails
  Roteiro roteiro;
  std::vector<uintptr_t> destinos;  // buffer address of each read
};

struct EstadoFalso {
  Relogio::time_point agora{};
  std::map<int, DiscoFalsoDados> discos;  // by number; absent: the open fails
  std::map<int, Erro> recusas;            // why the open fails; absent: access denied
  std::vector<int> abertos;               // numbers opened read-only
  int fechados = 0;
};

class DiscoFalso final : public DiscoAberto {
 public:
  DiscoFalso(std::shared_ptr<EstadoFalso> e, int n) : e_(std::move(e)), n_(n) {}
  ~DiscoFalso() override { ++e_->fechados; }

  Resultado<std::vector<uint8_t>> consultaPropriedade(std::span<const uint8_t>, std::size_t) override {
    return falha("sem consultas aqui");
  }
  Resultado<uint64_t> tamanho() override {
    auto& d = e_->discos.at(n_);
    if (!d.tamanho) return falha("não li o tamanho do disco: Função incorreta.", 1);
    return *d.tamanho;
  }
  Resultado<std::size_t> lerEm(uint64_t posicao, void* destino, std::size_t bytes) override {
    auto& d = e_->discos.at(n_);
    d.destinos.push_back(reinterpret_cast<uintptr_t>(destino));
    auto r = d.roteiro.ler(posicao, bytes, &e_->agora);
    if (r.erro) return std::unexpected(*r.erro);
    if (auto c = d.roteiro.curtas.find(posicao); c != d.roteiro.curtas.end()) return c->second;
    return bytes;
  }

 private:
  std::shared_ptr<EstadoFalso> e_;
  int n_;
};

class ArmazenamentoVarredura final : public Armazenamento {
 public:
  std::shared_ptr<EstadoFalso> e = std::make_shared<EstadoFalso>();

  Resultado<std::unique_ptr<DiscoAberto>> abrirDisco(int) override { return falha("só leitura aqui"); }
  Resultado<std::unique_ptr<DiscoAberto>> abrirDiscoLeitura(int numero) override {
    if (auto r = e->recusas.find(numero); r != e->recusas.end()) return std::unexpected(r->second);
    if (!e->discos.count(numero)) return falha("Acesso negado.", erroSistemaAcessoNegado);
    e->abertos.push_back(numero);
    return std::unique_ptr<DiscoAberto>(std::make_unique<DiscoFalso>(e, numero));
  }
  Resultado<std::unique_ptr<ArquivoTeste>> criarArquivoTeste(const std::string&) override {
    return falha("sem arquivos aqui");
  }
  std::optional<uint64_t> bytesLivres(const std::string&) override { return std::nullopt; }
  std::string pastaTemporaria() override { return "C:\\Temp"; }

  RecursosVarredura recursos() {
    auto estado = e;
    return RecursosVarredura{[estado] { return estado->agora; }};
  }
};

}  // namespace varredura_teste
