// Base64 for Basic authorisation (token segments: sdk/format/base64url.h).
#pragma once

#include <string>
#include <string_view>

namespace sdk::authentication {

// Standard alphabet with padding.
std::string Base64Encode(std::string_view data);

}  // namespace sdk::authentication
