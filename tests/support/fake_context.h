// In-memory stand-ins of the plug-in context and store for tests: every value
// is a public field, nothing reads the environment or the file system.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sdk/plugin/plugin_config.h"
#include "sdk/plugin/plugin_context.h"

namespace sdk::plugin {

// An in-memory key-value store. Every typed getter goes through Get, so a key holding JSON null
// reads as absent, and Set and Erase never return an error.
class FakePluginConfig final : public PluginConfig {
 public:
  // Stored values by key, which tests fill or inspect directly. A null value here acts like a
  // missing key for Get, Exists and every typed getter.
  std::map<std::string, Value> values;

  std::optional<Value> Get(const std::string& key) override {
    auto it = values.find(key);
    // Null counts as missing, so Exists is false and GetWithDefault returns its default for a key
    // that was set to null.
    if (it == values.end() || it->second.is_null()) return std::nullopt;
    return it->second;
  }
  Value GetWithDefault(const std::string& key, Value d) override { return Get(key).value_or(std::move(d)); }
  bool Exists(const std::string& key) override { return Get(key).has_value(); }
  Error Set(const std::string& key, Value value) override {
    values[key] = std::move(value);
    return {};
  }
  Error Erase(const std::string& key) override {
    // Erasing a key that is not there is not an error.
    values.erase(key);
    return {};
  }
  Typed<std::string> GetString(const std::string& key) override { return GetStringWithDefault(key, ""); }
  Typed<std::string> GetStringWithDefault(const std::string& key, std::string d) override {
    // A missing key gives the default with no error. A value of another kind gives the default
    // with an error: GetString on 5 yields "" and "fake store: wrong type for " plus the key.
    return Read<std::string>(key, std::move(d), &Value::is_string);
  }
  Typed<bool> GetBool(const std::string& key) override { return GetBoolWithDefault(key, false); }
  Typed<bool> GetBoolWithDefault(const std::string& key, bool d) override {
    return Read<bool>(key, d, &Value::is_boolean);
  }
  Typed<std::int64_t> GetInt(const std::string& key) override { return GetIntWithDefault(key, 0); }
  Typed<std::int64_t> GetIntWithDefault(const std::string& key, std::int64_t d) override {
    return Read<std::int64_t>(key, d, &Value::is_number_integer);
  }
  Typed<double> GetFloat(const std::string& key) override { return GetFloatWithDefault(key, 0); }
  Typed<double> GetFloatWithDefault(const std::string& key, double d) override {
    // is_number also accepts integers, so a stored 3 reads back as 3.0 without an error.
    return Read<double>(key, d, &Value::is_number);
  }
  Typed<std::vector<std::string>> GetStringSlice(const std::string& key) override {
    // Only the array check is made up front. An array holding an element of the wrong type fails
    // inside get and comes back as the empty default with the conversion's message.
    return Read<std::vector<std::string>>(key, {}, &Value::is_array);
  }
  Typed<std::vector<std::int64_t>> GetIntSlice(const std::string& key) override {
    return Read<std::vector<std::int64_t>>(key, {}, &Value::is_array);
  }
  Typed<std::vector<double>> GetFloatSlice(const std::string& key) override {
    return Read<std::vector<double>>(key, {}, &Value::is_array);
  }
  Typed<std::map<std::string, Value>> GetStringMap(const std::string& key) override {
    return Read<std::map<std::string, Value>>(key, {}, &Value::is_object);
  }
  Typed<std::map<std::string, std::string>> GetStringMapString(const std::string& key) override {
    return Read<std::map<std::string, std::string>>(key, {}, &Value::is_object);
  }

 private:
  // Shared by every typed getter. It returns d whenever the value is missing, of the wrong kind or
  // fails to convert; the error field is empty only in the first case.
  template <class T>
  Typed<T> Read(const std::string& key, T d, bool (Value::*is)() const noexcept) {
    auto v = Get(key);
    if (!v) return {std::move(d), {}};
    if (!((*v).*is)()) return {std::move(d), Error::New("fake store: wrong type for " + key)};
    try {
      return {v->get<T>(), {}};
    } catch (const std::exception& e) {
      return {std::move(d), Error::New(e.what())};
    }
  }
};

// A plug-in context whose answers are its public fields. The Has... and IsLoggedIn checks depend
// only on whether those fields are empty, and the Cloud Foundry, service ID and SSL questions
// always answer no.
class FakePluginContext : public PluginContext {
 public:
  // cliName starts as "skyrun". The other strings start empty, which the checks below read as not
  // set.
  std::string apiEndpoint, cliName = "skyrun", colorEnabled, commandNamespace, locale, trace;
  std::string iamToken, iamRefreshToken, iamEndpoint, pluginDirectory;
  configuration::Account account;
  configuration::Region region;
  configuration::ResourceGroup resourceGroup;
  FakePluginConfig config;
  std::vector<std::string> notices;

  std::string APIEndpoint() override { return apiEndpoint; }
  // Any call ends the test through Fatal, so code under test must not ask for the Cloud Foundry
  // view.
  CFContext& CF() override { Fatal("the fake context has no Cloud Foundry view"); }
  std::string CFEEEnvID() override { return ""; }
  std::string CLIName() override { return cliName; }
  std::string CloudName() override { return ""; }
  std::string CloudType() override { return ""; }
  std::string ColorEnabled() override { return colorEnabled; }
  std::string CommandNamespace() override { return commandNamespace; }
  std::string ConsoleEndpoint() override { return ""; }
  configuration::Account CurrentAccount() override { return account; }
  configuration::Region CurrentRegion() override { return region; }
  configuration::ResourceGroup CurrentResourceGroup() override { return resourceGroup; }
  // Always zero, since no field backs it.
  std::int64_t HTTPTimeout() override { return 0; }
  bool HasAPIEndpoint() override { return !apiEndpoint.empty(); }
  bool HasTargetedAccount() override { return !account.GUID.empty(); }
  bool HasTargetedCF() override { return false; }
  bool HasTargetedCFEE() override { return false; }
  bool HasTargetedPublicCF() override { return false; }
  bool HasTargetedRegion() override { return !region.Name.empty(); }
  bool HasTargetedResourceGroup() override { return !resourceGroup.GUID.empty(); }
  std::string IAMEndpoint() override { return iamEndpoint; }
  std::string IAMRefreshToken() override { return iamRefreshToken; }
  std::string IAMToken() override { return iamToken; }
  std::string QuorlAccountID() override { return ""; }
  bool IsLoggedIn() override { return !iamToken.empty(); }
  bool IsLoggedInWithServiceID() override { return false; }
  bool IsSSLDisabled() override { return false; }
  std::string Locale() override { return locale; }
  PluginConfig& GetPluginConfig() override { return config; }
  std::string PluginDirectory() override { return pluginDirectory; }
  // Always fails, so code that renews a token through this context takes its error path.
  Result<std::string> RefreshIAMToken() override {
    return Error::New("the fake context cannot refresh tokens");
  }
  std::string Trace() override { return trace; }
  std::string UserEmail() override { return ""; }
  bool VersionCheckEnabled() override { return false; }
  // Hands over the queued notices and leaves the list empty, so a second call returns none until
  // more are added.
  std::vector<std::string> TakeNotices() override { return std::exchange(notices, {}); }
};

}  // namespace sdk::plugin
