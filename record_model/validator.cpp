/*
 * Holds the process-wide registry of named validators along with the validator predicates.
 * Registration appends an entry after a linear name check, so the first name wins. Lookups hand
 * out pointers into the registry's storage, and ValidatorNames lists names in registration order.
 */
#include "record_model/validator.h"

#include <re2/re2.h>

#include <deque>
#include <forward_list>
#include <nlohmann/json.hpp>

#include "record_model/date_stamp.h"
#include "sdk/format/text.h"
#include "sdk/json/parse.h"

namespace record_model {
namespace {

// Every start pays for filling this, so it is built to allocate little: the
// model's names are literals and are not copied, and the deque keeps entries
// in place so that lookups can hand out pointers.
struct Registry {
  // name views either a literal or a string held in ownedNames.
  struct Entry {
    std::string_view name;
    Validator validator;
  };
  std::deque<Entry> entries;
  // forward_list nodes never move, so views into them stay valid as more names are added.
  std::forward_list<std::string> ownedNames;

  // Linear scan by exact name; returns the first match.
  const Entry* Find(std::string_view name) const {
    for (const Entry& e : entries) {
      if (e.name == name) return &e;
    }
    return nullptr;
  }
};

Registry& Validators() {
  // Built on first call, so callers at any point of start-up see an initialized registry.
  static Registry registry;
  return registry;
}

}  // namespace

Validator OneOf(std::span<const std::string_view> values) {
  return [values](const std::optional<std::string>& value) {
    // An absent value never matches, even if values holds an empty string.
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
  sdk::Result<nlohmann::json> parsed = sdk::json::ParseJSON(*value);
  if (!parsed.ok()) return false;
  const nlohmann::json& doc = parsed.value();
  // A top-level JSON null passes; any other non-object fails.
  if (doc.is_null()) return true;
  if (!doc.is_object()) return false;
  for (const auto& member : doc.items()) {
    // Each member must be a string or null; numbers, arrays and nested objects fail, as in
    // {"a":1}.
    if (!member.value().is_string() && !member.value().is_null()) return false;
  }
  return true;
}

bool IsInt64(const std::optional<std::string>& value) { return value && sdk::ParseDecimal(*value); }

bool IsBomVersion(const std::optional<std::string>& value) {
  if (!value) return false;
  // Compiled on first use so that start-up stays cheap.
  static const RE2 pattern("^[0-9]+\\.[0-9]+\\.[0-9]+_[0-9]+(_[a-z]+)?$");
  // The pattern is anchored at both ends, so PartialMatch needs the whole text to match;
  // "1.16.8_1528\n" fails.
  return RE2::PartialMatch(*value, pattern);
}

bool RegisterValidator(std::string name, Validator validator) {
  Registry& registry = Validators();
  if (registry.Find(name) != nullptr) return false;
  // The name moves into ownedNames first, so the entry's view points at storage the registry owns.
  registry.ownedNames.push_front(std::move(name));
  registry.entries.push_back({registry.ownedNames.front(), std::move(validator)});
  return true;
}

bool RegisterLiteralValidator(std::string_view name, Validator validator) {
  Registry& registry = Validators();
  if (registry.Find(name) != nullptr) return false;
  registry.entries.push_back({name, std::move(validator)});
  return true;
}

const Validator* LookupValidator(std::string_view name) {
  const Registry::Entry* entry = Validators().Find(name);
  return entry == nullptr ? nullptr : &entry->validator;
}

std::vector<std::string> ValidatorNames() {
  std::vector<std::string> names;
  for (const Registry::Entry& e : Validators().entries) names.emplace_back(e.name);
  return names;
}

}  // namespace record_model
