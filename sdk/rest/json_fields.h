// Filling records from a parsed JSON value the way a tolerant decoder does:
// unknown keys are ignored, missing keys and nulls leave fields as they are, a
// key matches a field case-insensitively when no exact match exists, and a
// value of the wrong kind is reported while the other fields are still filled.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "sdk/errors/error.h"

namespace sdk::rest {

// "string", "number", "bool", "array", "object" or "null".
std::string JSONKind(const nlohmann::json& value);

Error FromJSON(const nlohmann::json& value, std::string& out);
Error FromJSON(const nlohmann::json& value, bool& out);
Error FromJSON(const nlohmann::json& value, std::int64_t& out);

template <class T>
Error FromJSON(const nlohmann::json& value, std::vector<T>& out) {
  if (value.is_null()) {
    out.clear();
    return {};
  }
  if (!value.is_array()) return Errorf("json: cannot unmarshal %s into a list", JSONKind(value));
  out.assign(value.size(), T{});
  Error first;
  for (std::size_t i = 0; i < value.size(); ++i) {
    Error err = FromJSON(value[i], out[i]);
    if (err && !first) first = err;
  }
  return first;
}

// Reads the fields of one object; the first error is kept.
class JSONObject {
 public:
  JSONObject(const nlohmann::json& value, std::string_view typeName);

  template <class T>
  JSONObject& Field(std::string_view key, T& out) {
    const nlohmann::json* v = Find(key);
    if (v == nullptr) return *this;
    constexpr bool builtin =
        std::is_same_v<T, std::string> || std::is_same_v<T, bool> || std::is_same_v<T, std::int64_t>;
    if (builtin && v->is_null()) return *this;
    Note(FromJSON(*v, out), key);
    return *this;
  }
  Error Done() const { return error_; }

 private:
  const nlohmann::json* Find(std::string_view key) const;
  void Note(const Error& err, std::string_view key);

  const nlohmann::json& value_;
  std::string typeName_;
  Error error_;
};

// A record made of texts and switches only, which lists of it read with the
// fast reader: specialise FlatFields<T> with `static constexpr
// std::string_view kName` (the type name in error texts) and `static
// constexpr std::array<FlatField<T>, N> kFields` in declaration order.
template <class T>
struct FlatField {
  std::string_view key;
  std::string T::*text = nullptr;  // one of the two
  bool T::*flag = nullptr;
};

template <class T>
struct FlatFields;

template <class T>
concept FlatRecord = requires {
  FlatFields<T>::kName;
  FlatFields<T>::kFields;
};

template <FlatRecord T>
Error FromFlatJSON(const nlohmann::json& value, T& out) {
  JSONObject object(value, FlatFields<T>::kName);
  for (const FlatField<T>& field : FlatFields<T>::kFields) {
    if (field.text != nullptr) {
      object.Field(field.key, out.*field.text);
    } else {
      object.Field(field.key, out.*field.flag);
    }
  }
  return object.Done();
}

template <FlatRecord T>
inline constexpr auto kFlatKeys = [] {
  std::array<std::string_view, FlatFields<T>::kFields.size()> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = FlatFields<T>::kFields[i].key;
  return keys;
}();

}  // namespace sdk::rest
