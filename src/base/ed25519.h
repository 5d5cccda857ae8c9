// Ed25519 signature verification (RFC 8032), verify only: the update check
// needs it on both targets and no package serves the Windows build.
#pragma once

#include <array>
#include <cstdint>
#include <span>

/// Whether `assinatura` (R ‖ S, 64 bytes) is a valid signature of `mensagem`
/// under the public key `chave` (32 bytes). Non-canonical keys, R values and
/// S values (S ≥ L) are refused, as the RFC's decoding rules say.
bool verificarEd25519(std::span<const uint8_t, 32> chave, std::span<const uint8_t> mensagem,
                      std::span<const uint8_t, 64> assinatura);

/// SHA-512 of `dados` (used by the verification; exposed for its tests).
std::array<uint8_t, 64> sha512(std::span<const uint8_t> dados);
