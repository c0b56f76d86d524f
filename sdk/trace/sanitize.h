// Hiding credentials in text before it is traced. Request bodies are never
// traced (sdk::rest::DumpRequestOut writes the head only), so the agent key a
// body carries cannot reach a trace; where an operation traces the key it was
// given, it traces TracedKey(key) instead.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace sdk::trace {

inline constexpr std::string_view kPrivateDataPlaceholder = "[PRIVATE DATA HIDDEN]";

// Replaces the values of Authorization and X-Auth* header lines, of
// password/token/apikey/passcode form or query parameters, and of JSON
// string members named after password, token or apikey.
std::string Sanitize(std::string_view text);

// As Sanitize, with every one of the secrets, wherever it stands, hidden too:
// for text from elsewhere that may quote the tokens this process holds.
std::string Sanitize(std::string_view text, std::initializer_list<std::string_view> secrets);

// An agent key as traced: the placeholder when one was given, empty when not.
std::string TracedKey(std::string_view key);

}  // namespace sdk::trace
