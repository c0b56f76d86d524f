// How the store's typed getters convert a stored value. Each rule gives none
// when the value cannot be converted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/plugin/plugin_config.h"

namespace sdk::plugin {

// A string as is, a boolean as "true"/"false", a number in its shortest
// decimal form without exponent; null only inside a list or map (as "").
std::optional<std::string> StringRule(const Value& value, bool insideContainer = false);
// A boolean, or one of "1", "t", "T", "TRUE", "true", "True" and their false
// counterparts.
std::optional<bool> BoolRule(const Value& value);
// A number truncated toward zero, or an integer text with optional sign and
// a 0x / 0o / 0b / leading-0 prefix, single underscores between digits.
std::optional<std::int64_t> IntRule(const Value& value);
// A number, or a decimal floating-point text with optional exponent.
std::optional<double> FloatRule(const Value& value);

// The integer text forms of IntRule (base from the prefix, 64-bit range).
std::optional<std::int64_t> ParseIntegerText(std::string_view text);

}  // namespace sdk::plugin
