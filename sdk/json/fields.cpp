/*
 * Decodes scalar JSON values into C++ fields, reporting mismatches as "json: cannot unmarshal ...
 * into value of type ...". JSONObject looks a key up exactly and, unless Match::kExact is set,
 * then without regard to case. Note keeps only the first error, tagged with the type and key, so
 * the remaining fields are still filled.
 */
#include "sdk/json/fields.h"

#include <limits>

#include "sdk/format/text.h"

namespace sdk::json {
namespace {

Error Mismatch(const nlohmann::json& value, std::string_view type) {
  std::string kind = JSONKind(value);
  // Numbers also show their value, for example "number -1" for -1 read into a uint64.
  if (value.is_number()) kind += " " + value.dump();
  return Errorf("json: cannot unmarshal %s into value of type %s", kind, std::string(type));
}

}  // namespace

std::string JSONKind(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::string:
      return "string";
    case nlohmann::json::value_t::boolean:
      return "bool";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return "number";
    case nlohmann::json::value_t::array:
      return "array";
    case nlohmann::json::value_t::object:
      return "object";
    default:
      // The default covers null as well as the library's other value kinds.
      return "null";
  }
}

Error FromJSON(const nlohmann::json& value, std::string& out) {
  if (!value.is_string()) return Mismatch(value, "string");
  out = value.get<std::string>();
  return {};
}

Error FromJSON(const nlohmann::json& value, bool& out) {
  if (!value.is_boolean()) return Mismatch(value, "bool");
  out = value.get<bool>();
  return {};
}

Error FromJSON(const nlohmann::json& value, std::int64_t& out) {
  // The library counts unsigned values as integers too, so they are excluded here and
  // range-checked below.
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    out = value.get<std::int64_t>();
    return {};
  }
  // An unsigned value fits only up to the int64 maximum; 9223372036854775808 is a mismatch.
  if (value.is_number_unsigned() &&
      value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    out = static_cast<std::int64_t>(value.get<std::uint64_t>());
    return {};
  }
  return Mismatch(value, "int64");
}

Error FromJSON(const nlohmann::json& value, std::uint64_t& out) {
  // A float such as 1.5 or a negative integer matches neither test and is a mismatch.
  if (value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0)) {
    out = value.get<std::uint64_t>();
    return {};
  }
  return Mismatch(value, "uint64");
}

JSONObject::JSONObject(const nlohmann::json& value, std::string_view typeName, Match match)
    : value_(value), typeName_(typeName), match_(match) {
  // Null is not an error here; Find then finds nothing, so every field keeps its value.
  if (!value.is_object() && !value.is_null()) {
    error_ = Errorf("json: cannot unmarshal %s into value of type %s", JSONKind(value), typeName_);
  }
}

const nlohmann::json* JSONObject::Find(std::string_view key) const {
  if (!value_.is_object()) return nullptr;
  if (auto it = value_.find(key); it != value_.end()) return &*it;
  // An exact key wins over folded ones. Among several folded matches, the first in the object's
  // iteration order is used.
  if (match_ == Match::kExact) return nullptr;
  for (auto it = value_.begin(); it != value_.end(); ++it) {
    if (EqualFoldAscii(it.key(), key)) return &*it;
  }
  return nullptr;
}

void JSONObject::Note(const Error& err, std::string_view key) {
  // Only the first failing field is recorded; later errors are dropped.
  if (!err || error_) return;
  error_ = Errorf("%s (field %s.%s)", err.Message(), typeName_, std::string(key));
}

}  // namespace sdk::json
