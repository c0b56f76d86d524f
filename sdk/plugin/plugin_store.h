// The plug-in's own key/value store: "config.json" in the plug-in directory,
// loaded on first use and rewritten whole on every change.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "sdk/configuration/persistor.h"
#include "sdk/plugin/plugin_config.h"

namespace sdk::plugin {

class PluginStore final : public PluginConfig {
 public:
  // A DiskPersistor over path (undecodable files are kept, see
  // DiskPersistor), telling notify when one is set aside.
  explicit PluginStore(const std::string& path, configuration::DiskPersistor::Notify notify = nullptr);
  explicit PluginStore(std::unique_ptr<configuration::Persistor> persistor);

  // A permission error on the first load is fatal, with the error's text.
  std::optional<Value> Get(const std::string& key) override;
  Value GetWithDefault(const std::string& key, Value defaultValue) override;
  bool Exists(const std::string& key) override;
  // The change stays in memory even when saving it fails.
  Error Set(const std::string& key, Value value) override;
  Error Erase(const std::string& key) override;

  Typed<std::string> GetString(const std::string& key) override;
  Typed<std::string> GetStringWithDefault(const std::string& key, std::string defaultValue) override;
  Typed<bool> GetBool(const std::string& key) override;
  Typed<bool> GetBoolWithDefault(const std::string& key, bool defaultValue) override;
  Typed<std::int64_t> GetInt(const std::string& key) override;
  Typed<std::int64_t> GetIntWithDefault(const std::string& key, std::int64_t defaultValue) override;
  Typed<double> GetFloat(const std::string& key) override;
  Typed<double> GetFloatWithDefault(const std::string& key, double defaultValue) override;
  Typed<std::vector<std::string>> GetStringSlice(const std::string& key) override;
  Typed<std::vector<std::int64_t>> GetIntSlice(const std::string& key) override;
  Typed<std::vector<double>> GetFloatSlice(const std::string& key) override;
  Typed<std::map<std::string, Value>> GetStringMap(const std::string& key) override;
  Typed<std::map<std::string, std::string>> GetStringMapString(const std::string& key) override;
  // The stored array unchanged.
  Typed<std::vector<Value>> GetSlice(const std::string& key);

 private:
  // The key map as the file holds it: keys in ascending byte order.
  class Data final : public configuration::DataInterface {
   public:
    Result<std::string> Marshal() override;
    // Numbers are held as 64-bit floating-point numbers, as read.
    Error Unmarshal(std::string_view bytes) override;
    Value map = Value::object();
  };

  void EnsureLoaded();
  Error Change(const std::function<void(Value&)>& change);

  Data data_;
  std::unique_ptr<configuration::Persistor> persistor_;
  std::once_flag loaded_;
  std::shared_mutex mutex_;
};

}  // namespace sdk::plugin
