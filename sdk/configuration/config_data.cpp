#include "sdk/configuration/config_data.h"

#include "sdk/configuration/field_reader.h"
#include "sdk/configuration/json_text.h"

namespace sdk::configuration {
namespace {

using nlohmann::ordered_json;

Result<ordered_json> TimeJSON(const Timestamp& t) {
  std::optional<std::string> text = t.FormatRFC3339();
  if (!text) return Error::New("Time.MarshalJSON: year outside of range [0,9999]");
  return ordered_json(*text);
}

ordered_json ReposJSON(const std::optional<std::vector<PluginRepo>>& repos) {
  if (!repos) return nullptr;
  ordered_json list = ordered_json::array();
  for (const PluginRepo& r : *repos) list.push_back(ordered_json{{"Name", r.Name}, {"URL", r.URL}});
  return list;
}

// Numbers keep their text: a token write puts back every value it does not
// own as the file wrote it.
Result<nlohmann::json> ParseObject(std::string_view bytes) {
  std::optional<nlohmann::json> value = ParseJSONKeepingNumbers(bytes);
  if (!value) return Error::New("the file is not valid JSON");
  if (!value->is_object() && !value->is_null()) return Error::New("the file does not hold a JSON object");
  return std::move(*value);
}

nlohmann::json AsRaw(nlohmann::json value) {
  return value.is_object() ? std::move(value) : nlohmann::json::object();
}

void ReadAccount(FieldReader& r, Account& a) { r.String("GUID", a.GUID).String("Name", a.Name).String("Owner", a.Owner); }

void ReadResourceGroup(FieldReader& r, ResourceGroup& g) {
  r.String("GUID", g.GUID).String("Name", g.Name).String("State", g.State).Bool("Default", g.Default).String("QuotaID", g.QuotaID);
}

void ReadOrganization(FieldReader& r, OrganizationFields& o) {
  r.String("GUID", o.GUID).String("Name", o.Name).Object("QuotaDefinition", [&](FieldReader& q) {
    QuotaFields& f = o.QuotaDefinition;
    q.String("guid", f.GUID)
        .String("name", f.Name)
        .Int("memory_limit", f.MemoryLimit)
        .Int("instance_memory_limit", f.InstanceMemoryLimit)
        .Int("total_routes", f.RoutesLimit)
        .Int("total_services", f.ServicesLimit)
        .Bool("non_basic_services_allowed", f.NonBasicServicesAllowed)
        .Int("app_instance_limit", f.AppInstanceLimit);
  });
}

void ReadSpace(FieldReader& r, SpaceFields& s) {
  r.String("GUID", s.GUID).String("Name", s.Name).Bool("AllowSSH", s.AllowSSH);
}

ordered_json QuotaJSON(const QuotaFields& q) {
  ordered_json j = ordered_json::object();
  if (!q.GUID.empty()) j["guid"] = q.GUID;
  j["name"] = q.Name;
  j["memory_limit"] = q.MemoryLimit;
  j["instance_memory_limit"] = q.InstanceMemoryLimit;
  j["total_routes"] = q.RoutesLimit;
  j["total_services"] = q.ServicesLimit;
  j["non_basic_services_allowed"] = q.NonBasicServicesAllowed;
  j["app_instance_limit"] = q.AppInstanceLimit;
  return j;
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
  return it != map_.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Result<ordered_json> VexaConfigData::ToJSON() const {
  Result<ordered_json> loginAt = TimeJSON(LoginAt);
  if (!loginAt.ok()) return loginAt.error();
  ordered_json j = ordered_json::object();
  j["APIEndpoint"] = APIEndpoint;
  j["ConsoleEndpoint"] = ConsoleEndpoint;
  j["CloudType"] = CloudType;
  j["CloudName"] = CloudName;
  j["Region"] = Region;
  j["RegionID"] = RegionID;
  j["IAMEndpoint"] = IAMEndpoint;
  j["IAMToken"] = IAMToken;
  j["IAMRefreshToken"] = IAMRefreshToken;
  j["Account"] = ordered_json{{"GUID", Account.GUID}, {"Name", Account.Name}, {"Owner", Account.Owner}};
  j["ResourceGroup"] = ordered_json{{"GUID", ResourceGroup.GUID},
                                    {"Name", ResourceGroup.Name},
                                    {"State", ResourceGroup.State},
                                    {"Default", ResourceGroup.Default},
                                    {"QuotaID", ResourceGroup.QuotaID}};
  j["LoginAt"] = std::move(loginAt).value();
  j["CFEETargeted"] = CFEETargeted;
  j["CFEEEnvID"] = CFEEEnvID;
  j["PluginRepos"] = ReposJSON(PluginRepos);
  j["SSLDisabled"] = SSLDisabled;
  j["Locale"] = Locale;
  j["Trace"] = Trace;
  j["ColorEnabled"] = ColorEnabled;
  j["HTTPTimeout"] = HTTPTimeout;
  j["CLIInfoEndpoint"] = CLIInfoEndpoint;
  j["CheckCLIVersionDisabled"] = CheckCLIVersionDisabled;
  j["UsageStatsDisabled"] = UsageStatsDisabled;
  j["SDKVersion"] = SDKVersion;
  j["UpdateCheckInterval"] = UpdateCheckInterval.count();
  j["UpdateRetryCheckInterval"] = UpdateRetryCheckInterval.count();
  j["UpdateNotificationInterval"] = UpdateNotificationInterval.count();
  return j;
}

Result<std::string> VexaConfigData::Marshal() {
  Result<ordered_json> j = ToJSON();
  if (!j.ok()) return j.error();
  return EncodeIndented(j.value());
}

Error VexaConfigData::Unmarshal(std::string_view bytes) {
  Result<nlohmann::json> value = ParseObject(bytes);
  if (!value.ok()) return value.error();
  std::int64_t check = UpdateCheckInterval.count();
  std::int64_t retry = UpdateRetryCheckInterval.count();
  std::int64_t notify = UpdateNotificationInterval.count();
  FieldReader r(value.value());
  r.String("APIEndpoint", APIEndpoint)
      .String("ConsoleEndpoint", ConsoleEndpoint)
      .String("CloudType", CloudType)
      .String("CloudName", CloudName)
      .String("Region", Region)
      .String("RegionID", RegionID)
      .String("IAMEndpoint", IAMEndpoint)
      .String("IAMToken", IAMToken)
      .String("IAMRefreshToken", IAMRefreshToken)
      .Object("Account", [&](FieldReader& a) { ReadAccount(a, Account); })
      .Object("ResourceGroup", [&](FieldReader& g) { ReadResourceGroup(g, ResourceGroup); })
      .Time("LoginAt", LoginAt)
      .Bool("CFEETargeted", CFEETargeted)
      .String("CFEEEnvID", CFEEEnvID)
      .PluginRepos("PluginRepos", PluginRepos)
      .Bool("SSLDisabled", SSLDisabled)
      .String("Locale", Locale)
      .String("Trace", Trace)
      .String("ColorEnabled", ColorEnabled)
      .Int("HTTPTimeout", HTTPTimeout)
      .String("CLIInfoEndpoint", CLIInfoEndpoint)
      .Bool("CheckCLIVersionDisabled", CheckCLIVersionDisabled)
      .Bool("UsageStatsDisabled", UsageStatsDisabled)
      .String("SDKVersion", SDKVersion)
      .Int("UpdateCheckInterval", check)
      .Int("UpdateRetryCheckInterval", retry)
      .Int("UpdateNotificationInterval", notify);
  UpdateCheckInterval = std::chrono::nanoseconds(check);
  UpdateRetryCheckInterval = std::chrono::nanoseconds(retry);
  UpdateNotificationInterval = std::chrono::nanoseconds(notify);
  // A member in a form this record does not take (a newer host may write
  // one) is only not read: the file stays the host's, and raw keeps it.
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
  raw.Map() = nlohmann::json(j.value());
  return {};
}

Result<ordered_json> CFConfigData::ToJSON() const {
  Result<ordered_json> loginAt = TimeJSON(LoginAt);
  if (!loginAt.ok()) return loginAt.error();
  ordered_json j = ordered_json::object();
  j["ConfigVersion"] = ConfigVersion;
  j["Target"] = Target;
  j["APIVersion"] = APIVersion;
  j["AuthorizationEndpoint"] = AuthorizationEndpoint;
  j["LoggregatorEndpoint"] = LoggregatorEndpoint;
  j["DopplerEndpoint"] = DopplerEndpoint;
  j["UaaEndpoint"] = UaaEndpoint;
  j["RoutingAPIEndpoint"] = RoutingAPIEndpoint;
  j["LoginAt"] = std::move(loginAt).value();
  j["AccessToken"] = AccessToken;
  j["RefreshToken"] = RefreshToken;
  j["UAAOAuthClient"] = UAAOAuthClient;
  j["UAAOAuthClientSecret"] = UAAOAuthClientSecret;
  j["SSHOAuthClient"] = SSHOAuthClient;
  j["OrganizationFields"] = ordered_json{{"GUID", OrganizationFields.GUID},
                                         {"Name", OrganizationFields.Name},
                                         {"QuotaDefinition", QuotaJSON(OrganizationFields.QuotaDefinition)}};
  j["SpaceFields"] =
      ordered_json{{"GUID", SpaceFields.GUID}, {"Name", SpaceFields.Name}, {"AllowSSH", SpaceFields.AllowSSH}};
  j["SSLDisabled"] = SSLDisabled;
  j["AsyncTimeout"] = AsyncTimeout;
  j["Trace"] = Trace;
  j["ColorEnabled"] = ColorEnabled;
  j["Locale"] = Locale;
  j["PluginRepos"] = ReposJSON(PluginRepos);
  j["MinCLIVersion"] = MinCLIVersion;
  j["MinRecommendedCLIVersion"] = MinRecommendedCLIVersion;
  return j;
}

Result<std::string> CFConfigData::Marshal() {
  ConfigVersion = kConfigVersion;
  Result<ordered_json> j = ToJSON();
  if (!j.ok()) return j.error();
  return EncodeIndented(j.value());
}

Error CFConfigData::Unmarshal(std::string_view bytes) {
  Result<nlohmann::json> value = ParseObject(bytes);
  if (!value.ok()) return value.error();
  FieldReader r(value.value());
  r.Int("ConfigVersion", ConfigVersion)
      .String("Target", Target)
      .String("APIVersion", APIVersion)
      .String("AuthorizationEndpoint", AuthorizationEndpoint)
      .String("LoggregatorEndpoint", LoggregatorEndpoint)
      .String("DopplerEndpoint", DopplerEndpoint)
      .String("UaaEndpoint", UaaEndpoint)
      .String("RoutingAPIEndpoint", RoutingAPIEndpoint)
      .Time("LoginAt", LoginAt)
      .String("AccessToken", AccessToken)
      .String("RefreshToken", RefreshToken)
      .String("UAAOAuthClient", UAAOAuthClient)
      .String("UAAOAuthClientSecret", UAAOAuthClientSecret)
      .String("SSHOAuthClient", SSHOAuthClient)
      .Object("OrganizationFields", [&](FieldReader& o) { ReadOrganization(o, OrganizationFields); })
      .Object("SpaceFields", [&](FieldReader& s) { ReadSpace(s, SpaceFields); })
      .Bool("SSLDisabled", SSLDisabled)
      .Uint("AsyncTimeout", AsyncTimeout)
      .String("Trace", Trace)
      .String("ColorEnabled", ColorEnabled)
      .String("Locale", Locale)
      .PluginRepos("PluginRepos", PluginRepos)
      .String("MinCLIVersion", MinCLIVersion)
      .String("MinRecommendedCLIVersion", MinRecommendedCLIVersion);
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
