// Base64 codecs for JSON Web Tokens (URL alphabet, no padding) and for Basic
// authorisation headers (standard alphabet, padded).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tools::common {

std::string Base64UrlEncode(std::string_view bytes);
// Accepts the URL alphabet with or without padding; nullopt on a stray character.
std::optional<std::string> Base64UrlDecode(std::string_view text);
// Standard alphabet; padding required as in a Basic header.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace tools::common
