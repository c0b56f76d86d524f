// The context the runtime hands to the plug-in: the host's login, targets,
// preferences, names and the plug-in's own store.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sdk/configuration/records.h"
#include "sdk/errors/error.h"
#include "sdk/plugin/plugin_config.h"

namespace sdk::plugin {

class CFContext;

class PluginContext {
 public:
  virtual ~PluginContext() = default;

  virtual std::string APIEndpoint() = 0;
  virtual CFContext& CF() = 0;
  virtual std::string CFEEEnvID() = 0;
  virtual std::string CLIName() = 0;
  virtual std::string CloudName() = 0;
  virtual std::string CloudType() = 0;
  virtual std::string ColorEnabled() = 0;
  virtual std::string CommandNamespace() = 0;
  virtual std::string ConsoleEndpoint() = 0;
  virtual configuration::Account CurrentAccount() = 0;
  virtual configuration::Region CurrentRegion() = 0;
  virtual configuration::ResourceGroup CurrentResourceGroup() = 0;
  virtual std::int64_t HTTPTimeout() = 0;
  virtual bool HasAPIEndpoint() = 0;
  virtual bool HasTargetedAccount() = 0;
  virtual bool HasTargetedCF() = 0;
  virtual bool HasTargetedCFEE() = 0;
  virtual bool HasTargetedPublicCF() = 0;
  virtual bool HasTargetedRegion() = 0;
  virtual bool HasTargetedResourceGroup() = 0;
  virtual std::string IAMEndpoint() = 0;
  virtual std::string IAMRefreshToken() = 0;
  virtual std::string IAMToken() = 0;
  virtual std::string QuorlAccountID() = 0;
  virtual bool IsLoggedIn() = 0;
  virtual bool IsLoggedInWithServiceID() = 0;
  virtual bool IsSSLDisabled() = 0;
  virtual std::string Locale() = 0;
  virtual PluginConfig& GetPluginConfig() = 0;  // the store, the same object on every call
  virtual std::string PluginDirectory() = 0;
  virtual Result<std::string> RefreshIAMToken() = 0;
  virtual std::string Trace() = 0;
  virtual std::string UserEmail() = 0;
  virtual bool VersionCheckEnabled() = 0;

  // Notices for the user that have not been shown yet (translated, one line
  // each): a store file that was not a JSON object and was set aside when
  // the update check wrote the store. The plug-in shows them after the check.
  virtual std::vector<std::string> TakeNotices() { return {}; }
};

// Builds the context over the host configuration for the named plug-in.
// Configuration errors are fatal ("configuration error: " and the cause).
std::shared_ptr<PluginContext> InitPluginContext(const std::string& pluginName);

}  // namespace sdk::plugin
