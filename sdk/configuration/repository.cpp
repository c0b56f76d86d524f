/*
 * Implements the configuration repository on two ConfigHolder instances: one for the host record
 * and one for the Cloud Foundry record, each tied to its own Persistor. Repository answers the
 * host interface by copying single fields out of the host holder and writing them back.
 * CFConfigView answers the Cloud Foundry interface from the other holder and is reached through
 * Repository::CFConfig. Plain setters go through Write, while token setters and refresh pairs go
 * through WriteToken. The joint setters and Repository's unset and clear calls write the host
 * holder first and then the Cloud Foundry one. NewCoreConfigFromPersistor seeds the Cloud Foundry
 * record from CFDefaults before handing both persistors to the repository.
 */
#include "sdk/configuration/repository.h"

#include <utf8proc.h>

#include <algorithm>

#include "sdk/configuration/config_data.h"
#include "sdk/configuration/paths.h"
#include "sdk/configuration/token_info.h"

namespace sdk::configuration {
namespace {

using HostHolder = ConfigHolder<VexaConfigData>;
using CFHolder = ConfigHolder<CFConfigData>;

// Lower-cases every code point; bytes that are not UTF-8 stay as they are.
std::string Lower(const std::string& text) {
  // Lowercasing can change how many bytes a code point takes, so the reserve is only a hint and
  // append grows the string as needed.
  std::string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(text.size());
  // left counts the bytes still unread; each pass consumes either one whole code point or one
  // stray byte, so it reaches zero exactly and the loop ends.
  while (left > 0) {
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    // utf8proc_iterate returns a negative error for a malformed or cut-off sequence; its first
    // byte is copied unchanged and decoding resumes at the next byte, so an invalid byte after an
    // ASCII A comes out as a followed by that same byte.
    if (n <= 0) {
      out += static_cast<char>(*p);
      ++p;
      --left;
      continue;
    }
    // Four bytes hold any encoded code point, and utf8proc_encode_char returns how many it used:
    // ASCII Q becomes the one byte q, the two-byte Ö becomes the two-byte ö.
    utf8proc_uint8_t buf[4];
    const utf8proc_ssize_t m = utf8proc_encode_char(utf8proc_tolower(cp), buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(m));
    p += n;
    left -= n;
  }
  return out;
}

// A token changes in the record and in its raw entry, which a token write
// puts over the file as it is now.
template <class Data>
void PutToken(Data& d, std::string Data::*field, const char* key, const std::string& value) {
  // Both must change. Getters read the typed field, so a raw-only change would be invisible to
  // this process, and a field-only change would never reach the file through a token write.
  d.*field = value;
  d.raw.Put(key, value);
}

// A refresh must not undo what happened to the file while it was in flight:
// its pair is written only over the refresh token it was obtained with. A
// file that is not ours to write keeps what it holds, and the command goes on
// with the new pair.
template <class Data>
StoredTokens ReplacePair(ConfigHolder<Data>& holder, std::string Data::*tokenField, const char* tokenKey,
                         std::string Data::*refreshField, const char* refreshKey, const std::string& sent,
                         const std::string& token, const std::string& refreshToken) {
  // written starts false and both tokens empty; the lambda or the outcome checks below fill them
  // in.
  StoredTokens stored;
  // d is the record WriteToken hands in; returning false asks for nothing to be written, returning
  // true asks for the two raw entries PutToken set.
  const UpdateOutcome outcome = holder.WriteToken([&](Data& d) {
    // Example: a refresh sent old-r, but d now holds rt9 because the user logged out or in
    // meanwhile. The pair in d is reported back and the new pair is dropped, rather than
    // overwriting the newer login.
    if (d.*refreshField != sent) {
      stored.token = d.*tokenField;
      stored.refreshToken = d.*refreshField;
      return false;
    }
    PutToken(d, tokenField, tokenKey, token);
    PutToken(d, refreshField, refreshKey, refreshToken);
    return true;
  });
  // Only kSaved means the pair reached the file; every other outcome leaves written false.
  stored.written = outcome == UpdateOutcome::kSaved;
  // kLeftAlone: the file is not written, but Keep puts the pair into the record, so later getters
  // in this process return it.
  if (outcome == UpdateOutcome::kLeftAlone) {
    holder.Keep([&](Data& d) {
      d.*tokenField = token;
      d.*refreshField = refreshToken;
    });
  }
  // On kDeclined, stored keeps the pair copied inside the lambda; any other outcome, saved or not,
  // reports the new pair the caller obtained.
  if (outcome != UpdateOutcome::kDeclined) {
    stored.token = token;
    stored.refreshToken = refreshToken;
  }
  return stored;
}

// Cloud Foundry side of the repository. It reads and writes the CF holder field by field, and it
// holds the host holder only so that UnsetAPI can drop the CFEE target too. Both holders belong to
// the Repository that owns this view.
class CFConfigView final : public CFConfig {
 public:
  CFConfigView(CFHolder& cf, HostHolder& host) : cf_(cf), host_(host) {}

  // Each getter copies one field under the holder's Read. Several map to differently named fields,
  // for instance MinCFCLIVersion to MinCLIVersion and MinRecommendedCFCLIVersion to
  // MinRecommendedCLIVersion.
  std::string APIEndpoint() override { return Get(&CFConfigData::Target); }
  std::string APIVersion() override { return Get(&CFConfigData::APIVersion); }
  std::string AuthenticationEndpoint() override { return Get(&CFConfigData::AuthorizationEndpoint); }
  std::string DopplerEndpoint() override { return Get(&CFConfigData::DopplerEndpoint); }
  std::string LoggregatorEndpoint() override { return Get(&CFConfigData::LoggregatorEndpoint); }
  std::string UAAEndpoint() override { return Get(&CFConfigData::UaaEndpoint); }
  std::string RoutingAPIEndpoint() override { return Get(&CFConfigData::RoutingAPIEndpoint); }
  std::string SSHOAuthClient() override { return Get(&CFConfigData::SSHOAuthClient); }
  std::string MinCFCLIVersion() override { return Get(&CFConfigData::MinCLIVersion); }
  std::string MinRecommendedCFCLIVersion() override { return Get(&CFConfigData::MinRecommendedCLIVersion); }
  std::string UAAToken() override { return Get(&CFConfigData::AccessToken); }
  std::string UAARefreshToken() override { return Get(&CFConfigData::RefreshToken); }
  Timestamp LoginAt() override { return Get(&CFConfigData::LoginAt); }
  OrganizationFields CurrentOrganization() override { return Get(&CFConfigData::OrganizationFields); }
  SpaceFields CurrentSpace() override { return Get(&CFConfigData::SpaceFields); }

  // Plain setters go through Write, which rewrites the whole CF file from the record, so a key the
  // record does not know is gone afterwards.
  void SetAPIEndpoint(const std::string& v) override { Set(&CFConfigData::Target, v); }
  void SetAPIVersion(const std::string& v) override { Set(&CFConfigData::APIVersion, v); }
  void SetAuthenticationEndpoint(const std::string& v) override { Set(&CFConfigData::AuthorizationEndpoint, v); }
  void SetDopplerEndpoint(const std::string& v) override { Set(&CFConfigData::DopplerEndpoint, v); }
  void SetLoggregatorEndpoint(const std::string& v) override { Set(&CFConfigData::LoggregatorEndpoint, v); }
  void SetUAAEndpoint(const std::string& v) override { Set(&CFConfigData::UaaEndpoint, v); }
  void SetRoutingAPIEndpoint(const std::string& v) override { Set(&CFConfigData::RoutingAPIEndpoint, v); }
  void SetSSHOAuthClient(const std::string& v) override { Set(&CFConfigData::SSHOAuthClient, v); }
  void SetMinCFCLIVersion(const std::string& v) override { Set(&CFConfigData::MinCLIVersion, v); }
  void SetMinRecommendedCFCLIVersion(const std::string& v) override { Set(&CFConfigData::MinRecommendedCLIVersion, v); }
  void SetLoginAt(const Timestamp& v) override { Set(&CFConfigData::LoginAt, v); }
  void SetOrganization(const OrganizationFields& v) override { Set(&CFConfigData::OrganizationFields, v); }
  void SetSpace(const SpaceFields& v) override { Set(&CFConfigData::SpaceFields, v); }
  // Token setters go through WriteToken instead, so other keys in the file, known or not, are
  // kept; the strings must equal the file's key names.
  void SetUAAToken(const std::string& v) override { SetToken(&CFConfigData::AccessToken, "AccessToken", v); }
  void SetUAARefreshToken(const std::string& v) override { SetToken(&CFConfigData::RefreshToken, "RefreshToken", v); }
  StoredTokens ReplaceUAATokens(const std::string& sentRefreshToken, const std::string& token,
                                const std::string& refreshToken) override {
    // The same compare-and-write as ReplaceIAMTokens, on AccessToken and RefreshToken of the CF
    // holder.
    return ReplacePair(cf_, &CFConfigData::AccessToken, "AccessToken", &CFConfigData::RefreshToken, "RefreshToken",
                       sentRefreshToken, token, refreshToken);
  }

  bool HasAPIEndpoint() override {
    // Both fields are tested inside a single Read call; a Target without an APIVersion does not
    // count as an endpoint.
    return cf_.Read([](const CFConfigData& d) { return !d.APIVersion.empty() && !d.Target.empty(); });
  }
  bool HasTargetedOrganization() override {
    // An organization counts only with both a GUID and a name; either alone reads as untargeted,
    // and the space check below follows the same rule.
    return cf_.Read([](const CFConfigData& d) {
      return !d.OrganizationFields.GUID.empty() && !d.OrganizationFields.Name.empty();
    });
  }
  bool HasTargetedSpace() override {
    return cf_.Read([](const CFConfigData& d) { return !d.SpaceFields.GUID.empty() && !d.SpaceFields.Name.empty(); });
  }
  // Only checks that an access token is stored; it is not parsed, so an expired or malformed token
  // still counts as logged in.
  bool IsLoggedIn() override { return !UAAToken().empty(); }
  // Each of these three calls NewUAATokenInfo on the stored access token every time it is asked.
  std::string UserEmail() override { return NewUAATokenInfo(UAAToken()).Email; }
  std::string UserGUID() override { return NewUAATokenInfo(UAAToken()).UserGUID; }
  std::string Username() override { return NewUAATokenInfo(UAAToken()).Username; }

  // Leaving the Cloud Foundry API also leaves its CFEE environment.
  void UnsetAPI() override {
    // The CF file is written first, then the host file, as two separate writes through two
    // holders.
    UnsetCFAPI();
    host_.Write([](VexaConfigData& d) {
      d.CFEEEnvID.clear();
      d.CFEETargeted = false;
    });
  }
  // Not part of CFConfig: Repository::UnsetAPI calls it directly after its own host write, which
  // has already cleared the CFEE fields. Tokens, organization, space, SSH client and version
  // fields stay.
  void UnsetCFAPI() {
    cf_.Write([](CFConfigData& d) {
      d.APIVersion.clear();
      d.Target.clear();
      d.AuthorizationEndpoint.clear();
      d.UaaEndpoint.clear();
      d.RoutingAPIEndpoint.clear();
      d.LoggregatorEndpoint.clear();
      d.DopplerEndpoint.clear();
    });
  }
  void ClearSession() override {
    // Clears the login and the targeted organization and space in one full write. Endpoints stay,
    // so the API target survives a logout, and LoginAt returns to a default Timestamp.
    cf_.Write([](CFConfigData& d) {
      d.AccessToken.clear();
      d.RefreshToken.clear();
      d.OrganizationFields = {};
      d.SpaceFields = {};
      d.LoginAt = Timestamp();
    });
  }

  // Used only by the repository's joint setters.
  template <class T>
  void SetShared(T CFConfigData::*field, const T& value) {
    // Forwards to the private Set, so a shared field gets the same full CF write as any other
    // setter.
    Set(field, value);
  }

 private:
  template <class T>
  T Get(T CFConfigData::*field) {
    // Returns the field by value from inside Read, so the caller gets a copy and no reference into
    // the record outlives the call.
    return cf_.Read([field](const CFConfigData& d) { return d.*field; });
  }
  template <class T>
  void Set(T CFConfigData::*field, const T& value) {
    cf_.Write([&](CFConfigData& d) { d.*field = value; });
  }
  void SetToken(std::string CFConfigData::*field, const char* key, const std::string& value) {
    // The lambda always returns true: a token setter overwrites whatever token is stored, unlike
    // ReplacePair, which compares first.
    cf_.WriteToken([&](CFConfigData& d) {
      PutToken(d, field, key, value);
      return true;
    });
  }

  // References into the owning Repository, which declares both holders before this view, so they
  // exist when the view is built.
  CFHolder& cf_;
  HostHolder& host_;
};

// Host side of the repository and owner of both holders and the CF view. Host getters and setters
// go to host_, and checks that depend on Cloud Foundry, such as HasTargetedCF and IsLoggedIn, ask
// view_.
class Repository final : public ReadWriter {
 public:
  // Members are built in declaration order: host_, then cf_, then view_. host_ copies onError
  // before cf_ moves it, and view_ binds to both after they exist; reordering the fields would
  // hand host_ a moved-from handler. The host record starts empty, and only the CF record gets
  // seeded values.
  Repository(CFConfigData initialCF, std::unique_ptr<Persistor> cfPersistor, std::unique_ptr<Persistor> hostPersistor,
             ErrorHandler onError)
      : host_(VexaConfigData{}, std::move(hostPersistor), onError),
        cf_(std::move(initialCF), std::move(cfPersistor), std::move(onError)),
        view_(cf_, host_) {}

  // Seeds the CF record before anything is loaded. UAAOAuthClient always comes from defaults, and
  // Exists is asked once, here at construction. With default CFDefaults and no CF file, the first
  // load writes UAAOAuthClient cf and one CF-Community entry.
  static CFConfigData InitialCF(Persistor& persistor, const CFDefaults& defaults) {
    CFConfigData data;
    data.UAAOAuthClient = defaults.UAAOAuthClient;
    // Only a first run gets the community repository.
    if (!persistor.Exists()) {
      data.PluginRepos = std::vector<configuration::PluginRepo>{{defaults.CommunityRepoName, defaults.CommunityRepoURL}};
    }
    return data;
  }

  std::string APIEndpoint() override { return Get(&VexaConfigData::APIEndpoint); }
  std::string ConsoleEndpoint() override { return Get(&VexaConfigData::ConsoleEndpoint); }
  std::string CloudName() override { return Get(&VexaConfigData::CloudName); }
  std::string CloudType() override { return Get(&VexaConfigData::CloudType); }
  std::string IAMEndpoint() override { return Get(&VexaConfigData::IAMEndpoint); }
  std::string IAMToken() override { return Get(&VexaConfigData::IAMToken); }
  std::string IAMRefreshToken() override { return Get(&VexaConfigData::IAMRefreshToken); }
  std::string CFEEEnvID() override { return Get(&VexaConfigData::CFEEEnvID); }
  Timestamp LoginAt() override { return Get(&VexaConfigData::LoginAt); }
  std::vector<configuration::PluginRepo> PluginRepos() override {
    // An absent list and an empty one both come back as an empty vector, although the file tells
    // them apart as null and [].
    return host_.Read([](const VexaConfigData& d) { return d.PluginRepos.value_or(std::vector<configuration::PluginRepo>{}); });
  }
  std::string Locale() override { return Get(&VexaConfigData::Locale); }
  std::string Trace() override { return Get(&VexaConfigData::Trace); }
  std::string ColorEnabled() override { return Get(&VexaConfigData::ColorEnabled); }
  std::int64_t HTTPTimeout() override { return Get(&VexaConfigData::HTTPTimeout); }
  std::string CLIInfoEndpoint() override { return Get(&VexaConfigData::CLIInfoEndpoint); }
  bool CheckCLIVersionDisabled() override { return Get(&VexaConfigData::CheckCLIVersionDisabled); }
  bool UsageStatsDisabled() override { return Get(&VexaConfigData::UsageStatsDisabled); }
  std::string SDKVersion() override { return Get(&VexaConfigData::SDKVersion); }
  std::chrono::nanoseconds UpdateCheckInterval() override { return Get(&VexaConfigData::UpdateCheckInterval); }
  std::chrono::nanoseconds UpdateRetryCheckInterval() override { return Get(&VexaConfigData::UpdateRetryCheckInterval); }
  std::chrono::nanoseconds UpdateNotificationInterval() override {
    return Get(&VexaConfigData::UpdateNotificationInterval);
  }
  bool IsSSLDisabled() override { return Get(&VexaConfigData::SSLDisabled); }
  Account CurrentAccount() override { return Get(&VexaConfigData::Account); }
  ResourceGroup CurrentResourceGroup() override { return Get(&VexaConfigData::ResourceGroup); }

  void SetAPIEndpoint(const std::string& v) override { Set(&VexaConfigData::APIEndpoint, v); }
  void SetConsoleEndpoint(const std::string& v) override { Set(&VexaConfigData::ConsoleEndpoint, v); }
  void SetCloudName(const std::string& v) override { Set(&VexaConfigData::CloudName, v); }
  void SetCloudType(const std::string& v) override { Set(&VexaConfigData::CloudType, v); }
  void SetIAMEndpoint(const std::string& v) override { Set(&VexaConfigData::IAMEndpoint, v); }
  void SetCFEEEnvID(const std::string& v) override { Set(&VexaConfigData::CFEEEnvID, v); }
  // Changes only the host flag; HasTargetedCFEE also needs a CF API target in the other file.
  void SetCFEETargeted(bool v) override { Set(&VexaConfigData::CFEETargeted, v); }
  void SetCLIInfoEndpoint(const std::string& v) override { Set(&VexaConfigData::CLIInfoEndpoint, v); }
  void SetCheckCLIVersionDisabled(bool v) override { Set(&VexaConfigData::CheckCLIVersionDisabled, v); }
  void SetHTTPTimeout(std::int64_t v) override { Set(&VexaConfigData::HTTPTimeout, v); }
  void SetUsageStatsDisabled(bool v) override { Set(&VexaConfigData::UsageStatsDisabled, v); }
  void SetUpdateCheckInterval(std::chrono::nanoseconds v) override { Set(&VexaConfigData::UpdateCheckInterval, v); }
  void SetUpdateRetryCheckInterval(std::chrono::nanoseconds v) override {
    Set(&VexaConfigData::UpdateRetryCheckInterval, v);
  }
  void SetUpdateNotificationInterval(std::chrono::nanoseconds v) override {
    Set(&VexaConfigData::UpdateNotificationInterval, v);
  }
  void SetLoginAt(const Timestamp& v) override { Set(&VexaConfigData::LoginAt, v); }
  void SetAccount(const Account& v) override { Set(&VexaConfigData::Account, v); }
  void SetResourceGroup(const ResourceGroup& v) override { Set(&VexaConfigData::ResourceGroup, v); }

  // One lock at a time: the host's, released, then the Cloud Foundry one.
  void SetLocale(const std::string& v) override {
    // Between the two writes, another thread can read the new host value next to the old CF value,
    // since no lock spans both holders.
    Set(&VexaConfigData::Locale, v);
    view_.SetShared(&CFConfigData::Locale, v);
  }
  void SetTrace(const std::string& v) override {
    Set(&VexaConfigData::Trace, v);
    view_.SetShared(&CFConfigData::Trace, v);
  }
  void SetColorEnabled(const std::string& v) override {
    Set(&VexaConfigData::ColorEnabled, v);
    view_.SetShared(&CFConfigData::ColorEnabled, v);
  }
  void SetSSLDisabled(bool v) override {
    Set(&VexaConfigData::SSLDisabled, v);
    view_.SetShared(&CFConfigData::SSLDisabled, v);
  }

  // Goes through WriteToken, so only this key changes on disk and keys the record does not know
  // survive; the string is the file key.
  void SetIAMToken(const std::string& v) override { SetToken(&VexaConfigData::IAMToken, "IAMToken", v); }
  void SetIAMRefreshToken(const std::string& v) override {
    SetToken(&VexaConfigData::IAMRefreshToken, "IAMRefreshToken", v);
  }
  StoredTokens ReplaceIAMTokens(const std::string& sentRefreshToken, const std::string& token,
                                const std::string& refreshToken) override {
    // Compare-and-write on IAMRefreshToken: the pair lands only if the record handed to the lambda
    // still holds sentRefreshToken.
    return ReplacePair(host_, &VexaConfigData::IAMToken, "IAMToken", &VexaConfigData::IAMRefreshToken,
                       "IAMRefreshToken", sentRefreshToken, token, refreshToken);
  }

  Region CurrentRegion() override {
    // Region's first member is the ID and its second the name, matching SetRegion, which fills
    // RegionID from MCCPID and Region from Name.
    return host_.Read([](const VexaConfigData& d) { return Region{d.RegionID, d.Region}; });
  }
  void SetRegion(const Region& region) override {
    // Both keys change in a single write, so the file never pairs a new name with an old ID.
    host_.Write([&](VexaConfigData& d) {
      d.Region = region.Name;
      d.RegionID = region.MCCPID;
    });
  }
  bool HasAPIEndpoint() override { return !APIEndpoint().empty(); }
  bool HasTargetedAccount() override { return !CurrentAccount().GUID.empty(); }
  // Only the region name counts: a name with an empty ID is targeted, and an ID with an empty name
  // is not.
  bool HasTargetedRegion() override { return !Get(&VexaConfigData::Region).empty(); }
  bool HasTargetedResourceGroup() override {
    const ResourceGroup g = CurrentResourceGroup();
    // Reads the group once, so GUID and name come from the same copy.
    return !g.GUID.empty() && !g.Name.empty();
  }
  // CF targeting depends on the CF record alone; a CFEETargeted flag without a CF API target makes
  // all three of these checks false.
  bool HasTargetedCF() override { return view_.HasAPIEndpoint(); }
  // Two reads from two holders: the CF endpoint check first, then the host flag, which is read
  // only when the first check holds.
  bool HasTargetedCFEE() override { return view_.HasAPIEndpoint() && Get(&VexaConfigData::CFEETargeted); }
  bool HasTargetedPublicCF() override { return view_.HasAPIEndpoint() && !Get(&VexaConfigData::CFEETargeted); }
  // With an IAM token present, the CF holder is never asked, since || stops there.
  bool IsLoggedIn() override { return !IAMToken().empty() || view_.IsLoggedIn(); }
  bool IsLoggedInWithServiceID() override {
    const std::string token = IAMToken();
    // Compared exactly, so a sub_type of serviceid does not match ServiceId; an empty token skips
    // parsing altogether.
    return !token.empty() && NewIAMTokenInfo(token).SubjectType == "ServiceId";
  }
  std::string UserEmail() override {
    // Falls back to the UAA token's email only when the IAM token yields none, for instance when
    // it lacks an email claim or is empty.
    std::string email = NewIAMTokenInfo(IAMToken()).UserEmail;
    return email.empty() ? view_.UserEmail() : email;
  }
  std::string UserDisplayText() override {
    // Uses IAM claims only: the email, otherwise the subject. There is no UAA fallback, so with
    // only a UAA token the text is empty.
    IAMTokenInfo info = NewIAMTokenInfo(IAMToken());
    return info.UserEmail.empty() ? info.Subject : info.UserEmail;
  }
  std::string IAMID() override { return NewIAMTokenInfo(IAMToken()).IAMID; }
  std::string QuorlAccountID() override { return NewIAMTokenInfo(IAMToken()).Accounts.QuorlAccountID; }

  std::pair<configuration::PluginRepo, bool> PluginRepo(const std::string& name) override {
    // Lowercased once, outside the read, while each stored name is lowercased per comparison. For
    // example, cF-cOMMUNITY becomes cf-community and matches the first of CF-Community and
    // cf-community. ÖTHER becomes öther and does not match Other.
    const std::string wanted = Lower(name);
    // The explicit return type is needed because the lambda returns braced lists, from which no
    // type can be deduced.
    return host_.Read([&](const VexaConfigData& d) -> std::pair<configuration::PluginRepo, bool> {
      if (d.PluginRepos) {
        for (const configuration::PluginRepo& r : *d.PluginRepos) {
          if (Lower(r.Name) == wanted) return {r, true};
        }
      }
      return {configuration::PluginRepo{}, false};
    });
  }
  void SetPluginRepo(const configuration::PluginRepo& repo) override {
    host_.Write([&](VexaConfigData& d) {
      // A never-held list is created empty first and the repo is then appended; a name already
      // present is added again, not replaced.
      if (!d.PluginRepos) d.PluginRepos.emplace();
      d.PluginRepos->push_back(repo);
    });
  }
  void UnsetPluginRepo(const std::string& name) override {
    const std::string wanted = Lower(name);
    // Write takes no answer from the lambda, so the full rewrite happens even when nothing
    // matches.
    host_.Write([&](VexaConfigData& d) {
      if (!d.PluginRepos) return;
      auto it = std::find_if(d.PluginRepos->begin(), d.PluginRepos->end(),
                             [&](const configuration::PluginRepo& r) { return Lower(r.Name) == wanted; });
      // Only the first match is removed. Removing the last entry leaves an engaged, empty list,
      // which saves as [] rather than null.
      if (it != d.PluginRepos->end()) d.PluginRepos->erase(it);
    });
  }
  void UnsetAPI() override {
    // Clears the target fields, CFEE included, in one host write; tokens, account and resource
    // group stay.
    host_.Write([](VexaConfigData& d) {
      d.APIEndpoint.clear();
      d.Region.clear();
      d.RegionID.clear();
      d.ConsoleEndpoint.clear();
      d.IAMEndpoint.clear();
      d.CloudName.clear();
      d.CloudType.clear();
      d.CFEETargeted = false;
      d.CFEEEnvID.clear();
    });
    // Calls UnsetCFAPI rather than view_.UnsetAPI, which would write the CFEE fields a second
    // time.
    view_.UnsetCFAPI();
  }
  void ClearSession() override {
    // Host session first, then the CF session; endpoints and preferences stay in both files.
    host_.Write([](VexaConfigData& d) {
      d.IAMToken.clear();
      d.IAMRefreshToken.clear();
      d.Account = {};
      d.ResourceGroup = {};
      d.LoginAt = Timestamp();
    });
    view_.ClearSession();
  }
  // The reference stays valid for as long as the repository lives.
  configuration::CFConfig& CFConfig() override { return view_; }

 private:
  template <class T>
  T Get(T VexaConfigData::*field) {
    return host_.Read([field](const VexaConfigData& d) { return d.*field; });
  }
  template <class T>
  void Set(T VexaConfigData::*field, const T& value) {
    host_.Write([&](VexaConfigData& d) { d.*field = value; });
  }
  void SetToken(std::string VexaConfigData::*field, const char* key, const std::string& value) {
    // Always returns true, like the view's SetToken: there is no comparison with the stored token.
    host_.WriteToken([&](VexaConfigData& d) {
      PutToken(d, field, key, value);
      return true;
    });
  }

  // view_ must stay declared after both holders it refers to, and host_ before cf_, for the
  // handler copy in the constructor.
  HostHolder host_;
  CFHolder cf_;
  CFConfigView view_;
};

}  // namespace

std::shared_ptr<ReadWriter> NewCoreConfigFromPersistor(std::unique_ptr<Persistor> cfPersistor,
                                                       std::unique_ptr<Persistor> hostPersistor, ErrorHandler onError,
                                                       const CFDefaults& defaults) {
  // InitialCF reads the persistor before it is moved into the repository; keeping it a separate
  // statement fixes that order.
  CFConfigData initialCF = Repository::InitialCF(*cfPersistor, defaults);
  return std::make_shared<Repository>(std::move(initialCF), std::move(cfPersistor), std::move(hostPersistor),
                                      std::move(onError));
}

std::shared_ptr<ReadWriter> NewCoreConfig(ErrorHandler onError, const Environment& env,
                                          const DiskPersistor::Notify& notify, DiskPersistor::Warn warn) {
  // Only the host persistor gets warn, while both get notify; the two paths are computed from env
  // here, once.
  return NewCoreConfigFromPersistor(std::make_unique<DiskPersistor>(CFConfigFilePath(env), notify),
                                    std::make_unique<DiskPersistor>(ConfigFilePath(env), notify, std::move(warn)),
                                    std::move(onError));
}

}  // namespace sdk::configuration
