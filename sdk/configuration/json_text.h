// JSON text as the configuration files hold it: two-space indentation, no
// newline after the closing brace, numbers in their shortest form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sdk/errors/error.h"

namespace sdk::configuration {

// Deeper documents are refused: encoding them back would recurse that deep.
inline constexpr int kMaxJSONDepth = 512;

// None when the text is not one JSON value (or nests deeper than the limit).
std::optional<nlohmann::json> ParseJSON(std::string_view text);

// Members in the container's order: sorted for json, as inserted for
// ordered_json. Fails only on a number JSON cannot hold (NaN, infinity).
Result<std::string> EncodeIndented(const nlohmann::json& value);
Result<std::string> EncodeIndented(const nlohmann::ordered_json& value);

}  // namespace sdk::configuration
