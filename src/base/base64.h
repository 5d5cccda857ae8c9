// Base64: the standard alphabet with padding (for "data:" addresses and the
// built-in update key), and the URL-safe alphabet without padding (the parts
// of a signed update code).
#pragma once

#include <optional>
#include <string>
#include <string_view>

std::string base64(std::string_view dados);
/// The URL-safe alphabet ("-" and "_"), no "=" at the end.
std::string base64url(std::string_view dados);

/// Standard alphabet, padding required when the length needs it.
std::optional<std::string> deBase64(std::string_view texto);
/// URL-safe alphabet without padding; any "=" or other character is refused.
std::optional<std::string> deBase64url(std::string_view texto);
