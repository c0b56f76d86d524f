// The host's configuration repository: typed, thread-safe access to the host
// configuration file and the Cloud Foundry configuration file.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sdk/configuration/config_holder.h"
#include "sdk/configuration/environment.h"
#include "sdk/configuration/persistor.h"
#include "sdk/configuration/records.h"
#include "sdk/configuration/timestamp.h"

namespace sdk::configuration {

// The token pair in a configuration file after a refresh offered its new pair.
struct StoredTokens {
  // false: the file no longer held the refresh token sent (token and
  // refreshToken are then the file's), or it was not ours to write (they
  // are the new pair, for this process only)
  bool written = false;
  std::string token;
  std::string refreshToken;
};

// The Cloud Foundry side of the repository.
class CFConfig {
 public:
  virtual ~CFConfig() = default;

  virtual std::string APIEndpoint() = 0;  // Target
  virtual std::string APIVersion() = 0;
  virtual std::string AuthenticationEndpoint() = 0;  // AuthorizationEndpoint
  virtual std::string DopplerEndpoint() = 0;
  virtual std::string LoggregatorEndpoint() = 0;
  virtual std::string UAAEndpoint() = 0;  // UaaEndpoint
  virtual std::string RoutingAPIEndpoint() = 0;
  virtual std::string SSHOAuthClient() = 0;
  virtual std::string MinCFCLIVersion() = 0;
  virtual std::string MinRecommendedCFCLIVersion() = 0;
  virtual std::string UAAToken() = 0;         // AccessToken
  virtual std::string UAARefreshToken() = 0;  // RefreshToken
  virtual Timestamp LoginAt() = 0;
  virtual OrganizationFields CurrentOrganization() = 0;
  virtual SpaceFields CurrentSpace() = 0;

  virtual void SetAPIEndpoint(const std::string& endpoint) = 0;
  virtual void SetAPIVersion(const std::string& version) = 0;
  virtual void SetAuthenticationEndpoint(const std::string& endpoint) = 0;
  virtual void SetDopplerEndpoint(const std::string& endpoint) = 0;
  virtual void SetLoggregatorEndpoint(const std::string& endpoint) = 0;
  virtual void SetUAAEndpoint(const std::string& endpoint) = 0;
  virtual void SetRoutingAPIEndpoint(const std::string& endpoint) = 0;
  virtual void SetSSHOAuthClient(const std::string& client) = 0;
  virtual void SetMinCFCLIVersion(const std::string& version) = 0;
  virtual void SetMinRecommendedCFCLIVersion(const std::string& version) = 0;
  virtual void SetLoginAt(const Timestamp& loginAt) = 0;
  virtual void SetOrganization(const OrganizationFields& org) = 0;
  virtual void SetSpace(const SpaceFields& space) = 0;
  virtual void SetUAAToken(const std::string& token) = 0;
  virtual void SetUAARefreshToken(const std::string& token) = 0;
  // The pair a refresh obtained with sentRefreshToken, both tokens in one
  // write so that the file never holds a pair that does not match. Under the
  // file's lock: when the file no longer holds sentRefreshToken (the user
  // logged out or in as someone else meanwhile), nothing is written and the
  // record takes the pair the file holds now. A file that stays unreadable
  // or keeps changing is left as it is.
  virtual StoredTokens ReplaceUAATokens(const std::string& sentRefreshToken, const std::string& token,
                                        const std::string& refreshToken) = 0;

  virtual bool HasAPIEndpoint() = 0;  // APIVersion and Target both set
  virtual bool HasTargetedOrganization() = 0;
  virtual bool HasTargetedSpace() = 0;
  virtual bool IsLoggedIn() = 0;
  virtual std::string UserEmail() = 0;
  virtual std::string UserGUID() = 0;
  virtual std::string Username() = 0;
  virtual void UnsetAPI() = 0;
  virtual void ClearSession() = 0;
};

class ReadWriter {
 public:
  virtual ~ReadWriter() = default;

  virtual std::string APIEndpoint() = 0;
  virtual std::string ConsoleEndpoint() = 0;
  virtual std::string CloudName() = 0;
  virtual std::string CloudType() = 0;
  virtual std::string IAMEndpoint() = 0;
  virtual std::string IAMToken() = 0;
  virtual std::string IAMRefreshToken() = 0;
  virtual std::string CFEEEnvID() = 0;
  virtual Timestamp LoginAt() = 0;
  virtual std::vector<configuration::PluginRepo> PluginRepos() = 0;
  virtual std::string Locale() = 0;
  virtual std::string Trace() = 0;
  virtual std::string ColorEnabled() = 0;
  virtual std::int64_t HTTPTimeout() = 0;
  virtual std::string CLIInfoEndpoint() = 0;
  virtual bool CheckCLIVersionDisabled() = 0;
  virtual bool UsageStatsDisabled() = 0;
  virtual std::string SDKVersion() = 0;
  virtual std::chrono::nanoseconds UpdateCheckInterval() = 0;
  virtual std::chrono::nanoseconds UpdateRetryCheckInterval() = 0;
  virtual std::chrono::nanoseconds UpdateNotificationInterval() = 0;
  virtual bool IsSSLDisabled() = 0;
  virtual Account CurrentAccount() = 0;
  virtual ResourceGroup CurrentResourceGroup() = 0;

  // Each makes a full write of the host file.
  virtual void SetAPIEndpoint(const std::string& endpoint) = 0;
  virtual void SetConsoleEndpoint(const std::string& endpoint) = 0;
  virtual void SetCloudName(const std::string& name) = 0;
  virtual void SetCloudType(const std::string& type) = 0;
  virtual void SetIAMEndpoint(const std::string& endpoint) = 0;
  virtual void SetCFEEEnvID(const std::string& id) = 0;
  virtual void SetCFEETargeted(bool targeted) = 0;
  virtual void SetCLIInfoEndpoint(const std::string& endpoint) = 0;
  virtual void SetCheckCLIVersionDisabled(bool disabled) = 0;
  virtual void SetHTTPTimeout(std::int64_t timeout) = 0;
  virtual void SetUsageStatsDisabled(bool disabled) = 0;
  virtual void SetUpdateCheckInterval(std::chrono::nanoseconds interval) = 0;
  virtual void SetUpdateRetryCheckInterval(std::chrono::nanoseconds interval) = 0;
  virtual void SetUpdateNotificationInterval(std::chrono::nanoseconds interval) = 0;
  virtual void SetLoginAt(const Timestamp& loginAt) = 0;
  virtual void SetAccount(const Account& account) = 0;
  virtual void SetResourceGroup(const ResourceGroup& group) = 0;

  // Both files, the host file first.
  virtual void SetLocale(const std::string& locale) = 0;
  virtual void SetTrace(const std::string& trace) = 0;
  virtual void SetColorEnabled(const std::string& enabled) = 0;
  virtual void SetSSLDisabled(bool disabled) = 0;

  // Token writes: only this key changes in the file.
  virtual void SetIAMToken(const std::string& token) = 0;
  virtual void SetIAMRefreshToken(const std::string& token) = 0;
  // The pair of a refresh, as CFConfig::ReplaceUAATokens.
  virtual StoredTokens ReplaceIAMTokens(const std::string& sentRefreshToken, const std::string& token,
                                        const std::string& refreshToken) = 0;

  virtual Region CurrentRegion() = 0;
  virtual void SetRegion(const Region& region) = 0;
  virtual bool HasAPIEndpoint() = 0;
  virtual bool HasTargetedAccount() = 0;
  virtual bool HasTargetedRegion() = 0;
  virtual bool HasTargetedResourceGroup() = 0;
  virtual bool HasTargetedCF() = 0;
  virtual bool HasTargetedCFEE() = 0;
  virtual bool HasTargetedPublicCF() = 0;
  virtual bool IsLoggedIn() = 0;
  virtual bool IsLoggedInWithServiceID() = 0;
  virtual std::string UserEmail() = 0;
  virtual std::string UserDisplayText() = 0;
  virtual std::string IAMID() = 0;
  virtual std::string QuorlAccountID() = 0;
  // The first entry whose name matches ignoring case; an empty entry and
  // false when there is none.
  virtual std::pair<configuration::PluginRepo, bool> PluginRepo(const std::string& name) = 0;
  virtual void SetPluginRepo(const configuration::PluginRepo& repo) = 0;
  virtual void UnsetPluginRepo(const std::string& name) = 0;
  virtual void UnsetAPI() = 0;
  virtual void ClearSession() = 0;
  virtual configuration::CFConfig& CFConfig() = 0;
};

// Values of the Cloud Foundry record that name outside things.
struct CFDefaults {
  std::string UAAOAuthClient = "cf";
  std::string CommunityRepoName = "CF-Community";
  std::string CommunityRepoURL = "https://plugins.cf-community.example";
};

// Resolves both file paths now; reads nothing until a value is needed.
// A file set aside is told to notify; a host file that is not a JSON object,
// to warn.
std::shared_ptr<ReadWriter> NewCoreConfig(ErrorHandler onError, const Environment& env = ProcessEnvironment(),
                                          const DiskPersistor::Notify& notify = nullptr,
                                          DiskPersistor::Warn warn = nullptr);
std::shared_ptr<ReadWriter> NewCoreConfigFromPersistor(std::unique_ptr<Persistor> cfPersistor,
                                                       std::unique_ptr<Persistor> hostPersistor,
                                                       ErrorHandler onError, const CFDefaults& defaults = {});

}  // namespace sdk::configuration
