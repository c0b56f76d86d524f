/*
 * Checks the plug-in context against real files in a temporary directory. Each test writes host
 * and Cloud Foundry records as JSON, opens a context over them through CreatePluginContext, and
 * compares getters, token refreshes and the plug-in store with what the files hold. Counting
 * persistors record how often each file is written. Fake refreshers record their calls and can
 * rewrite the host file mid-refresh to act as another process. The last two tests go through
 * InitPluginContext and the real process environment, which ScopedEnv restores afterwards.
 */
#include "sdk/plugin/plugin_context.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "tests/support/files.h"
#include "sdk/plugin/cf_context.h"
#include "sdk/plugin/context_factory.h"

namespace sdk::plugin {
namespace {

using configuration::DiskPersistor;
using configuration::MapEnvironment;
using configuration::testing::MakeJWT;
using configuration::testing::ReadFile;
using configuration::testing::TempDir;
using configuration::testing::WriteFile;
using nlohmann::json;

// A file on disk that counts its writes, to tell a token pair written at
// once from one written in two steps.
class CountingPersistor final : public configuration::Persistor {
 public:
  CountingPersistor(const std::string& path, int& writes) : disk_(path), writes_(writes) {}
  bool Exists() override { return disk_.Exists(); }
  Error Load(configuration::DataInterface& data) override { return disk_.Load(data); }
  // Each Save counts as one write, whether or not it succeeds.
  Error Save(configuration::DataInterface& data) override {
    ++writes_;
    return disk_.Save(data);
  }
  // Counts only when prepare agrees to save, so an update whose prepare returns false adds
  // nothing.
  Result<configuration::UpdateOutcome> Update(configuration::DataInterface& data, const Prepare& prepare) override {
    return disk_.Update(data, [&](bool changed) {
      const bool save = prepare(changed);
      if (save) ++writes_;
      return save;
    });
  }

 private:
  DiskPersistor disk_;
  int& writes_;
};

struct RefreshCall {
  std::string endpoint;
  std::string refreshToken;
};

class PluginContextTest : public ::testing::Test {
 protected:
  // Builds a fresh core configuration on every call, with the Cloud Foundry persistor first and
  // the host one second. Configuration errors are collected in errors instead of ending the test.
  std::shared_ptr<PluginContext> Open() {
    auto repo = configuration::NewCoreConfigFromPersistor(
        std::make_unique<CountingPersistor>(cfPath, cfWrites), std::make_unique<CountingPersistor>(hostPath, hostWrites),
        [this](const Error& e) { errors.push_back(e.Message()); });
    TokenRefreshers refreshers;
    // Records the call, then runs duringRefresh before answering. A file written there lands after
    // the refresh token was read and before the new pair is stored.
    refreshers.iam = [this](const std::string& endpoint, const std::string& refresh) -> Result<authentication::TokenPair> {
      iamCalls.push_back({endpoint, refresh});
      if (duringRefresh) duringRefresh();
      return iamReply;
    };
    refreshers.uaa = [this](const std::string& endpoint, const std::string& refresh) -> Result<authentication::TokenPair> {
      uaaCalls.push_back({endpoint, refresh});
      return uaaReply;
    };
    // The plug-in store therefore lives at dir/plugins/norvane-service/config.json.
    return CreatePluginContext(dir + "/plugins/norvane-service", repo, env, refreshers);
  }
  json Host() const { return json::parse(ReadFile(hostPath)); }

  TempDir tmp;
  std::string dir = tmp / "cfg";
  std::string hostPath = dir + "/config.json";
  std::string cfPath = dir + "/.cf/config.json";
  MapEnvironment env;
  std::vector<std::string> errors;
  int hostWrites = 0;
  int cfWrites = 0;
  std::vector<RefreshCall> iamCalls;
  std::vector<RefreshCall> uaaCalls;
  std::function<void()> duringRefresh;  // what another process does while a refresh is in flight
  // Once type and access token are joined, these replies give "Bearer new-access" for IAM and
  // "bearer uaa-access" for the Cloud Foundry refresh.
  Result<authentication::TokenPair> iamReply = authentication::TokenPair{"Bearer", "new-access", "new-refresh"};
  Result<authentication::TokenPair> uaaReply = authentication::TokenPair{"bearer", "uaa-access", "uaa-refresh"};
};

TEST_F(PluginContextTest, APIEndpointDependsOnTheWritersVersion) {
  struct Case {
    const char* sdkVersion;  // null: key absent
    const char* want;
  };
  const Case cases[] = {
      {"0.1.1", "https://host.example"}, {"0.4.0", "https://host.example"}, {"1", "https://host.example"},
      {"0.10.0", "https://host.example"}, {"0.1", "https://cf.example"},   {"0.1.0", "https://cf.example"},
      {"", "https://cf.example"},         {nullptr, "https://cf.example"},  {"x.y", "https://cf.example"},
  };
  for (const auto& c : cases) {
    // Each case starts from an empty directory, so no file from the previous case is read.
    std::filesystem::remove_all(dir);
    json host = {{"APIEndpoint", "https://host.example"}};
    if (c.sdkVersion != nullptr) host["SDKVersion"] = c.sdkVersion;
    WriteFile(hostPath, host.dump());
    WriteFile(cfPath, R"({"ConfigVersion": 3, "Target": "https://cf.example"})");
    auto context = Open();
    EXPECT_EQ(context->APIEndpoint(), c.want) << (c.sdkVersion ? c.sdkVersion : "absent");
    // True in every case, because both files carry an endpoint whichever one is chosen.
    EXPECT_TRUE(context->HasAPIEndpoint());
  }
  std::filesystem::remove_all(dir);
  WriteFile(hostPath, R"({"APIEndpoint": "https://host.example", "SDKVersion": "0.1"})");
  EXPECT_FALSE(Open()->HasAPIEndpoint());  // the Cloud Foundry file has no target
}

TEST_F(PluginContextTest, EnvironmentOverridesTraceAndColour) {
  struct Case {
    std::map<std::string, std::string> vars;
    const char* trace;
    const char* color;
  };
  // Third case: an empty SKYRUN_TRACE falls back to ZEPHRA_TRACE, and ZEPHRA_COLOR applies because
  // SKYRUN_COLOR is unset. Fourth case: SKYRUN_TRACE wins over ZEPHRA_TRACE, and colour keeps the
  // record's "false".
  const Case cases[] = {
      {{}, "/tmp/record.log", "false"},
      {{{"SKYRUN_TRACE", "true"}, {"SKYRUN_COLOR", "true"}}, "true", "true"},
      {{{"SKYRUN_TRACE", ""}, {"ZEPHRA_TRACE", "zephra"}, {"ZEPHRA_COLOR", "z"}}, "zephra", "z"},
      {{{"SKYRUN_TRACE", "sky"}, {"ZEPHRA_TRACE", "zephra"}}, "sky", "false"},
  };
  WriteFile(hostPath, R"({"Trace": "/tmp/record.log", "ColorEnabled": "false"})");
  for (const auto& c : cases) {
    // Assigned in place, so the reference Open passes on stays valid and no variable carries over
    // from the previous case.
    env = MapEnvironment(c.vars);
    auto context = Open();
    EXPECT_EQ(context->Trace(), c.trace);
    EXPECT_EQ(context->ColorEnabled(), c.color);
  }
}

TEST_F(PluginContextTest, OverriddenSettingsStillLoadTheRecord) {
  env.Set("SKYRUN_TRACE", "true");
  auto context = Open();
  EXPECT_EQ(context->Trace(), "true");
  // No host file existed before. Its presence now shows the record was loaded even though the
  // environment supplied the value.
  EXPECT_TRUE(std::filesystem::exists(hostPath));
}

TEST_F(PluginContextTest, HostNamesComeOnlyFromTheEnvironment) {
  // The file's CLIName key is ignored, so both names stay empty without the variables.
  WriteFile(hostPath, R"({"CLIName": "from-file"})");
  {
    auto context = Open();
    EXPECT_EQ(context->CLIName(), "");
    EXPECT_EQ(context->CommandNamespace(), "");
  }
  // An empty SKYRUN_CLI falls back to ZEPHRA_CLI, while a non-empty SKYRUN_PLUGIN_NAMESPACE wins
  // over the older variable.
  env.Set("SKYRUN_CLI", "");
  env.Set("ZEPHRA_CLI", "zephra");
  env.Set("SKYRUN_PLUGIN_NAMESPACE", "nv logging config");
  env.Set("ZEPHRA_PLUGIN_NAMESPACE", "older");
  auto context = Open();
  EXPECT_EQ(context->CLIName(), "zephra");
  EXPECT_EQ(context->CommandNamespace(), "nv logging config");
  std::filesystem::remove_all(dir);
  EXPECT_EQ(Open()->CLIName(), "zephra");
  EXPECT_FALSE(std::filesystem::exists(dir));  // never touches the configuration
}

TEST_F(PluginContextTest, ValuesFromTheRecord) {
  // UserEmail and QuorlAccountID are later read from claims inside this token, not from keys of
  // their own.
  const std::string token = "Bearer " + MakeJWT(R"({"email":"ada@example.com","account":{"quorl":"q-1"}})");
  json host = {{"SDKVersion", "0.4.0"},
               {"IAMToken", token},
               {"IAMRefreshToken", "refresh"},
               {"IAMEndpoint", "https://iam.example"},
               {"Locale", "fr_FR"},
               {"CloudName", "tamsor"},
               {"CloudType", "public"},
               {"ConsoleEndpoint", "https://console.example"},
               {"CFEEEnvID", "env"},
               {"HTTPTimeout", 30},
               {"SSLDisabled", true},
               {"CheckCLIVersionDisabled", true},
               {"Region", "tm-central"},
               {"RegionID", "tamsor:tm-central"},
               {"Account", {{"GUID", "acc"}, {"Name", "A"}, {"Owner", "o"}}},
               {"ResourceGroup", {{"GUID", "rg"}, {"Name", "default"}}}};
  WriteFile(hostPath, host.dump());
  auto context = Open();
  EXPECT_EQ(context->IAMToken(), token);
  EXPECT_EQ(context->IAMRefreshToken(), "refresh");
  EXPECT_EQ(context->IAMEndpoint(), "https://iam.example");
  EXPECT_EQ(context->Locale(), "fr_FR");
  EXPECT_EQ(context->CloudName(), "tamsor");
  EXPECT_EQ(context->CloudType(), "public");
  EXPECT_EQ(context->ConsoleEndpoint(), "https://console.example");
  EXPECT_EQ(context->CFEEEnvID(), "env");
  EXPECT_EQ(context->HTTPTimeout(), 30);
  EXPECT_TRUE(context->IsSSLDisabled());
  EXPECT_FALSE(context->VersionCheckEnabled());
  // The region pairs the RegionID and Region keys.
  EXPECT_EQ(context->CurrentRegion(), (configuration::Region{"tamsor:tm-central", "tm-central"}));
  EXPECT_TRUE(context->HasTargetedRegion());
  EXPECT_EQ(context->CurrentAccount().GUID, "acc");
  EXPECT_TRUE(context->HasTargetedAccount());
  EXPECT_EQ(context->CurrentResourceGroup().Name, "default");
  EXPECT_TRUE(context->HasTargetedResourceGroup());
  EXPECT_FALSE(context->HasTargetedCF());
  EXPECT_FALSE(context->HasTargetedCFEE());
  EXPECT_FALSE(context->HasTargetedPublicCF());
  EXPECT_EQ(context->UserEmail(), "ada@example.com");
  EXPECT_EQ(context->QuorlAccountID(), "q-1");
  EXPECT_TRUE(context->IsLoggedIn());
  EXPECT_FALSE(context->IsLoggedInWithServiceID());
  // The error callback never ran for this well-formed file.
  EXPECT_TRUE(errors.empty());
}

TEST_F(PluginContextTest, VersionCheckEnabledWhenTheKeyIsMissing) {
  WriteFile(hostPath, "{}");
  // With the key missing, the disabled flag reads false, so the check counts as enabled.
  EXPECT_TRUE(Open()->VersionCheckEnabled());
}

TEST_F(PluginContextTest, PluginDirectoryAndStore) {
  auto context = Open();
  EXPECT_EQ(context->PluginDirectory(), dir + "/plugins/norvane-service");
  PluginConfig& store = context->GetPluginConfig();
  // Each call returns the same object, so a value set through one reference is seen through the
  // other.
  EXPECT_EQ(&store, &context->GetPluginConfig());
  ASSERT_TRUE(store.Set("latest-prod-version", "1.2.3").ok());
  // Written at once, as an indented JSON object.
  EXPECT_EQ(ReadFile(dir + "/plugins/norvane-service/config.json"), "{\n  \"latest-prod-version\": \"1.2.3\"\n}");
  EXPECT_FALSE(std::filesystem::exists(hostPath));  // the store does not need the host file
}

// The update check writes the store and prints nothing of its own: a store
// file set aside there waits, translated, for the plug-in to show it.
TEST_F(PluginContextTest, StoreSetAsideIsANoticeForLater) {
  const std::string storePath = dir + "/plugins/norvane-service/config.json";
  // An array is valid JSON but not an object, so the store sets the file aside on its next write.
  WriteFile(storePath, "[\"not an object\"]");
  auto context = Open();
  // Opening reads nothing from the store, so there is no notice yet.
  EXPECT_TRUE(context->TakeNotices().empty());
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(context->GetPluginConfig().Set("latest-prod-version", "1.2.3").ok());
  // Nothing reaches stderr; the set-aside waits as a notice instead.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  const std::vector<std::string> notices = context->TakeNotices();
  ASSERT_EQ(notices.size(), 1u);
  // The suffix after ".corrupt-" is not checked, hence StartsWith.
  EXPECT_THAT(notices[0], ::testing::StartsWith("Could not read " + storePath + " as a JSON object; kept it as " +
                                                storePath + ".corrupt-"));
  EXPECT_TRUE(context->TakeNotices().empty()) << "a notice is shown once";
}

TEST_F(PluginContextTest, RefreshIAMTokenStoresTheNewPair) {
  // FutureKey is a key the context does not know; the token write must keep it.
  WriteFile(hostPath, R"({"IAMEndpoint": "https://iam.example", "IAMToken": "Bearer old",
    "IAMRefreshToken": "old-refresh", "SDKVersion": "0.3.0", "FutureKey": [1]})");
  auto context = Open();
  Result<std::string> token = context->RefreshIAMToken();
  ASSERT_TRUE(token.ok()) << token.error().Message();
  EXPECT_EQ(token.value(), "Bearer new-access");
  ASSERT_EQ(iamCalls.size(), 1u);
  EXPECT_EQ(iamCalls[0].endpoint, "https://iam.example");
  EXPECT_EQ(iamCalls[0].refreshToken, "old-refresh");
  EXPECT_EQ(context->IAMToken(), "Bearer new-access");
  EXPECT_EQ(context->IAMRefreshToken(), "new-refresh");
  // One write of both tokens: a crash cannot leave the new token beside the old refresh token.
  EXPECT_EQ(hostWrites, 1);
  // An IAM refresh never touches the Cloud Foundry file.
  EXPECT_EQ(cfWrites, 0);
  // A token write: everything else in the file stays.
  EXPECT_EQ(Host(), (json{{"IAMEndpoint", "https://iam.example"},
                          {"IAMToken", "Bearer new-access"},
                          {"IAMRefreshToken", "new-refresh"},
                          {"SDKVersion", "0.3.0"},
                          {"FutureKey", {1}}}));
}

TEST_F(PluginContextTest, RefreshIAMTokenEndpointAndFailures) {
  WriteFile(hostPath, R"({"IAMEndpoint": "https://iam.example", "IAMToken": "Bearer old"})");
  // A non-empty IAM_ENDPOINT wins over the record's IAMEndpoint.
  env.Set("IAM_ENDPOINT", "https://override.example");
  ASSERT_TRUE(Open()->RefreshIAMToken().ok());
  EXPECT_EQ(iamCalls.back().endpoint, "https://override.example");

  // An empty IAM_ENDPOINT counts as unset. With no IAMEndpoint in the file, the refresh fails
  // before any call to the refresher.
  env.Set("IAM_ENDPOINT", "");
  std::filesystem::remove_all(dir);
  WriteFile(hostPath, R"({"IAMToken": "Bearer old"})");
  iamCalls.clear();
  Result<std::string> missing = Open()->RefreshIAMToken();
  EXPECT_EQ(missing.error().Message(), "IAM endpoint is not set");
  EXPECT_TRUE(iamCalls.empty());

  WriteFile(hostPath, R"({"IAMEndpoint": "https://iam.example", "IAMToken": "Bearer old"})");
  iamReply = Error::New("Invalid token: expired");
  auto context = Open();
  // The refresher's error is returned unchanged, and the old token stays both in memory and on
  // disk.
  Result<std::string> failed = context->RefreshIAMToken();
  EXPECT_EQ(failed.error().Message(), "Invalid token: expired");
  EXPECT_EQ(context->IAMToken(), "Bearer old");
  EXPECT_EQ(Host()["IAMToken"], "Bearer old");
}

// A refresh must not undo what happened to the host file while it was in
// flight: the pair it obtained is written only over the refresh token it sent.
TEST_F(PluginContextTest, RefreshLeavesALoginOrLogoutMadeMeanwhile) {
  // Every case starts from this file with both tokens set, so the refresh sends "old-refresh".
  const json before = {{"IAMEndpoint", "https://iam.example"},
                       {"Region", "tm-central"},
                       {"IAMToken", "Bearer old"},
                       {"IAMRefreshToken", "old-refresh"}};
  struct Case {
    const char* name;
    std::optional<json> meanwhile;  // the file the host leaves; none: removed
    bool written;
    std::string token;  // what the refresh answers; empty: it fails
  };
  json logout = before;
  logout["IAMToken"] = "";
  logout["IAMRefreshToken"] = "";
  json otherUser = before;
  otherUser["IAMToken"] = "Bearer other-user";
  otherUser["IAMRefreshToken"] = "other-refresh";
  json otherKeyOnly = before;
  otherKeyOnly["Region"] = "tm-south";
  json noTokenKeys = {{"Region", "tm-central"}};
  // Only cases whose file still holds "old-refresh" get the new pair written. A Region change
  // alone does not block the write and is kept beside the new tokens.
  const Case cases[] = {
      {"nothing happened", std::nullopt, true, "Bearer new-access"},
      {"another member changed", otherKeyOnly, true, "Bearer new-access"},
      {"logged out", logout, false, ""},
      {"tokens removed", noTokenKeys, false, ""},
      {"logged in as someone else", otherUser, false, "Bearer other-user"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir);
    WriteFile(hostPath, before.dump());
    json after = before;
    // Runs inside the IAM refresher, after the call is recorded and before the reply. With no
    // meanwhile value the file is left as it was.
    duringRefresh = [&] {
      if (c.meanwhile) {
        after = *c.meanwhile;
        WriteFile(hostPath, after.dump());
      }
    };
    // Reset per case, so each case expects exactly one write or none.
    hostWrites = 0;
    auto context = Open();
    Result<std::string> token = context->RefreshIAMToken();
    if (c.token.empty()) {
      EXPECT_FALSE(token.ok()) << c.name;
    } else {
      ASSERT_TRUE(token.ok()) << c.name << ": " << token.error().Message();
      EXPECT_EQ(token.value(), c.token) << c.name;
    }
    if (c.written) {
      after["IAMToken"] = "Bearer new-access";
      after["IAMRefreshToken"] = "new-refresh";
    }
    EXPECT_EQ(Host(), after) << c.name;
    EXPECT_EQ(hostWrites, c.written ? 1 : 0) << c.name;
    // The context reads what the file holds now.
    EXPECT_EQ(context->IAMToken(), after.value("IAMToken", "")) << c.name;
    EXPECT_EQ(context->IAMRefreshToken(), after.value("IAMRefreshToken", "")) << c.name;
  }
  // The host file removed meanwhile: nothing is stored any more.
  std::filesystem::remove_all(dir);
  WriteFile(hostPath, before.dump());
  // With the file removed mid-refresh, the refresh fails, the file is not recreated, and no
  // configuration error is raised.
  duringRefresh = [&] { std::filesystem::remove(hostPath); };
  auto context = Open();
  EXPECT_FALSE(context->RefreshIAMToken().ok());
  EXPECT_FALSE(std::filesystem::exists(hostPath));
  EXPECT_TRUE(errors.empty());
}

TEST_F(PluginContextTest, CloudFoundryView) {
  // UserEmail, UserGUID and Username are read from this token's claims.
  const std::string uaa = "bearer " + MakeJWT(R"({"email":"ada@cf.example","user_id":"u-1","user_name":"ada"})");
  WriteFile(cfPath, json{{"ConfigVersion", 3},
                         {"Target", "https://api.cf.example"},
                         {"APIVersion", "3.0"},
                         {"AuthorizationEndpoint", "https://login.cf.example"},
                         {"UaaEndpoint", "https://uaa.cf.example"},
                         {"DopplerEndpoint", "wss://doppler.cf.example"},
                         {"AccessToken", uaa},
                         {"RefreshToken", "uaa-old"},
                         {"OrganizationFields", {{"GUID", "o"}, {"Name", "org"}}},
                         {"SpaceFields", {{"GUID", "s"}, {"Name", "dev"}}},
                         {"Other", "kept"}}
                        .dump());
  auto context = Open();
  CFContext& cf = context->CF();
  // CF() returns the same view on every call.
  EXPECT_EQ(&cf, &context->CF());
  EXPECT_EQ(cf.APIEndpoint(), "https://api.cf.example");
  EXPECT_EQ(cf.APIVersion(), "3.0");
  EXPECT_EQ(cf.UAAEndpoint(), "https://uaa.cf.example");
  EXPECT_EQ(cf.DopplerEndpoint(), "wss://doppler.cf.example");
  EXPECT_TRUE(cf.HasAPIEndpoint());
  EXPECT_TRUE(cf.HasTargetedOrganization());
  EXPECT_TRUE(cf.HasTargetedSpace());
  EXPECT_EQ(cf.CurrentOrganization().Name, "org");
  EXPECT_EQ(cf.CurrentSpace().Name, "dev");
  EXPECT_TRUE(cf.IsLoggedIn());
  EXPECT_EQ(cf.UAAToken(), uaa);
  EXPECT_EQ(cf.UserEmail(), "ada@cf.example");
  EXPECT_EQ(cf.UserGUID(), "u-1");
  EXPECT_EQ(cf.Username(), "ada");

  Result<std::string> token = cf.RefreshUAAToken();
  ASSERT_TRUE(token.ok());
  EXPECT_EQ(token.value(), "bearer uaa-access");
  ASSERT_EQ(uaaCalls.size(), 1u);
  // The refresh goes to the AuthorizationEndpoint address, not to UaaEndpoint.
  EXPECT_EQ(uaaCalls[0].endpoint, "https://login.cf.example");
  EXPECT_EQ(uaaCalls[0].refreshToken, "uaa-old");
  EXPECT_EQ(cf.UAARefreshToken(), "uaa-refresh");
  // One write of the pair to the Cloud Foundry file and none to the host file; the unknown key
  // Other survives.
  EXPECT_EQ(cfWrites, 1);
  EXPECT_EQ(hostWrites, 0);
  json file = json::parse(ReadFile(cfPath));
  EXPECT_EQ(file["AccessToken"], "bearer uaa-access");
  EXPECT_EQ(file["RefreshToken"], "uaa-refresh");
  EXPECT_EQ(file["Other"], "kept");
}

TEST_F(PluginContextTest, RefreshUAATokenNeedsAnAPIEndpoint) {
  // The file has no Target, so the refresh fails before the refresher is called.
  WriteFile(cfPath, R"({"ConfigVersion": 3, "AuthorizationEndpoint": "https://login.cf.example"})");
  auto context = Open();
  EXPECT_EQ(context->CF().RefreshUAAToken().error().Message(), "CloudFoundry API endpoint is not set");
  EXPECT_TRUE(uaaCalls.empty());

  std::filesystem::remove_all(dir);
  WriteFile(cfPath, R"({"ConfigVersion": 3, "Target": "t", "RefreshToken": "r"})");
  // A refresher error passes through, and the stored refresh token "r" stays.
  uaaReply = Error::New("Invalid grant type: bad");
  context = Open();
  EXPECT_EQ(context->CF().RefreshUAAToken().error().Message(), "Invalid grant type: bad");
  EXPECT_EQ(context->CF().UAARefreshToken(), "r");
}

// Sets process environment variables for one test and restores them after.
class ScopedEnv {
 public:
  // A null value unsets the variable. Either way, the value seen before the first Set of a name is
  // saved for restoring.
  void Set(const char* name, const char* value) {
    Save(name);
    if (value == nullptr) {
      ::unsetenv(name);
    } else {
      ::setenv(name, value, 1);
    }
  }
  // Puts back each saved value, and unsets names that were unset before the test.
  ~ScopedEnv() {
    for (auto& [name, old] : saved_) {
      if (old) {
        ::setenv(name.c_str(), old->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  void Save(const char* name) {
    // Only the first Set of a name saves, so later Sets still restore the value from before the
    // test.
    if (saved_.count(name) != 0) return;
    const char* v = std::getenv(name);
    saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(InitPluginContextTest, BuildsOverTheHostConfiguration) {
  TempDir tmp;
  ScopedEnv env;
  env.Set("SKYRUN_CONFIG_HOME", (tmp / "cfg").c_str());
  // Cleared so the process environment running the test cannot override what the record supplies.
  for (const char* name : {"SKYRUN_TRACE", "ZEPHRA_TRACE", "SKYRUN_HOME", "ZEPHRA_HOME"}) env.Set(name, nullptr);
  WriteFile(tmp / "cfg/config.json", R"({"Locale": "ja_JP", "Trace": "false"})");
  auto context = InitPluginContext("norvane-service");
  EXPECT_EQ(context->PluginDirectory(), tmp / "cfg/plugins/norvane-service");
  EXPECT_EQ(context->Locale(), "ja_JP");
  EXPECT_EQ(context->Trace(), "false");
}

TEST(InitPluginContextTest, ConfigurationErrorsAreFatal) {
  TempDir tmp;
  ScopedEnv env;
  env.Set("SKYRUN_CONFIG_HOME", (tmp / "cfg").c_str());
  // A regular file where the configuration directory should be makes the first load fail.
  WriteFile(tmp / "cfg", "a file where the directory should be");
  auto context = InitPluginContext("norvane-service");  // nothing is read yet
  try {
    // The first read triggers the load, and Fatal surfaces as a FatalError carrying the mkdir
    // failure.
    context->Locale();
    FAIL() << "expected a fatal error";
  } catch (const FatalError& e) {
    EXPECT_EQ(std::string(e.what()), "configuration error: mkdir " + (tmp / "cfg") + ": not a directory");
  }
}

}  // namespace
}  // namespace sdk::plugin
