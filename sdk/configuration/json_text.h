// JSON text as the configuration files hold it: two-space indentation, no
// newline after the closing brace, numbers in their shortest form.
#pragma once

#include <cstdint>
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

// A number whose decoded value would not give its text back ("1.50", "-0",
// "1e2", "100000000000000000000") is held as that text in a binary value of
// this subtype, which EncodeIndented writes out unchanged.
inline constexpr std::uint8_t kNumberTextSubtype = 0x4e;

// ParseJSON, with every number written back as the file wrote it.
std::optional<nlohmann::json> ParseJSONKeepingNumbers(std::string_view text);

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
