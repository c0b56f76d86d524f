// JSON text as the configuration files hold it: two-space indentation, no
// newline after the closing brace, numbers in their shortest form or as the
// file wrote them (sdk/json/parse.h reads them so).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sdk/errors/error.h"

namespace sdk::configuration {

// Why text is not one JSON object (or null), and where.
struct JSONProblem {
  enum class Kind { kSyntax, kInvalidUTF8, kTrailingText, kNotObject, kTooDeep };
  Kind kind = Kind::kSyntax;
  int line = 1;    // 1-based
  int column = 1;  // 1-based, in characters
};
// None when the text is such an object.
std::optional<JSONProblem> DiagnoseJSONObject(std::string_view text);

// Members in the container's order: sorted for json, as inserted for
// ordered_json. Fails only on a number JSON cannot hold (NaN, infinity).
Result<std::string> EncodeIndented(const nlohmann::json& value);
Result<std::string> EncodeIndented(const nlohmann::ordered_json& value);

}  // namespace sdk::configuration
