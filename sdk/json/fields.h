// Filling records from a parsed JSON value the way a tolerant decoder does:
// unknown keys are ignored, missing keys and nulls leave fields as they are, a
// key matches a field case-insensitively when no exact match exists, and a
// value of the wrong kind is reported while the other fields are still filled.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "sdk/errors/error.h"

namespace sdk::json {

// "string", "number", "bool", "array", "object" or "null".
std::string JSONKind(const nlohmann::json& value);

Error FromJSON(const nlohmann::json& value, std::string& out);
Error FromJSON(const nlohmann::json& value, bool& out);
Error FromJSON(const nlohmann::json& value, std::int64_t& out);
Error FromJSON(const nlohmann::json& value, std::uint64_t& out);

// Whole nanoseconds, say; null leaves the duration as it was.
template <class Rep, class Period>
Error FromJSON(const nlohmann::json& value, std::chrono::duration<Rep, Period>& out) {
  if (value.is_null()) return {};
  std::int64_t count = 0;
  if (Error err = FromJSON(value, count)) return err;
  out = std::chrono::duration<Rep, Period>(count);
  return {};
}

// A list of records: a std::vector or std::deque of them.
template <class L>
concept RecordList = requires(L list) {
  typename L::value_type;
  list.emplace_back();
  list.clear();
};

template <RecordList L>
Error FromJSON(const nlohmann::json& value, L& out) {
  if (value.is_null()) {
    out.clear();
    return {};
  }
  if (!value.is_array()) return Errorf("json: cannot unmarshal %s into a list", JSONKind(value));
  out.clear();
  Error first;
  for (const nlohmann::json& element : value) {
    Error err = FromJSON(element, out.emplace_back());
    if (err && !first) first = err;
  }
  return first;
}

// Null is none; anything else is decoded whole, or leaves out as it was.
template <class T>
Error FromJSON(const nlohmann::json& value, std::optional<T>& out) {
  if (value.is_null()) {
    out.reset();
    return {};
  }
  T decoded{};
  if (Error err = FromJSON(value, decoded)) return err;
  out = std::move(decoded);
  return {};
}

// How a key finds its field: a service's replies match without case when no
// exact match exists; the files the host writes match exactly.
enum class Match { kFoldCase, kExact };

// Reads the fields of one object; the first error is kept.
class JSONObject {
 public:
  JSONObject(const nlohmann::json& value, std::string_view typeName, Match match = Match::kFoldCase);

  template <class T>
  JSONObject& Field(std::string_view key, T& out) {
    const nlohmann::json* v = Find(key);
    if (v == nullptr) return *this;
    constexpr bool builtin = std::is_same_v<T, std::string> || std::is_arithmetic_v<T>;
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
  Match match_;
  Error error_;
};

// A record whose members are named once, in a static member function:
//   template <class Self, class Visit> static void Members(Self& record, Visit&& visit) {
//     visit("cluster", record.Cluster, Omit::kEmpty); ...
//   }
// which both the encoder and the decoder below walk.
enum class Omit { kNever, kEmpty };

// The record as a JSON object, members in the listed order; one marked
// kEmpty is left out when empty (a text) or false.
template <class R, class Json>
void EncodeMembers(Json& out, const R& record) {
  out = Json::object();
  R::Members(record, [&out](const char* key, const auto& field, Omit omit) {
    if constexpr (std::is_same_v<std::decay_t<decltype(field)>, bool>) {
      if (omit == Omit::kEmpty && !field) return;
    } else {
      if (omit == Omit::kEmpty && field.empty()) return;
    }
    out[key] = field;
  });
}

// Fills the record's listed members from the value, as JSONObject does.
template <class R>
Error DecodeMembers(const nlohmann::json& value, R& record, std::string_view typeName,
                    Match match = Match::kFoldCase) {
  JSONObject object(value, typeName, match);
  R::Members(record, [&object](const char* key, auto& field, Omit) { object.Field(key, field); });
  return object.Done();
}

}  // namespace sdk::json
