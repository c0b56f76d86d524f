// Decimal integers as the tag and validator rules read them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace record_model {

// A decimal integer with an optional "+" or "-" sign and nothing else around
// it, within the 64-bit range; none otherwise.
std::optional<std::int64_t> ParseDecimalInt64(std::string_view text);

}  // namespace record_model
