// Base64 (RFC 4648): the standard alphabet with padding for Basic
// authorisation, and unpadded base64url as the segments of a JSON Web Token
// use it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sdk {

// Standard alphabet with padding.
std::string Base64Encode(std::string_view data);

// Unpadded base64url. None on a character outside the URL-safe alphabet
// (padding, line breaks and blanks included) and on a length that no
// encoding gives (a multiple of four plus one). Unused low bits of the last
// character are ignored.
std::optional<std::string> DecodeBase64URL(std::string_view text);

}  // namespace sdk
