/*
 * Validators are predicates over an optional string, and each one returns false when the value is
 * absent. A process-wide registry maps names to validators, filled by RegisterValidator and read
 * by LookupValidator and ValidatorNames.
 */
#include "data/validator.h"

#include <re2/re2.h>

#include <map>
#include <nlohmann/json.hpp>

#include "data/date_stamp.h"
#include "data/decimal.h"

namespace data {
namespace {

using Registry = std::map<std::string, Validator, std::less<>>;

// The function-local static is built on the first call.
Registry& Validators() {
  static Registry registry;
  return registry;
}

}  // namespace

Validator OneOf(std::span<const std::string_view> values) {
  // Only the span is captured, so the strings it views must outlive the returned validator.
  return [values](const std::optional<std::string>& value) {
    if (!value) return false;
    for (std::string_view allowed : values) {
      if (*value == allowed) return true;
    }
    return false;
  };
}

bool IsDateStamp(const std::optional<std::string>& value) { return value && ParseDateStamp(*value); }

bool IsJSONStringMap(const std::optional<std::string>& value) {
  if (!value) return false;
  // Parsing without exceptions marks bad input as discarded instead of throwing.
  nlohmann::json doc = nlohmann::json::parse(*value, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return false;
  // A JSON null counts as a valid empty map. Otherwise every member must be a string or null, so
  // {"a":1} fails.
  if (doc.is_null()) return true;
  if (!doc.is_object()) return false;
  for (const auto& member : doc.items()) {
    if (!member.value().is_string() && !member.value().is_null()) return false;
  }
  return true;
}

bool IsInt64(const std::optional<std::string>& value) { return value && ParseDecimalInt64(*value); }

bool IsBomVersion(const std::optional<std::string>& value) {
  if (!value) return false;
  // Compiled on first use so that start-up stays cheap.
  static const RE2 pattern("^[0-9]+\\.[0-9]+\\.[0-9]+_[0-9]+(_[a-z]+)?$");
  // The ^ and $ anchors make this a whole-string match: "1.2.3_4_ab" passes, "1.2.3" does not.
  return RE2::PartialMatch(*value, pattern);
}

bool RegisterValidator(std::string name, Validator validator) {
  // try_emplace keeps the first registration; a duplicate name returns false and leaves the
  // existing validator.
  return Validators().try_emplace(std::move(name), std::move(validator)).second;
}

const Validator* LookupValidator(std::string_view name) {
  const Registry& registry = Validators();
  auto it = registry.find(name);
  // The pointer stays valid across later registrations because std::map never moves its nodes.
  return it == registry.end() ? nullptr : &it->second;
}

std::vector<std::string> ValidatorNames() {
  std::vector<std::string> names;
  // Names come out sorted, following the map's ordering.
  for (const auto& [name, validator] : Validators()) names.push_back(name);
  return names;
}

}  // namespace data
