// Named value validators: predicates over an optional text. Every validator
// rejects an absent value.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace record_model {

using Validator = std::function<bool(const std::optional<std::string>&)>;

// Equal to one of values, case included. values must outlive the validator.
Validator OneOf(std::span<const std::string_view> values);
// year-month-day "T" hour:minute:second and a numeric zone offset without
// colon, such as 2021-03-04T05:06:07+0100.
bool IsDateStamp(const std::optional<std::string>& value);
// A JSON object whose member values are strings or null, or JSON null.
bool IsJSONStringMap(const std::optional<std::string>& value);
// A decimal integer with optional sign within the 64-bit range.
bool IsInt64(const std::optional<std::string>& value);
// A bill-of-materials version such as 1.16.8_1528 or 1.16.8_1528_beta.
bool IsBomVersion(const std::optional<std::string>& value);

// Adds validator under name unless the name is taken; true when added. The
// registry is filled at start-up on one thread and only read afterwards.
bool RegisterValidator(std::string name, Validator validator);
// The same for a name with static storage (a literal), which is not copied.
bool RegisterLiteralValidator(std::string_view name, Validator validator);
// The validator registered under name, or none.
const Validator* LookupValidator(std::string_view name);
std::vector<std::string> ValidatorNames();

}  // namespace record_model
