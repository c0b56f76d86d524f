/*
 * Reads typed fields out of a decoded JSON object. Each reader looks its key up through Member,
 * which treats a missing or null member as absent. When the value's kind fits, it is converted
 * into the output. Otherwise ok_ is cleared and the output is left as it was. Plugin repository
 * elements and nested objects are read by a second FieldReader, and its failure marks the outer
 * one.
 */
#include "sdk/configuration/field_reader.h"

#include <limits>

namespace sdk::configuration {
namespace {

// A whole number within 64 bits.
std::optional<std::int64_t> AsInt(const nlohmann::json& m) {
  // nlohmann holds a parsed non-negative integer as unsigned, so the second branch is the common
  // one. It fits only up to INT64_MAX: 5 yields 5, while 2^63 yields nullopt.
  if (m.is_number_integer() && !m.is_number_unsigned()) return m.get<std::int64_t>();
  if (m.is_number_unsigned() &&
      m.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return static_cast<std::int64_t>(m.get<std::uint64_t>());
  }
  return std::nullopt;
}

}  // namespace

FieldReader::FieldReader(const nlohmann::json& value) {
  if (value.is_object()) {
    object_ = &value;
  } else if (!value.is_null()) {
    ok_ = false;
  }
}

const nlohmann::json* FieldReader::Member(const char* key) {
  if (object_ == nullptr) return nullptr;
  auto it = object_->find(key);
  if (it == object_->end() || it->is_null()) return nullptr;
  return &*it;
}

FieldReader& FieldReader::String(const char* key, std::string& out) {
  if (const nlohmann::json* m = Member(key)) {
    if (m->is_string()) {
      out = m->get_ref<const std::string&>();
    } else {
      ok_ = false;
    }
  }
  return *this;
}

FieldReader& FieldReader::Bool(const char* key, bool& out) {
  if (const nlohmann::json* m = Member(key)) {
    if (m->is_boolean()) {
      out = m->get<bool>();
    } else {
      ok_ = false;
    }
  }
  return *this;
}

FieldReader& FieldReader::Int(const char* key, std::int64_t& out) {
  if (const nlohmann::json* m = Member(key)) {
    if (std::optional<std::int64_t> v = AsInt(*m)) {
      out = *v;
    } else {
      ok_ = false;
    }
  }
  return *this;
}

FieldReader& FieldReader::Uint(const char* key, std::uint64_t& out) {
  if (const nlohmann::json* m = Member(key)) {
    if (m->is_number_unsigned()) {
      out = m->get<std::uint64_t>();
    } else if (m->is_number_integer() && m->get<std::int64_t>() >= 0) {
      out = static_cast<std::uint64_t>(m->get<std::int64_t>());
    } else {
      ok_ = false;
    }
  }
  return *this;
}

FieldReader& FieldReader::Time(const char* key, Timestamp& out) {
  if (const nlohmann::json* m = Member(key)) {
    std::optional<Timestamp> t;
    // A non-string member and a text that ParseRFC3339 rejects both leave t empty and count as
    // odd.
    if (m->is_string()) t = Timestamp::ParseRFC3339(m->get_ref<const std::string&>());
    if (t) {
      out = *t;
    } else {
      ok_ = false;
    }
  }
  return *this;
}

FieldReader& FieldReader::UnixSeconds(const char* key, Timestamp& out) {
  if (const nlohmann::json* m = Member(key)) {
    if (std::optional<std::int64_t> v = AsInt(*m)) {
      out = Timestamp::FromUnixLocal(*v);
    } else {
      ok_ = false;
    }
  }
  return *this;
}

FieldReader& FieldReader::PluginRepos(const char* key, std::optional<std::vector<PluginRepo>>& out) {
  // Unlike Member, this method treats null as meaningful, since it resets the list, so it looks
  // the key up itself.
  if (object_ == nullptr) return *this;
  auto it = object_->find(key);
  if (it == object_->end()) return *this;
  if (it->is_null()) {
    out.reset();
    return *this;
  }
  if (!it->is_array()) {
    ok_ = false;
    return *this;
  }
  // Elements are gathered apart so that one odd element, such as a URL of 5, leaves out untouched
  // and fails the whole member.
  std::vector<PluginRepo> repos;
  repos.reserve(it->size());
  for (const auto& element : *it) {
    PluginRepo repo;
    FieldReader r(element);
    r.String("Name", repo.Name).String("URL", repo.URL);
    if (!r.ok()) {
      ok_ = false;
      return *this;
    }
    repos.push_back(std::move(repo));
  }
  out = std::move(repos);
  return *this;
}

}  // namespace sdk::configuration
