// Hiding credentials in text before it is traced.
#pragma once

#include <string>
#include <string_view>

namespace sdk::trace {

inline constexpr std::string_view kPrivateDataPlaceholder = "[PRIVATE DATA HIDDEN]";

// Replaces the values of Authorization and X-Auth* header lines, of
// password/token/apikey/passcode form or query parameters, and of JSON
// string members named after password, token or apikey.
std::string Sanitize(std::string_view text);

}  // namespace sdk::trace
