/*
 * Reads and writes the host and Cloud Foundry configuration files as typed records plus a raw copy
 * of the file's top-level object. Unmarshal decodes what it can into the fields named by each
 * record's Members and keeps the whole parsed object in raw, so a token write can keep members the
 * record does not know. PrepareFullWrite rebuilds raw from the record before a full write.
 * TakeTokens reloads the token fields from raw once the file has been read again.
 */
#include "sdk/configuration/config_data.h"

#include "sdk/configuration/json_text.h"
#include "sdk/json/parse.h"

namespace sdk::configuration {
namespace {

using nlohmann::ordered_json;

// Detects a nested record by its static Members, so Encode recurses into it instead of handing it
// to nlohmann::json.
template <class T>
concept HasMembers = requires(const T& r) { T::Members(r, [](const char*, const auto&, json::Omit) {}); };

// The record's members in their listed order, records within it as objects.
// Fails for a time outside years 0..9999.
template <class R>
Error Encode(ordered_json& out, const R& record) {
  out = ordered_json::object();
  Error failed;
  R::Members(record, [&](const char* key, const auto& field, json::Omit omit) {
    using T = std::decay_t<decltype(field)>;
    if constexpr (std::is_same_v<T, Timestamp>) {
      std::optional<std::string> text = field.FormatRFC3339();
      // The error is kept but encoding goes on with an empty text, so the object stays complete.
      // If several times fail, the last failure is the one returned.
      if (!text) failed = Error::New("Time.MarshalJSON: year outside of range [0,9999]");
      out[key] = text.value_or("");
    } else if constexpr (HasMembers<T>) {
      if (Error err = Encode(out[key], field)) failed = err;
    } else if constexpr (std::is_same_v<T, std::optional<std::vector<PluginRepo>>>) {
      // An absent list is written as null and an empty one as [], so the two stay apart on a round
      // trip.
      ordered_json& list = out[key] = nullptr;
      if (field) list = ordered_json::array();
      for (const PluginRepo& repo : field.value_or(std::vector<PluginRepo>{})) Encode(list.emplace_back(), repo);
    } else if constexpr (std::is_same_v<T, std::chrono::nanoseconds>) {
      // A duration is written as its count of nanoseconds, so one second becomes 1000000000.
      out[key] = field.count();
    } else if constexpr (std::is_same_v<T, std::string>) {
      // Every member the two records here list uses kNever, so their empty texts are still
      // written.
      if (omit == json::Omit::kNever || !field.empty()) out[key] = field;
    } else {
      out[key] = field;
    }
  });
  return failed;
}

template <class R>
Result<ordered_json> ToJSONObject(const R& record) {
  ordered_json out;
  if (Error err = Encode(out, record)) return err;
  return out;
}

// Numbers keep their text: a token write puts back every value it does not
// own as the file wrote it.
Result<nlohmann::json> ParseObject(std::string_view bytes) {
  Result<nlohmann::json> value = json::ParseJSON(bytes, {.keepNumberTexts = true});
  if (!value.ok()) return Error::New("the file is not valid JSON");
  // A null document passes and becomes an empty object in AsRaw.
  if (!value.value().is_object() && !value.value().is_null()) return Error::New("the file does not hold a JSON object");
  return std::move(value.value());
}

nlohmann::json AsRaw(nlohmann::json value) {
  return value.is_object() ? std::move(value) : nlohmann::json::object();
}

}  // namespace

std::string SDKVersionType::String() const {
  if (Major == 0 && Minor == 0 && Build == 0) return "";
  return std::to_string(Major) + "." + std::to_string(Minor) + "." + std::to_string(Build);
}

Result<std::string> RawData::Marshal() { return EncodeIndented(map_); }

Error RawData::Unmarshal(std::string_view bytes) {
  Result<nlohmann::json> value = ParseObject(bytes);
  if (!value.ok()) return value.error();
  map_ = AsRaw(std::move(value).value());
  return {};
}

void RawData::Put(const std::string& key, const std::string& value) { map_[key] = value; }

std::string RawData::Text(const std::string& key) const {
  auto it = map_.find(key);
  // A number or any other non-text member reads as empty, just as an absent one does.
  return it != map_.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Result<ordered_json> VexaConfigData::ToJSON() const { return ToJSONObject(*this); }

Result<std::string> VexaConfigData::Marshal() {
  Result<ordered_json> j = ToJSON();
  if (!j.ok()) return j.error();
  return EncodeIndented(j.value());
}

Error VexaConfigData::Unmarshal(std::string_view bytes) {
  Result<nlohmann::json> value = ParseObject(bytes);
  if (!value.ok()) return value.error();
  // A member in a form this record does not take (a newer host may write
  // one) is only not read: the file stays the host's, and raw keeps it.
  json::DecodeMembers(value.value(), *this, "VexaConfigData", json::Match::kExact);
  // raw is replaced whole, so a key dropped from the file since the last read is gone from raw
  // too.
  raw.Map() = AsRaw(std::move(value).value());
  return {};
}

void VexaConfigData::TakeTokens() {
  IAMToken = raw.Text("IAMToken");
  IAMRefreshToken = raw.Text("IAMRefreshToken");
}

Error VexaConfigData::PrepareFullWrite() {
  SDKVersion = kSDKVersion.String();
  Result<ordered_json> j = ToJSON();
  if (!j.ok()) return j.error();
  // The conversion to plain json drops the listed order, and raw's Marshal then writes the keys
  // sorted.
  raw.Map() = nlohmann::json(j.value());
  return {};
}

Result<ordered_json> CFConfigData::ToJSON() const { return ToJSONObject(*this); }

Result<std::string> CFConfigData::Marshal() {
  // A default record, with ConfigVersion 0, is stamped 3 before encoding and keeps that value
  // afterwards.
  ConfigVersion = kConfigVersion;
  Result<ordered_json> j = ToJSON();
  if (!j.ok()) return j.error();
  return EncodeIndented(j.value());
}

Error CFConfigData::Unmarshal(std::string_view bytes) {
  Result<nlohmann::json> value = ParseObject(bytes);
  if (!value.ok()) return value.error();
  json::DecodeMembers(value.value(), *this, "CFConfigData", json::Match::kExact);
  // A file that omits ConfigVersion keeps the default 0 and is rejected like any other version.
  // raw is not touched in that case, so it keeps its earlier content.
  if (ConfigVersion != kConfigVersion) {
    *this = CFConfigData{};
    return Error::New("the Cloud Foundry configuration has another format version");
  }
  raw.Map() = AsRaw(std::move(value).value());
  return {};
}

void CFConfigData::TakeTokens() {
  AccessToken = raw.Text("AccessToken");
  RefreshToken = raw.Text("RefreshToken");
}

Error CFConfigData::PrepareFullWrite() {
  ConfigVersion = kConfigVersion;
  Result<ordered_json> j = ToJSON();
  if (!j.ok()) return j.error();
  raw.Map() = nlohmann::json(j.value());
  return {};
}

}  // namespace sdk::configuration
