// Placeholder context until the configuration repository lands: environment
// values work, host-configuration values are empty, the store lives in memory.
#include "sdk/plugin/plugin_context.h"

#include <cstdlib>

namespace sdk::plugin {
namespace {

std::string FirstEnv(const char* current, const char* older) {
  for (const char* name : {current, older}) {
    if (name == nullptr) continue;
    const char* v = std::getenv(name);
    if (v != nullptr && *v != '\0') return v;
  }
  return "";
}

class MemoryConfig final : public PluginConfig {
 public:
  std::optional<Value> Get(const std::string& key) override {
    auto it = values_.find(key);
    if (it == values_.end() || it->second.is_null()) return std::nullopt;
    return it->second;
  }
  Value GetWithDefault(const std::string& key, Value d) override { return Get(key).value_or(std::move(d)); }
  bool Exists(const std::string& key) override { return Get(key).has_value(); }
  Error Set(const std::string& key, Value value) override {
    values_[key] = std::move(value);
    return {};
  }
  Error Erase(const std::string& key) override {
    values_.erase(key);
    return {};
  }
  Typed<std::string> GetString(const std::string& key) override { return GetStringWithDefault(key, ""); }
  Typed<std::string> GetStringWithDefault(const std::string& key, std::string d) override {
    auto v = Get(key);
    return {v && v->is_string() ? v->get<std::string>() : d, {}};
  }
  Typed<bool> GetBool(const std::string& key) override { return GetBoolWithDefault(key, false); }
  Typed<bool> GetBoolWithDefault(const std::string&, bool d) override { return {d, {}}; }
  Typed<std::int64_t> GetInt(const std::string& key) override { return GetIntWithDefault(key, 0); }
  Typed<std::int64_t> GetIntWithDefault(const std::string&, std::int64_t d) override { return {d, {}}; }
  Typed<double> GetFloat(const std::string& key) override { return GetFloatWithDefault(key, 0); }
  Typed<double> GetFloatWithDefault(const std::string&, double d) override { return {d, {}}; }
  Typed<std::vector<std::string>> GetStringSlice(const std::string&) override { return {}; }
  Typed<std::vector<std::int64_t>> GetIntSlice(const std::string&) override { return {}; }
  Typed<std::vector<double>> GetFloatSlice(const std::string&) override { return {}; }
  Typed<std::map<std::string, Value>> GetStringMap(const std::string&) override { return {}; }
  Typed<std::map<std::string, std::string>> GetStringMapString(const std::string&) override { return {}; }

 private:
  std::map<std::string, Value> values_;
};

class EnvironmentContext final : public PluginContext {
 public:
  explicit EnvironmentContext(std::string dir) : dir_(std::move(dir)) {}
  std::string APIEndpoint() override { return ""; }
  CFContext& CF() override { Fatal("Cloud Foundry view is not available yet"); }
  std::string CFEEEnvID() override { return ""; }
  std::string CLIName() override { return FirstEnv("SKYRUN_CLI", "ZEPHRA_CLI"); }
  std::string CloudName() override { return ""; }
  std::string CloudType() override { return ""; }
  std::string ColorEnabled() override { return FirstEnv("SKYRUN_COLOR", "ZEPHRA_COLOR"); }
  std::string CommandNamespace() override { return FirstEnv("SKYRUN_PLUGIN_NAMESPACE", "ZEPHRA_PLUGIN_NAMESPACE"); }
  std::string ConsoleEndpoint() override { return ""; }
  configuration::Account CurrentAccount() override { return {}; }
  configuration::Region CurrentRegion() override { return {}; }
  configuration::ResourceGroup CurrentResourceGroup() override { return {}; }
  std::int64_t HTTPTimeout() override { return 0; }
  bool HasAPIEndpoint() override { return false; }
  bool HasTargetedAccount() override { return false; }
  bool HasTargetedCF() override { return false; }
  bool HasTargetedCFEE() override { return false; }
  bool HasTargetedPublicCF() override { return false; }
  bool HasTargetedRegion() override { return false; }
  bool HasTargetedResourceGroup() override { return false; }
  std::string IAMEndpoint() override { return ""; }
  std::string IAMRefreshToken() override { return ""; }
  std::string IAMToken() override { return ""; }
  std::string QuorlAccountID() override { return ""; }
  bool IsLoggedIn() override { return false; }
  bool IsLoggedInWithServiceID() override { return false; }
  bool IsSSLDisabled() override { return false; }
  std::string Locale() override { return ""; }
  PluginConfig& GetPluginConfig() override { return config_; }
  std::string PluginDirectory() override { return dir_; }
  Result<std::string> RefreshIAMToken() override { return Error::New("token refresh is not available yet"); }
  std::string Trace() override { return FirstEnv("SKYRUN_TRACE", "ZEPHRA_TRACE"); }
  std::string UserEmail() override { return ""; }
  bool VersionCheckEnabled() override { return true; }

 private:
  std::string dir_;
  MemoryConfig config_;
};

}  // namespace

std::shared_ptr<PluginContext> InitPluginContext(const std::string& pluginName) {
  return std::make_shared<EnvironmentContext>(pluginName);
}

}  // namespace sdk::plugin
