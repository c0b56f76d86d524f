// The plug-in's own typed key/value store ("config.json" in its directory).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/errors/error.h"

namespace sdk::plugin {

using Value = nlohmann::json;

// A typed read returns the converted value (or the default) and an error.
template <class T>
struct Typed {
  T value;
  Error error;
};

// A typed read found a value it cannot convert.
class PluginConfigInvalidTypeError final : public ErrorValue {
 public:
  PluginConfigInvalidTypeError(std::string key, std::string expectedType, Value value)
      : Key(std::move(key)), ExpectedType(std::move(expectedType)), StoredValue(std::move(value)) {}

  // "plugin config: invalid type of value for key '<key>', expected type
  // <type>, but got <type of the stored value>".
  std::string Message() const override;
  std::string TypeName() const override { return "*plugin.PluginConfigInvalidTypeError"; }

  std::string Key;
  std::string ExpectedType;  // "string", "bool", "int", "float", "[]string", ...
  Value StoredValue;         // for a list or map read, the whole list or map
};

// The name of a stored value's kind as the invalid-type error prints it:
// "float64", "string", "bool", "[]interface{}", "map[string]interface{}".
std::string ValueTypeName(const Value& value);

class PluginConfig {
 public:
  virtual ~PluginConfig() = default;

  // None when the key is absent or holds null.
  virtual std::optional<Value> Get(const std::string& key) = 0;
  virtual Value GetWithDefault(const std::string& key, Value defaultValue) = 0;
  virtual bool Exists(const std::string& key) = 0;
  virtual Error Set(const std::string& key, Value value) = 0;
  virtual Error Erase(const std::string& key) = 0;

  virtual Typed<std::string> GetString(const std::string& key) = 0;
  virtual Typed<std::string> GetStringWithDefault(const std::string& key, std::string defaultValue) = 0;
  virtual Typed<bool> GetBool(const std::string& key) = 0;
  virtual Typed<bool> GetBoolWithDefault(const std::string& key, bool defaultValue) = 0;
  virtual Typed<std::int64_t> GetInt(const std::string& key) = 0;
  virtual Typed<std::int64_t> GetIntWithDefault(const std::string& key, std::int64_t defaultValue) = 0;
  virtual Typed<double> GetFloat(const std::string& key) = 0;
  virtual Typed<double> GetFloatWithDefault(const std::string& key, double defaultValue) = 0;
  virtual Typed<std::vector<std::string>> GetStringSlice(const std::string& key) = 0;
  virtual Typed<std::vector<std::int64_t>> GetIntSlice(const std::string& key) = 0;
  virtual Typed<std::vector<double>> GetFloatSlice(const std::string& key) = 0;
  virtual Typed<std::map<std::string, Value>> GetStringMap(const std::string& key) = 0;
  virtual Typed<std::map<std::string, std::string>> GetStringMapString(const std::string& key) = 0;
};

}  // namespace sdk::plugin
