// Base64 for Basic authorisation and base64url for token segments.
#pragma once

#include <string>
#include <string_view>

#include "sdk/errors/error.h"

namespace sdk::authentication {

// Standard alphabet with padding.
std::string Base64Encode(std::string_view data);
// URL alphabet; the padding may be present or left out.
Result<std::string> Base64URLDecode(std::string_view text);

}  // namespace sdk::authentication
