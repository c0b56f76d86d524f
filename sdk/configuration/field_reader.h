// Reads the members of a decoded JSON object into typed fields. A missing or
// null member leaves its field alone. A member of the wrong kind leaves its
// field alone too and is noted (ok() turns false), and the reading goes on:
// a caller that keeps what it can (a host file) loses only that member, one
// that must be all or nothing (token claims) checks ok().
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/configuration/records.h"
#include "sdk/configuration/timestamp.h"

namespace sdk::configuration {

class FieldReader {
 public:
  // A value that is neither an object nor null fails at once.
  explicit FieldReader(const nlohmann::json& value);

  FieldReader& String(const char* key, std::string& out);
  FieldReader& Bool(const char* key, bool& out);
  FieldReader& Int(const char* key, std::int64_t& out);
  FieldReader& Uint(const char* key, std::uint64_t& out);
  // An RFC 3339 text.
  FieldReader& Time(const char* key, Timestamp& out);
  // Whole seconds since the epoch, as a local time.
  FieldReader& UnixSeconds(const char* key, Timestamp& out);
  // Null empties the list (none); an array replaces it. One element of the
  // wrong kind makes the whole member odd.
  FieldReader& PluginRepos(const char* key, std::optional<std::vector<PluginRepo>>& out);
  // A nested object read into an existing record by fill(reader).
  template <class F>
  FieldReader& Object(const char* key, F&& fill) {
    if (const nlohmann::json* m = Member(key)) {
      FieldReader nested(*m);
      fill(nested);
      if (!nested.ok()) ok_ = false;
    }
    return *this;
  }

  bool ok() const { return ok_; }

 private:
  const nlohmann::json* Member(const char* key);

  const nlohmann::json* object_ = nullptr;
  bool ok_ = true;
};

}  // namespace sdk::configuration
