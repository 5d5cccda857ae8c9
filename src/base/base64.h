// Base64 (standard alphabet, with padding), for "data:" addresses.
#pragma once

#include <string>
#include <string_view>

std::string base64(std::string_view dados);
