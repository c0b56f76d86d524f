#include "sdk/rest/json.h"

#include <limits>

namespace sdk::rest {
namespace {

bool EqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

Error Mismatch(const nlohmann::json& value, std::string_view type) {
  std::string kind = JSONKind(value);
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
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    out = value.get<std::int64_t>();
    return {};
  }
  if (value.is_number_unsigned() &&
      value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    out = static_cast<std::int64_t>(value.get<std::uint64_t>());
    return {};
  }
  return Mismatch(value, "int64");
}

JSONObject::JSONObject(const nlohmann::json& value, std::string_view typeName)
    : value_(value), typeName_(typeName) {
  if (!value.is_object() && !value.is_null()) {
    error_ = Errorf("json: cannot unmarshal %s into value of type %s", JSONKind(value), typeName_);
  }
}

const nlohmann::json* JSONObject::Find(std::string_view key) const {
  if (!value_.is_object()) return nullptr;
  if (auto it = value_.find(key); it != value_.end()) return &*it;
  for (auto it = value_.begin(); it != value_.end(); ++it) {
    if (EqualFold(it.key(), key)) return &*it;
  }
  return nullptr;
}

Error DecodeJSONText(std::string_view text, JSONTarget& target) {
  using Event = nlohmann::json::parse_event_t;
  struct TooDeep {};
  std::unique_ptr<JSONElements> elements = target.Elements();
  bool topArray = false;
  const nlohmann::json::parser_callback_t callback = [&](int depth, Event event, nlohmann::json& parsed) {
    if (event == Event::object_start || event == Event::array_start) {
      // The parser's stacks grow with every level: a hostile body could ask for gigabytes.
      if (depth >= kMaxNesting) throw TooDeep{};
      if (depth == 0 && event == Event::array_start) topArray = elements != nullptr;
      return true;
    }
    // Each element of a top-level array goes to the target as soon as it is
    // read, and is dropped from the document.
    if (!topArray || depth != 1) return true;
    if (event != Event::value && event != Event::object_end && event != Event::array_end) return true;
    elements->Add(parsed);
    return false;
  };
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(text, callback);
  } catch (const nlohmann::json::exception& e) {
    return Error::New(e.what());
  } catch (const TooDeep&) {
    return Errorf("response body nests deeper than %d levels", kMaxNesting);
  }
  if (topArray) return elements->Finish();
  return target.DecodeJSON(value);
}

void JSONObject::Note(const Error& err, std::string_view key) {
  if (!err || error_) return;
  error_ = Errorf("%s (field %s.%s)", err.Message(), typeName_, std::string(key));
}

}  // namespace sdk::rest
