// The program updates itself in place: the maker's service offers a signed
// code naming the new version, its size and SHA-256; the new executable is
// downloaded beside the running one, checked, swapped in by renaming, and
// started with the same options. Any failure leaves this version running.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/config.h"
#include "base/erro.h"
#include "platform/plataforma.h"
#include "service/servico.h"

// The signed payload of an update.
struct AtualizacaoDados {
  int64_t V = 0;          // "v": format number
  std::string Versao;     // "versao"
  std::string Arq;        // "arq": must be "amd64"
  std::string Sha256;     // "sha256": 64 lower-case hexadecimal digits
  int64_t Tamanho = 0;    // "tamanho": bytes, above 0
};

struct NovaVersao {
  std::string Versao;
  std::string Caminho;    // the download path on the service
  AtualizacaoDados Dados;
};

inline constexpr const char* etiquetaAtualizacao = "ZELKU1";
inline constexpr const char* prefixoDownload = "/api/v1/programa/baixar/";

/// Whether `codigo` ("TAG.payload.signature") is valid: the tag is exactly
/// `etiqueta`, the signature verifies over `rotulo` + the payload text with
/// `chave` (32 bytes in standard Base64), and the payload reads as the
/// record. Fills `dados` only when valid.
bool lerCodigo(std::string_view codigo, std::string_view etiqueta, std::string_view rotulo,
               AtualizacaoDados& dados, std::string_view chave = chaveAtualizacao);

/// Dotted versions compared part by part as whole numbers (a part that is
/// not a number, or is missing, counts as 0).
bool versaoMaior(std::string_view a, std::string_view b);

/// Asks the service for a newer version. None when there is none (404, same
/// or older version); an error for everything else.
Resultado<std::optional<NovaVersao>> procurarAtualizacao(const ServicoZelk& s,
                                                         std::string_view chave = chaveAtualizacao);

/// Downloads into `exe` + ".novo", checks size and hash, and swaps it in
/// (the running one becomes `exe` + ".velho"). On any error `exe` is left
/// as it was.
Falha baixarETrocar(const ServicoZelk& s, const NovaVersao& nova, const std::string& exe);

/// Deletes `exe` + ".velho"; when that fails, tries once more `depois`
/// later in the background.
void apagarVersaoVelha(const std::string& exe, std::chrono::milliseconds depois = std::chrono::seconds(15));

/// The current arguments without -elevado and -janela-url (with its value).
std::vector<std::string> argumentosParaReabrir(const std::vector<std::string>& atuais);

/// The running executable, links resolved.
Resultado<std::string> caminhoDoPrograma(Sistema& s);

/// The arguments of the new copy: those to pass on, and with the window
/// open the hand-off file (and -sem-admin when this copy is not elevated).
std::vector<std::string> argumentosDaNovaCopia(const std::vector<std::string>& atuais, bool comJanela,
                                               bool elevado, const std::string& arquivoEntrega);

/// Starts the new copy and ends this process (status 0).
[[noreturn]] void reabrir(const Plataforma& p, const std::string& exe);

/// The update offer at the start of the run; may end this process.
void oferecerAtualizacao(const Plataforma& p);
