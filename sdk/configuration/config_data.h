// The two configuration records as their files hold them.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/configuration/persistor.h"
#include "sdk/configuration/records.h"
#include "sdk/configuration/timestamp.h"

namespace sdk::configuration {

// The SDK version that a full write stamps into the host file.
struct SDKVersionType {
  int Major = 0;
  int Minor = 0;
  int Build = 0;
  // "%d.%d.%d"; empty when all three are zero.
  std::string String() const;
};
inline constexpr SDKVersionType kSDKVersion{0, 4, 0};

// The file's top-level members as last read or last fully written, so that a
// token write keeps what this record does not know.
class RawData final : public DataInterface {
 public:
  nlohmann::json& Map() { return map_; }
  const nlohmann::json& Map() const { return map_; }
  // Keys in ascending byte order.
  Result<std::string> Marshal() override;
  // Takes every member of the file. Content that is not a JSON object (or
  // null) changes nothing and is an error.
  Error Unmarshal(std::string_view bytes) override;

  void Put(const std::string& key, const std::string& value);
  // The member as a text; empty when absent or of another kind.
  std::string Text(const std::string& key) const;

 private:
  nlohmann::json map_ = nlohmann::json::object();
};

// The host configuration file ("config.json").
struct VexaConfigData final : DataInterface {
  std::string APIEndpoint;
  std::string ConsoleEndpoint;
  std::string CloudType;
  std::string CloudName;
  std::string Region;
  std::string RegionID;
  std::string IAMEndpoint;
  std::string IAMToken;
  std::string IAMRefreshToken;
  configuration::Account Account;
  configuration::ResourceGroup ResourceGroup;
  Timestamp LoginAt;
  bool CFEETargeted = false;
  std::string CFEEEnvID;
  std::optional<std::vector<PluginRepo>> PluginRepos;  // none: written as null
  bool SSLDisabled = false;
  std::string Locale;
  std::string Trace;
  std::string ColorEnabled;
  std::int64_t HTTPTimeout = 0;
  std::string CLIInfoEndpoint;
  bool CheckCLIVersionDisabled = false;
  bool UsageStatsDisabled = false;
  std::string SDKVersion;
  std::chrono::nanoseconds UpdateCheckInterval{0};
  std::chrono::nanoseconds UpdateRetryCheckInterval{0};
  std::chrono::nanoseconds UpdateNotificationInterval{0};

  RawData raw;

  // The members the file holds, in its order.
  template <class Self, class Visit>
  static void Members(Self& r, Visit&& visit) {
    visit("APIEndpoint", r.APIEndpoint, json::Omit::kNever);
    visit("ConsoleEndpoint", r.ConsoleEndpoint, json::Omit::kNever);
    visit("CloudType", r.CloudType, json::Omit::kNever);
    visit("CloudName", r.CloudName, json::Omit::kNever);
    visit("Region", r.Region, json::Omit::kNever);
    visit("RegionID", r.RegionID, json::Omit::kNever);
    visit("IAMEndpoint", r.IAMEndpoint, json::Omit::kNever);
    visit("IAMToken", r.IAMToken, json::Omit::kNever);
    visit("IAMRefreshToken", r.IAMRefreshToken, json::Omit::kNever);
    visit("Account", r.Account, json::Omit::kNever);
    visit("ResourceGroup", r.ResourceGroup, json::Omit::kNever);
    visit("LoginAt", r.LoginAt, json::Omit::kNever);
    visit("CFEETargeted", r.CFEETargeted, json::Omit::kNever);
    visit("CFEEEnvID", r.CFEEEnvID, json::Omit::kNever);
    visit("PluginRepos", r.PluginRepos, json::Omit::kNever);
    visit("SSLDisabled", r.SSLDisabled, json::Omit::kNever);
    visit("Locale", r.Locale, json::Omit::kNever);
    visit("Trace", r.Trace, json::Omit::kNever);
    visit("ColorEnabled", r.ColorEnabled, json::Omit::kNever);
    visit("HTTPTimeout", r.HTTPTimeout, json::Omit::kNever);
    visit("CLIInfoEndpoint", r.CLIInfoEndpoint, json::Omit::kNever);
    visit("CheckCLIVersionDisabled", r.CheckCLIVersionDisabled, json::Omit::kNever);
    visit("UsageStatsDisabled", r.UsageStatsDisabled, json::Omit::kNever);
    visit("SDKVersion", r.SDKVersion, json::Omit::kNever);
    visit("UpdateCheckInterval", r.UpdateCheckInterval, json::Omit::kNever);
    visit("UpdateRetryCheckInterval", r.UpdateRetryCheckInterval, json::Omit::kNever);
    visit("UpdateNotificationInterval", r.UpdateNotificationInterval, json::Omit::kNever);
  }

  // Members in their order. Fails for a time outside years 0..9999.
  Result<nlohmann::ordered_json> ToJSON() const;
  Result<std::string> Marshal() override;
  // Reads every member that it can into the record, skipping only those
  // of another form, and the whole object into raw. Fails only on content
  // that is not a JSON object (or null).
  Error Unmarshal(std::string_view bytes) override;
  // Before a full write: stamps SDKVersion and rebuilds raw from the record.
  Error PrepareFullWrite();
  // The two IAM tokens as raw holds them, after raw took in the file anew.
  void TakeTokens();
};

// The Cloud Foundry configuration file (".cf/config.json").
struct CFConfigData final : DataInterface {
  static constexpr std::int64_t kConfigVersion = 3;

  std::int64_t ConfigVersion = 0;
  std::string Target;
  std::string APIVersion;
  std::string AuthorizationEndpoint;
  std::string LoggregatorEndpoint;
  std::string DopplerEndpoint;
  std::string UaaEndpoint;
  std::string RoutingAPIEndpoint;
  Timestamp LoginAt;
  std::string AccessToken;
  std::string RefreshToken;
  std::string UAAOAuthClient;
  std::string UAAOAuthClientSecret;
  std::string SSHOAuthClient;
  configuration::OrganizationFields OrganizationFields;
  configuration::SpaceFields SpaceFields;
  bool SSLDisabled = false;
  std::uint64_t AsyncTimeout = 0;
  std::string Trace;
  std::string ColorEnabled;
  std::string Locale;
  std::optional<std::vector<PluginRepo>> PluginRepos;
  std::string MinCLIVersion;
  std::string MinRecommendedCLIVersion;

  RawData raw;

  template <class Self, class Visit>
  static void Members(Self& r, Visit&& visit) {
    visit("ConfigVersion", r.ConfigVersion, json::Omit::kNever);
    visit("Target", r.Target, json::Omit::kNever);
    visit("APIVersion", r.APIVersion, json::Omit::kNever);
    visit("AuthorizationEndpoint", r.AuthorizationEndpoint, json::Omit::kNever);
    visit("LoggregatorEndpoint", r.LoggregatorEndpoint, json::Omit::kNever);
    visit("DopplerEndpoint", r.DopplerEndpoint, json::Omit::kNever);
    visit("UaaEndpoint", r.UaaEndpoint, json::Omit::kNever);
    visit("RoutingAPIEndpoint", r.RoutingAPIEndpoint, json::Omit::kNever);
    visit("LoginAt", r.LoginAt, json::Omit::kNever);
    visit("AccessToken", r.AccessToken, json::Omit::kNever);
    visit("RefreshToken", r.RefreshToken, json::Omit::kNever);
    visit("UAAOAuthClient", r.UAAOAuthClient, json::Omit::kNever);
    visit("UAAOAuthClientSecret", r.UAAOAuthClientSecret, json::Omit::kNever);
    visit("SSHOAuthClient", r.SSHOAuthClient, json::Omit::kNever);
    visit("OrganizationFields", r.OrganizationFields, json::Omit::kNever);
    visit("SpaceFields", r.SpaceFields, json::Omit::kNever);
    visit("SSLDisabled", r.SSLDisabled, json::Omit::kNever);
    visit("AsyncTimeout", r.AsyncTimeout, json::Omit::kNever);
    visit("Trace", r.Trace, json::Omit::kNever);
    visit("ColorEnabled", r.ColorEnabled, json::Omit::kNever);
    visit("Locale", r.Locale, json::Omit::kNever);
    visit("PluginRepos", r.PluginRepos, json::Omit::kNever);
    visit("MinCLIVersion", r.MinCLIVersion, json::Omit::kNever);
    visit("MinRecommendedCLIVersion", r.MinRecommendedCLIVersion, json::Omit::kNever);
  }

  Result<nlohmann::ordered_json> ToJSON() const;
  // Always as version 3.
  Result<std::string> Marshal() override;
  // A file of another ConfigVersion resets the record to all-empty values and
  // is reported as not accepted, so that it is kept rather than overwritten.
  Error Unmarshal(std::string_view bytes) override;
  // Before a full write: rebuilds raw from the record.
  Error PrepareFullWrite();
  // The two UAA tokens as raw holds them, after raw took in the file anew.
  void TakeTokens();
};

}  // namespace sdk::configuration
