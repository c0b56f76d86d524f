/*
 * Backs a plug-in's key/value store with one JSON object held in memory and written through a
 * Persistor. Every read goes through Get, which takes a shared lock, loads the file once through
 * EnsureLoaded and treats a stored null as absent. Every write goes through Change, which takes
 * the exclusive lock, edits the object and saves it whole. The typed getters pass Get's result to
 * Convert with a rule for their type: an absent key gives the default with no error, and a value
 * the rule rejects gives the default plus an invalid-type error.
 */
#include "sdk/plugin/plugin_store.h"

#include "sdk/configuration/file_io.h"
#include "sdk/configuration/json_text.h"
#include "sdk/i18n/runtime_texts.h"
#include "sdk/json/parse.h"
#include "sdk/plugin/plugin_config_rules.h"

namespace sdk::plugin {
namespace {

// Rewrites every number, at any depth inside arrays and objects, as a double, so {"a": [1, {"b":
// 2}]} becomes {"a": [1.0, {"b": 2.0}]} and a stored 5 reads back as 5.0.
void NumbersToFloat(Value& value) {
  if (value.is_number()) {
    value = value.get<double>();
  } else if (value.is_structured()) {
    for (Value& element : value) NumbersToFloat(element);
  }
}

// The error carries the key, the expected type name and the stored value, and its message names
// the expected type and the kind of value found.
Error InvalidType(const std::string& key, const char* expected, const Value& value) {
  return Error::Make<PluginConfigInvalidTypeError>(key, expected, value);
}

// Three outcomes: absent gives the default and no error, a rejected value gives the default and
// the error, a converted value gives no error. A null never reaches rule because Get already
// reports it as absent.
template <class T, class Rule>
Typed<T> Convert(const std::optional<Value>& stored, const std::string& key, T defaultValue, const char* expected,
                 Rule rule) {
  if (!stored) return {std::move(defaultValue), {}};
  std::optional<T> converted = rule(*stored);
  if (!converted) return {std::move(defaultValue), InvalidType(key, expected, *stored)};
  return {std::move(*converted), {}};
}

// Turns an element rule into an all-or-nothing list rule: the first rejected element fails the
// whole list. For example, ["7", 8.9, "0x10"] converts as ints to 7, 8, 16 but fails as floats. A
// non-array is rejected outright.
template <class T, class ElementRule>
auto ListRule(ElementRule rule) {
  return [rule](const Value& v) -> std::optional<std::vector<T>> {
    if (!v.is_array()) return std::nullopt;
    std::vector<T> out;
    out.reserve(v.size());
    for (const Value& element : v) {
      std::optional<T> converted = rule(element);
      if (!converted) return std::nullopt;
      out.push_back(std::move(*converted));
    }
    return out;
  };
}

}  // namespace

// Encodes the whole map; the tests show two-space indentation with keys ascending at every depth.
Result<std::string> PluginStore::Data::Marshal() { return configuration::EncodeIndented(map); }

// Text that does not parse, or that holds something other than an object, returns an error and
// leaves map as it was. The persistor receives that error.
Error PluginStore::Data::Unmarshal(std::string_view bytes) {
  Result<Value> value = json::ParseJSON(bytes);
  if (!value.ok()) return Error::New("the plug-in configuration is not valid JSON");
  // A document of just null counts as no data: map keeps its contents and no error is returned.
  if (value.value().is_null()) return {};
  if (!value.value().is_object()) return Error::New("the plug-in configuration does not hold a JSON object");
  // Done before the move so that every loaded number is a double.
  NumbersToFloat(value.value());
  map = std::move(value.value());
  return {};
}

PluginStore::PluginStore(const std::string& path, configuration::DiskPersistor::Notify notify)
    : PluginStore(std::make_unique<configuration::DiskPersistor>(path, std::move(notify))) {}

PluginStore::PluginStore(std::unique_ptr<configuration::Persistor> persistor) : persistor_(std::move(persistor)) {}

// std::call_once runs Load at most once per store, and concurrent first callers wait for it. err
// is set only in the call that ran the load, so a failed load is reported once and never retried.
void PluginStore::EnsureLoaded() {
  Error err;
  std::call_once(loaded_, [&] { err = persistor_->Load(data_); });
  // Any other failure leaves an empty store; a later Set reports its save.
  if (err && configuration::IsPermissionError(err)) Fatal(err.Message());
}

// Runs under the shared lock, so several readers may be inside at once while call_once keeps the
// load single. Returns a copy, and a stored null as absent.
std::optional<Value> PluginStore::Get(const std::string& key) {
  std::shared_lock lock(mutex_);
  EnsureLoaded();
  auto it = data_.map.find(key);
  if (it == data_.map.end() || it->is_null()) return std::nullopt;
  return *it;
}

Value PluginStore::GetWithDefault(const std::string& key, Value defaultValue) {
  std::optional<Value> v = Get(key);
  return v ? std::move(*v) : std::move(defaultValue);
}

// False both for a missing key and for a key holding null.
bool PluginStore::Exists(const std::string& key) { return Get(key).has_value(); }

// Edits the in-memory map and then saves the whole store, all under the exclusive lock, so no
// reader sees the map between the edit and the save. A save error comes back with a translated
// prefix.
Error PluginStore::Change(const std::function<void(Value&)>& change) {
  std::unique_lock lock(mutex_);
  EnsureLoaded();
  change(data_.map);
  if (Error err = persistor_->Save(data_)) {
    return Error::New(i18n::T("Unable to save plugin config: ") + err.Message());
  }
  return {};
}

Error PluginStore::Set(const std::string& key, Value value) {
  return Change([&](Value& map) { map[key] = std::move(value); });
}

// Erasing an absent key leaves the map unchanged but still saves it.
Error PluginStore::Erase(const std::string& key) {
  return Change([&](Value& map) { map.erase(key); });
}

// Without an explicit default these give empty text, false, 0 and 0.0.
Typed<std::string> PluginStore::GetString(const std::string& key) { return GetStringWithDefault(key, ""); }
Typed<std::string> PluginStore::GetStringWithDefault(const std::string& key, std::string defaultValue) {
  return Convert(Get(key), key, std::move(defaultValue), "string", [](const Value& v) { return StringRule(v); });
}

Typed<bool> PluginStore::GetBool(const std::string& key) { return GetBoolWithDefault(key, false); }
Typed<bool> PluginStore::GetBoolWithDefault(const std::string& key, bool defaultValue) {
  return Convert(Get(key), key, defaultValue, "bool", BoolRule);
}

Typed<std::int64_t> PluginStore::GetInt(const std::string& key) { return GetIntWithDefault(key, 0); }
Typed<std::int64_t> PluginStore::GetIntWithDefault(const std::string& key, std::int64_t defaultValue) {
  return Convert(Get(key), key, defaultValue, "int", IntRule);
}

Typed<double> PluginStore::GetFloat(const std::string& key) { return GetFloatWithDefault(key, 0); }
Typed<double> PluginStore::GetFloatWithDefault(const std::string& key, double defaultValue) {
  return Convert(Get(key), key, defaultValue, "float", FloatRule);
}

// StringRule gets its second argument set for elements; the tests show a null element read as
// empty text here.
Typed<std::vector<std::string>> PluginStore::GetStringSlice(const std::string& key) {
  return Convert(Get(key), key, std::vector<std::string>{}, "[]string",
                 ListRule<std::string>([](const Value& v) { return StringRule(v, true); }));
}

Typed<std::vector<std::int64_t>> PluginStore::GetIntSlice(const std::string& key) {
  return Convert(Get(key), key, std::vector<std::int64_t>{}, "[]int", ListRule<std::int64_t>(IntRule));
}

Typed<std::vector<double>> PluginStore::GetFloatSlice(const std::string& key) {
  return Convert(Get(key), key, std::vector<double>{}, "[]float64", ListRule<double>(FloatRule));
}

// The identity element rule accepts anything, so only a non-array is rejected.
Typed<std::vector<Value>> PluginStore::GetSlice(const std::string& key) {
  return Convert(Get(key), key, std::vector<Value>{}, "[]interface{}",
                 ListRule<Value>([](const Value& v) { return std::optional<Value>(v); }));
}

// Copies the object into a std::map, which orders entries by key; numbers stay doubles.
Typed<std::map<std::string, Value>> PluginStore::GetStringMap(const std::string& key) {
  return Convert(Get(key), key, std::map<std::string, Value>{}, "map[string]interface{}",
                 [](const Value& v) -> std::optional<std::map<std::string, Value>> {
                   if (!v.is_object()) return std::nullopt;
                   std::map<std::string, Value> out;
                   for (auto it = v.begin(); it != v.end(); ++it) out.emplace(it.key(), it.value());
                   return out;
                 });
}

// Every value must pass StringRule; one nested array or object fails the whole map, which comes
// back empty with the error.
Typed<std::map<std::string, std::string>> PluginStore::GetStringMapString(const std::string& key) {
  return Convert(Get(key), key, std::map<std::string, std::string>{}, "map[string]string",
                 [](const Value& v) -> std::optional<std::map<std::string, std::string>> {
                   if (!v.is_object()) return std::nullopt;
                   std::map<std::string, std::string> out;
                   for (auto it = v.begin(); it != v.end(); ++it) {
                     std::optional<std::string> s = StringRule(it.value(), true);
                     if (!s) return std::nullopt;
                     out.emplace(it.key(), std::move(*s));
                   }
                   return out;
                 });
}

}  // namespace sdk::plugin
