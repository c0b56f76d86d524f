/*
 * Exercises the repository against real files in a temporary directory. Each test opens a fresh
 * repository over two DiskPersistors, reads or writes through it, and then inspects the files on
 * disk, their modes, and the errors and warnings the fixture collected. The constants give the
 * byte-exact files a first load writes, plus a host file with an unknown key. KeysOf and
 * HostFieldOrder tell the record order of full writes from the sorted order of token writes.
 * HostFileTest runs tables of host file contents through a load and a refresh pair,
 * FailingPersistor drives the error handler without touching disk, and the last test loads and
 * writes from several threads.
 */
#include "sdk/configuration/repository.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <initializer_list>
#include <thread>

#include "sdk/configuration/config_data.h"
#include "sdk/configuration/json_text.h"
#include "sdk/json/parse.h"
#include "tests/support/files.h"

namespace sdk::configuration {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using testing::MakeJWT;
using testing::ModeOf;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Byte-exact text of a first load with no host file: every record field with its empty value, in
// the order a full write uses, with a two-space indent and no trailing newline.
// EachSetterWritesItsKey also uses it as the base that every case overlays.
const char kEmptyHostFile[] = R"({
  "APIEndpoint": "",
  "ConsoleEndpoint": "",
  "CloudType": "",
  "CloudName": "",
  "Region": "",
  "RegionID": "",
  "IAMEndpoint": "",
  "IAMToken": "",
  "IAMRefreshToken": "",
  "Account": {
    "GUID": "",
    "Name": "",
    "Owner": ""
  },
  "ResourceGroup": {
    "GUID": "",
    "Name": "",
    "State": "",
    "Default": false,
    "QuotaID": ""
  },
  "LoginAt": "0001-01-01T00:00:00Z",
  "CFEETargeted": false,
  "CFEEEnvID": "",
  "PluginRepos": null,
  "SSLDisabled": false,
  "Locale": "",
  "Trace": "",
  "ColorEnabled": "",
  "HTTPTimeout": 0,
  "CLIInfoEndpoint": "",
  "CheckCLIVersionDisabled": false,
  "UsageStatsDisabled": false,
  "SDKVersion": "",
  "UpdateCheckInterval": 0,
  "UpdateRetryCheckInterval": 0,
  "UpdateNotificationInterval": 0
})";

// Byte-exact CF file of a first load. It has ConfigVersion 3, and UAAOAuthClient plus the single
// PluginRepos entry come from the default CFDefaults, because no CF file existed.
const char kNewCFFile[] = R"({
  "ConfigVersion": 3,
  "Target": "",
  "APIVersion": "",
  "AuthorizationEndpoint": "",
  "LoggregatorEndpoint": "",
  "DopplerEndpoint": "",
  "UaaEndpoint": "",
  "RoutingAPIEndpoint": "",
  "LoginAt": "0001-01-01T00:00:00Z",
  "AccessToken": "",
  "RefreshToken": "",
  "UAAOAuthClient": "cf",
  "UAAOAuthClientSecret": "",
  "SSHOAuthClient": "",
  "OrganizationFields": {
    "GUID": "",
    "Name": "",
    "QuotaDefinition": {
      "name": "",
      "memory_limit": 0,
      "instance_memory_limit": 0,
      "total_routes": 0,
      "total_services": 0,
      "non_basic_services_allowed": false,
      "app_instance_limit": 0
    }
  },
  "SpaceFields": {
    "GUID": "",
    "Name": "",
    "AllowSSH": false
  },
  "SSLDisabled": false,
  "AsyncTimeout": 0,
  "Trace": "",
  "ColorEnabled": "",
  "Locale": "",
  "PluginRepos": [
    {
      "Name": "CF-Community",
      "URL": "https://plugins.cf-community.example"
    }
  ],
  "MinCLIVersion": "",
  "MinRecommendedCLIVersion": ""
})";

// A host file as a newer host might leave it: keys out of order and one this
// record does not know.
const char kSampleHostFile[] = R"({
  "FutureKey": {"b": 1, "a": [1, 2.5, "x"]},
  "SDKVersion": "0.3.1",
  "APIEndpoint": "https://api.tamsor.example",
  "ConsoleEndpoint": "https://console.tamsor.example",
  "CloudType": "public",
  "CloudName": "tamsor",
  "Region": "tm-central",
  "RegionID": "tamsor:tm-central",
  "IAMEndpoint": "https://iam.tamsor.example",
  "IAMToken": "Bearer old.token.value",
  "IAMRefreshToken": "old-refresh",
  "Account": {"GUID": "acc-guid", "Name": "Ada's account", "Owner": "ada"},
  "ResourceGroup": {"GUID": "rg-guid", "Name": "default", "State": "ACTIVE", "Default": true, "QuotaID": "q"},
  "LoginAt": "2024-03-01T10:00:00.5+01:00",
  "CFEETargeted": true,
  "CFEEEnvID": "env-1",
  "PluginRepos": [{"Name": "Main", "URL": "https://plugins.tamsor.example"}],
  "SSLDisabled": true,
  "Locale": "fr_FR",
  "Trace": "/tmp/trace.log",
  "ColorEnabled": "false",
  "HTTPTimeout": 60,
  "CLIInfoEndpoint": "https://info.tamsor.example",
  "CheckCLIVersionDisabled": true,
  "UsageStatsDisabled": true,
  "UpdateCheckInterval": 86400000000000,
  "UpdateRetryCheckInterval": 3600000000000,
  "UpdateNotificationInterval": 604800000000000
})";

// ordered_json keeps the file's member order, whereas plain json sorts keys and would hide the
// order these tests check; only top-level keys are listed.
std::vector<std::string> KeysOf(const std::string& text) {
  std::vector<std::string> keys;
  const ordered_json parsed = ordered_json::parse(text);
  for (const auto& [key, value] : parsed.items()) keys.push_back(key);
  return keys;
}

// The 27 top-level keys a full host write produces, in record order. kEmptyHostFile has the same
// order, and comparing a file's size against this list shows that no extra key survived.
std::vector<std::string> HostFieldOrder() {
  return {"APIEndpoint", "ConsoleEndpoint", "CloudType", "CloudName", "Region", "RegionID", "IAMEndpoint",
          "IAMToken", "IAMRefreshToken", "Account", "ResourceGroup", "LoginAt", "CFEETargeted", "CFEEEnvID",
          "PluginRepos", "SSLDisabled", "Locale", "Trace", "ColorEnabled", "HTTPTimeout", "CLIInfoEndpoint",
          "CheckCLIVersionDisabled", "UsageStatsDisabled", "SDKVersion", "UpdateCheckInterval",
          "UpdateRetryCheckInterval", "UpdateNotificationInterval"};
}

// What the storage layer reports of a host file it cannot take in, as text.
std::string Described(const UnreadableFile& file) {
  // Any kind not named below reads as invalid JSON. The result has the form path: problem at line
  // L, column C, which is what HostFileTest expects.
  const char* problem = "invalid JSON";
  if (file.kind == JSONProblem::Kind::kInvalidUTF8) problem = "invalid UTF-8";
  if (file.kind == JSONProblem::Kind::kTrailingText) problem = "more text after the JSON object";
  if (file.kind == JSONProblem::Kind::kNotObject) problem = "not a JSON object";
  return file.path + ": " + problem + " at line " + std::to_string(file.line) + ", column " +
         std::to_string(file.column);
}

class RepositoryTest : public ::testing::Test {
 protected:
  // Each call builds a new repository over fresh DiskPersistors with the current paths, so a test
  // can change dir or hostPath first. Both persistors report moved-aside files to warnings, and
  // every error goes to errors.
  std::shared_ptr<ReadWriter> Open(CFDefaults defaults = {}) {
    auto warn = [this](const MovedAside& m) { warnings.push_back(m.path + " kept as " + m.aside); };
    return NewCoreConfigFromPersistor(std::make_unique<DiskPersistor>(cfPath, warn),
                                      std::make_unique<DiskPersistor>(hostPath, warn),
                                      [this](const Error& e) { errors.push_back(e.Message()); }, defaults);
  }
  // Parsed into json, whose objects compare equal regardless of member order.
  json Host() const { return json::parse(ReadFile(hostPath)); }
  json CF() const { return json::parse(ReadFile(cfPath)); }
  // Lists anything in dir besides the host file, its lock and the .cf directory, such as a
  // moved-aside copy or a stray temporary file.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name != "config.json" && name != ".cf" && name != "config.json.lock") names.push_back(name);
    }
    return names;
  }

  TempDir tmp;
  // Derived from tmp when the fixture is built. A test may reassign dir and hostPath before Open,
  // but cfPath keeps the original location.
  std::string dir = tmp / "cfg";
  std::string hostPath = dir + "/config.json";
  std::string cfPath = dir + "/.cf/config.json";
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};

// Constructing reads and creates nothing; a host getter then loads and creates only the host file.
TEST_F(RepositoryTest, NothingIsTouchedUntilAValueIsNeeded) {
  auto repo = Open();
  EXPECT_FALSE(std::filesystem::exists(dir));
  EXPECT_EQ(repo->IAMToken(), "");
  EXPECT_TRUE(std::filesystem::exists(hostPath));
  // The Cloud Foundry file is opened only for a Cloud Foundry value.
  EXPECT_FALSE(std::filesystem::exists(dir + "/.cf"));
}

// A first load writes both empty records byte for byte, with 0700 directories and 0600 files, and
// leaves nothing else in the directory.
TEST_F(RepositoryTest, FirstLoadWritesEmptyRecordsWithPrivateModes) {
  auto repo = Open();
  repo->Locale();
  EXPECT_EQ(ReadFile(hostPath), kEmptyHostFile);
  EXPECT_EQ(ModeOf(dir), 0700u);
  EXPECT_EQ(ModeOf(hostPath), 0600u);

  repo->CFConfig().APIEndpoint();
  EXPECT_EQ(ReadFile(cfPath), kNewCFFile);
  EXPECT_EQ(ModeOf(dir + "/.cf"), 0700u);
  EXPECT_EQ(ModeOf(cfPath), 0600u);
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(Leftovers().empty());
}

// Every missing parent, not only the last directory, is created with mode 0700.
TEST_F(RepositoryTest, FirstLoadCreatesMissingParents) {
  dir = tmp / "a/b/.zephra";
  hostPath = dir + "/config.json";
  Open()->APIEndpoint();
  EXPECT_EQ(ModeOf(tmp / "a"), 0700u);
  EXPECT_EQ(ModeOf(tmp / "a/b"), 0700u);
  EXPECT_EQ(ModeOf(dir), 0700u);
  EXPECT_EQ(ReadFile(hostPath), kEmptyHostFile);
}

// The repository takes its file locations from SKYRUN_HOME in env when it is constructed.
TEST_F(RepositoryTest, NewCoreConfigFollowsTheEnvironment) {
  MapEnvironment env(std::map<std::string, std::string>{{"SKYRUN_HOME", tmp.path()}});
  auto repo = NewCoreConfig([this](const Error& e) { errors.push_back(e.Message()); }, env);
  // A .skyrun made after construction does not move the files: paths are fixed.
  std::filesystem::create_directories(tmp / ".skyrun");
  repo->APIEndpoint();
  EXPECT_TRUE(std::filesystem::exists(tmp / ".zephra/config.json"));
  EXPECT_FALSE(std::filesystem::exists(tmp / ".skyrun/config.json"));
}

// Durations are stored as integer nanoseconds: 86400000000000 is 86400 seconds, or 24 hours;
// 3600000000000 is one hour; 604800000000000 is seven days.
TEST_F(RepositoryTest, GettersAnswerFromTheFile) {
  WriteFile(hostPath, kSampleHostFile);
  auto repo = Open();
  EXPECT_EQ(repo->APIEndpoint(), "https://api.tamsor.example");
  EXPECT_EQ(repo->ConsoleEndpoint(), "https://console.tamsor.example");
  EXPECT_EQ(repo->CloudName(), "tamsor");
  EXPECT_EQ(repo->CloudType(), "public");
  EXPECT_EQ(repo->IAMEndpoint(), "https://iam.tamsor.example");
  EXPECT_EQ(repo->IAMToken(), "Bearer old.token.value");
  EXPECT_EQ(repo->IAMRefreshToken(), "old-refresh");
  EXPECT_EQ(repo->CFEEEnvID(), "env-1");
  // The login time keeps its half second and its offset through the round trip.
  EXPECT_EQ(repo->LoginAt().FormatRFC3339(), "2024-03-01T10:00:00.5+01:00");
  EXPECT_THAT(repo->PluginRepos(), ElementsAre(PluginRepo{"Main", "https://plugins.tamsor.example"}));
  EXPECT_EQ(repo->Locale(), "fr_FR");
  EXPECT_EQ(repo->Trace(), "/tmp/trace.log");
  EXPECT_EQ(repo->ColorEnabled(), "false");
  EXPECT_EQ(repo->HTTPTimeout(), 60);
  EXPECT_EQ(repo->CLIInfoEndpoint(), "https://info.tamsor.example");
  EXPECT_TRUE(repo->CheckCLIVersionDisabled());
  EXPECT_TRUE(repo->UsageStatsDisabled());
  EXPECT_EQ(repo->SDKVersion(), "0.3.1");
  EXPECT_EQ(repo->UpdateCheckInterval(), std::chrono::hours(24));
  EXPECT_EQ(repo->UpdateRetryCheckInterval(), std::chrono::hours(1));
  EXPECT_EQ(repo->UpdateNotificationInterval(), std::chrono::hours(24 * 7));
  EXPECT_TRUE(repo->IsSSLDisabled());
  EXPECT_EQ(repo->CurrentAccount(), (Account{"acc-guid", "Ada's account", "ada"}));
  EXPECT_EQ(repo->CurrentResourceGroup(), (ResourceGroup{"rg-guid", "default", "ACTIVE", true, "q"}));
  EXPECT_EQ(repo->CurrentRegion(), (Region{"tamsor:tm-central", "tm-central"}));
  EXPECT_TRUE(errors.empty());
}

// An edit made to the file after the first read is not seen, because the record is loaded once per
// repository.
TEST_F(RepositoryTest, LoadsOnceAndNeverRereads) {
  WriteFile(hostPath, R"({"Locale": "de_DE"})");
  auto repo = Open();
  EXPECT_EQ(repo->Locale(), "de_DE");
  WriteFile(hostPath, R"({"Locale": "it_IT"})");
  EXPECT_EQ(repo->Locale(), "de_DE");
}

// A full write rebuilds the file from the record. The unknown FutureKey is dropped, the keys
// follow HostFieldOrder, and SDKVersion becomes 0.4.0 in place of the file's 0.3.1.
TEST_F(RepositoryTest, FullWriteDropsUnknownKeysAndStampsTheVersion) {
  WriteFile(hostPath, kSampleHostFile);
  auto repo = Open();
  repo->SetLocale("ja_JP");
  const std::string text = ReadFile(hostPath);
  EXPECT_EQ(KeysOf(text), HostFieldOrder());
  json host = json::parse(text);
  EXPECT_FALSE(host.contains("FutureKey"));
  EXPECT_EQ(host["SDKVersion"], "0.4.0");
  EXPECT_EQ(host["Locale"], "ja_JP");
  // Everything else survives the rewrite.
  EXPECT_EQ(host["LoginAt"], "2024-03-01T10:00:00.5+01:00");
  EXPECT_EQ(host["UpdateCheckInterval"], 86400000000000);
  EXPECT_EQ(host["ResourceGroup"]["Default"], true);
  EXPECT_EQ(host["PluginRepos"][0]["URL"], "https://plugins.tamsor.example");
  // The joint setter changes the Cloud Foundry file too.
  EXPECT_EQ(CF()["Locale"], "ja_JP");
}

// Token writes go over the file as it stands: every other key survives, unknown ones included, and
// all members come out sorted by key.
TEST_F(RepositoryTest, TokenWriteKeepsEveryOtherKeyInSortedOrder) {
  WriteFile(hostPath, kSampleHostFile);
  auto repo = Open();
  repo->SetIAMToken("Bearer new");
  repo->SetIAMRefreshToken("new-refresh");

  const std::string text = ReadFile(hostPath);
  std::vector<std::string> keys = KeysOf(text);
  // Sorted order here contrasts with the record order a full write produces.
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  json want = json::parse(kSampleHostFile);
  want["IAMToken"] = "Bearer new";
  want["IAMRefreshToken"] = "new-refresh";
  EXPECT_EQ(json::parse(text), want);
  // Nested members are sorted as well, and numbers keep their form.
  EXPECT_THAT(text, HasSubstr("\"FutureKey\": {\n    \"a\": [\n      1,\n      2.5,\n      \"x\"\n    ],\n    \"b\": 1\n  }"));
  // The record answers with the new tokens too, not only the file.
  EXPECT_EQ(repo->IAMToken(), "Bearer new");
  EXPECT_EQ(repo->IAMRefreshToken(), "new-refresh");
}

// After a full write the record no longer holds FutureKey, so the token write that follows finds
// only the 27 record keys in the rewritten file.
TEST_F(RepositoryTest, TokenWriteAfterFullWriteUsesTheRebuiltRecord) {
  WriteFile(hostPath, kSampleHostFile);
  auto repo = Open();
  repo->SetAPIEndpoint("https://api.other.example");
  repo->SetIAMToken("Bearer new");
  json host = Host();
  EXPECT_FALSE(host.contains("FutureKey"));
  EXPECT_EQ(host["APIEndpoint"], "https://api.other.example");
  EXPECT_EQ(host["SDKVersion"], "0.4.0");
  EXPECT_EQ(host["IAMToken"], "Bearer new");
  EXPECT_EQ(host.size(), HostFieldOrder().size());
}

// With no file yet, a token write creates one holding only its own key, not the whole empty
// record.
TEST_F(RepositoryTest, TokenWriteWithoutAnEarlierFileHoldsOnlyTokens) {
  auto repo = Open();
  repo->SetIAMToken("Bearer t");
  EXPECT_EQ(ReadFile(hostPath), "{\n  \"IAMToken\": \"Bearer t\"\n}");
}

// Each case starts without files, calls one setter, and expects the empty host file with only that
// key and the version stamp changed.
TEST_F(RepositoryTest, EachSetterWritesItsKey) {
  struct Case {
    const char* key;
    std::function<void(ReadWriter&)> set;
    json want;
  };
  const Timestamp login = Timestamp::FromUnix(1700000000, 0, 0);
  // Durations land as nanoseconds: 2 s is 2000000000, 3 ms is 3000000 and 7 ns stays 7.
  // SetPluginRepo turns the null list into a one-element array.
  const Case cases[] = {
      {"APIEndpoint", [](ReadWriter& r) { r.SetAPIEndpoint("a"); }, "a"},
      {"ConsoleEndpoint", [](ReadWriter& r) { r.SetConsoleEndpoint("c"); }, "c"},
      {"CloudName", [](ReadWriter& r) { r.SetCloudName("n"); }, "n"},
      {"CloudType", [](ReadWriter& r) { r.SetCloudType("t"); }, "t"},
      {"IAMEndpoint", [](ReadWriter& r) { r.SetIAMEndpoint("i"); }, "i"},
      {"CFEEEnvID", [](ReadWriter& r) { r.SetCFEEEnvID("e"); }, "e"},
      {"CFEETargeted", [](ReadWriter& r) { r.SetCFEETargeted(true); }, true},
      {"CLIInfoEndpoint", [](ReadWriter& r) { r.SetCLIInfoEndpoint("x"); }, "x"},
      {"CheckCLIVersionDisabled", [](ReadWriter& r) { r.SetCheckCLIVersionDisabled(true); }, true},
      {"HTTPTimeout", [](ReadWriter& r) { r.SetHTTPTimeout(45); }, 45},
      {"UsageStatsDisabled", [](ReadWriter& r) { r.SetUsageStatsDisabled(true); }, true},
      {"UpdateCheckInterval", [](ReadWriter& r) { r.SetUpdateCheckInterval(std::chrono::seconds(2)); }, 2000000000},
      {"UpdateRetryCheckInterval", [](ReadWriter& r) { r.SetUpdateRetryCheckInterval(std::chrono::milliseconds(3)); },
       3000000},
      {"UpdateNotificationInterval", [](ReadWriter& r) { r.SetUpdateNotificationInterval(std::chrono::nanoseconds(7)); },
       7},
      {"LoginAt", [login](ReadWriter& r) { r.SetLoginAt(login); }, "2023-11-14T22:13:20Z"},
      {"Account", [](ReadWriter& r) { r.SetAccount({"g", "n", "o"}); }, json{{"GUID", "g"}, {"Name", "n"}, {"Owner", "o"}}},
      {"ResourceGroup", [](ReadWriter& r) { r.SetResourceGroup({"g", "n", "s", true, "q"}); },
       json{{"GUID", "g"}, {"Name", "n"}, {"State", "s"}, {"Default", true}, {"QuotaID", "q"}}},
      {"Locale", [](ReadWriter& r) { r.SetLocale("ko_KR"); }, "ko_KR"},
      {"Trace", [](ReadWriter& r) { r.SetTrace("true"); }, "true"},
      {"ColorEnabled", [](ReadWriter& r) { r.SetColorEnabled("true"); }, "true"},
      {"SSLDisabled", [](ReadWriter& r) { r.SetSSLDisabled(true); }, true},
      {"PluginRepos", [](ReadWriter& r) { r.SetPluginRepo({"R", "u"}); }, json::array({{{"Name", "R"}, {"URL", "u"}}})},
  };
  for (const auto& c : cases) {
    // Removing dir makes every Open in the loop a first load.
    std::filesystem::remove_all(dir);
    auto repo = Open();
    c.set(*repo);
    json host = Host();
    EXPECT_EQ(host[c.key], c.want) << c.key;
    EXPECT_EQ(host["SDKVersion"], "0.4.0") << c.key;
    // Nothing else moved away from its empty value.
    json rest = json::parse(kEmptyHostFile);
    rest[c.key] = c.want;
    rest["SDKVersion"] = "0.4.0";
    // Comparing whole objects proves that no other key left its empty value.
    EXPECT_EQ(host, rest) << c.key;
  }
  EXPECT_TRUE(errors.empty());
}

// The four joint setters reach both files; the CF file is created on the way, since none existed.
TEST_F(RepositoryTest, JointSettersChangeBothFiles) {
  auto repo = Open();
  repo->SetTrace("true");
  repo->SetColorEnabled("false");
  repo->SetSSLDisabled(true);
  repo->SetLocale("es_ES");
  json cf = CF();
  EXPECT_EQ(cf["Trace"], "true");
  EXPECT_EQ(cf["ColorEnabled"], "false");
  EXPECT_EQ(cf["SSLDisabled"], true);
  EXPECT_EQ(cf["Locale"], "es_ES");
  json host = Host();
  EXPECT_EQ(host["Trace"], "true");
  EXPECT_EQ(host["SSLDisabled"], true);
}

// Region is split into RegionID and Region in the file, and CurrentRegion puts the two back
// together.
TEST_F(RepositoryTest, RegionIsStoredAsTwoKeys) {
  auto repo = Open();
  repo->SetRegion({"tamsor:tm-south", "tm-south"});
  EXPECT_EQ(Host()["RegionID"], "tamsor:tm-south");
  EXPECT_EQ(Host()["Region"], "tm-south");
  EXPECT_EQ(repo->CurrentRegion(), (Region{"tamsor:tm-south", "tm-south"}));
  EXPECT_TRUE(repo->HasTargetedRegion());

  // Only the name counts for being targeted.
  repo->SetRegion({"tamsor:x", ""});
  EXPECT_FALSE(repo->HasTargetedRegion());
  repo->SetRegion({"", "x"});
  EXPECT_TRUE(repo->HasTargetedRegion());
}

TEST_F(RepositoryTest, TargetChecks) {
  // Each case writes a host file and, unless cf is nullptr, a CF file, then checks all six target
  // predicates.
  struct Case {
    const char* name;
    const char* host;
    const char* cf;
    bool api, account, group, cfTargeted, cfee, publicCF;
  };
  // A CF file without APIVersion is no CF target. CFEETargeted counts only with a CF target, and
  // public CF means a CF target with the flag false.
  const Case cases[] = {
      {"nothing", "{}", nullptr, false, false, false, false, false, false},
      {"api and account", R"({"APIEndpoint":"a","Account":{"GUID":"g"}})", nullptr, true, true, false, false, false,
       false},
      {"group needs guid and name", R"({"ResourceGroup":{"GUID":"g"}})", nullptr, false, false, false, false, false,
       false},
      {"group", R"({"ResourceGroup":{"GUID":"g","Name":"n"}})", nullptr, false, false, true, false, false, false},
      {"cf target without version", "{}", R"({"ConfigVersion":3,"Target":"t"})", false, false, false, false, false,
       false},
      {"public cf", R"({"CFEETargeted":false})", R"({"ConfigVersion":3,"Target":"t","APIVersion":"2"})", false, false,
       false, true, false, true},
      {"cfee", R"({"CFEETargeted":true})", R"({"ConfigVersion":3,"Target":"t","APIVersion":"2"})", false, false, false,
       true, true, false},
      {"cfee flag without cf", R"({"CFEETargeted":true})", nullptr, false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir);
    WriteFile(hostPath, c.host);
    // With no CF file, the CF record starts from defaults, whose Target is empty.
    if (c.cf != nullptr) WriteFile(cfPath, c.cf);
    auto repo = Open();
    EXPECT_EQ(repo->HasAPIEndpoint(), c.api) << c.name;
    EXPECT_EQ(repo->HasTargetedAccount(), c.account) << c.name;
    EXPECT_EQ(repo->HasTargetedResourceGroup(), c.group) << c.name;
    EXPECT_EQ(repo->HasTargetedCF(), c.cfTargeted) << c.name;
    EXPECT_EQ(repo->HasTargetedCFEE(), c.cfee) << c.name;
    EXPECT_EQ(repo->HasTargetedPublicCF(), c.publicCF) << c.name;
  }
}

// MakeJWT is given the claims text. IAM tokens carry the prefix Bearer and the UAA token a
// lowercase bearer.
TEST_F(RepositoryTest, LoginStateFromTokenClaims) {
  const std::string iam = "Bearer " + MakeJWT(R"({"email":"ada@example.com","sub":"ada-sub","iam_id":"iam-1",
      "sub_type":"ServiceId","account":{"quorl":"q-7"}})");
  const std::string noEmail = "Bearer " + MakeJWT(R"({"sub":"svc-sub","sub_type":"serviceid"})");
  const std::string uaa = "bearer " + MakeJWT(R"({"email":"ada@cf.example","user_id":"u-1","user_name":"ada"})");
  struct Case {
    const char* name;
    std::string iamToken;
    std::string uaaToken;
    bool loggedIn, serviceID;
    std::string email, display, iamID, quorl;
  };
  // In the second case the IAM token has no email and a lowercase sub_type: UserEmail falls back
  // to the UAA claim, display text falls back to the subject, and the service check fails. A token
  // that is no JWT still counts as logged in, with every claim empty.
  const Case cases[] = {
      {"iam token", iam, "", true, true, "ada@example.com", "ada@example.com", "iam-1", "q-7"},
      {"sub_type differs in case", noEmail, uaa, true, false, "ada@cf.example", "svc-sub", "", ""},
      {"not a JWT", "Bearer abc.def", "", true, false, "", "", "", ""},
      {"uaa only", "", uaa, true, false, "ada@cf.example", "", "", ""},
      {"nobody", "", "", false, false, "", "", "", ""},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir);
    // Only IAMToken is written, so every other host value reads as absent.
    WriteFile(hostPath, json{{"IAMToken", c.iamToken}}.dump());
    WriteFile(cfPath, json{{"ConfigVersion", 3}, {"AccessToken", c.uaaToken}}.dump());
    auto repo = Open();
    EXPECT_EQ(repo->IsLoggedIn(), c.loggedIn) << c.name;
    EXPECT_EQ(repo->IsLoggedInWithServiceID(), c.serviceID) << c.name;
    EXPECT_EQ(repo->UserEmail(), c.email) << c.name;
    EXPECT_EQ(repo->UserDisplayText(), c.display) << c.name;
    EXPECT_EQ(repo->IAMID(), c.iamID) << c.name;
    EXPECT_EQ(repo->QuorlAccountID(), c.quorl) << c.name;
  }
  // The CF file is overwritten after the loop, so the fresh repository reads the UAA claims for
  // UserGUID and Username.
  WriteFile(cfPath, json{{"ConfigVersion", 3}, {"AccessToken", uaa}}.dump());
  auto repo = Open();
  EXPECT_EQ(repo->CFConfig().UserGUID(), "u-1");
  EXPECT_EQ(repo->CFConfig().Username(), "ada");
}

// A first load writes PluginRepos as null, and the getter turns that into an empty list.
TEST_F(RepositoryTest, PluginRepos) {
  auto repo = Open();
  EXPECT_TRUE(repo->PluginRepos().empty());
  EXPECT_EQ(Host()["PluginRepos"], nullptr);
  EXPECT_FALSE(repo->PluginRepo("x").second);

  repo->SetPluginRepo({"CF-Community", "u1"});
  repo->SetPluginRepo({"Other", "u2"});
  repo->SetPluginRepo({"cf-community", "u3"});  // no duplicate check
  // Lookup lowercases both sides and takes the first match, so the u1 entry wins over u3.
  EXPECT_EQ(repo->PluginRepo("cF-cOMMUNITY"), std::make_pair(PluginRepo{"CF-Community", "u1"}, true));
  // Ö lowercases to ö, not o, so this name does not match Other.
  EXPECT_EQ(repo->PluginRepo("ÖTHER"), std::make_pair(PluginRepo{}, false));

  // Only the first case-insensitive match is removed: the CF-Community entry goes, while
  // cf-community stays.
  repo->UnsetPluginRepo("CF-COMMUNITY");
  EXPECT_THAT(repo->PluginRepos(), ElementsAre(PluginRepo{"Other", "u2"}, PluginRepo{"cf-community", "u3"}));
  repo->UnsetPluginRepo("Other");
  repo->UnsetPluginRepo("cf-community");
  // Emptied, not never held: an empty array.
  EXPECT_EQ(Host()["PluginRepos"], json::array());
}

// UnsetPluginRepo rewrites the whole file even when no name matches, dropping FutureKey and
// stamping the version. Lookup also lowercases letters beyond ASCII.
TEST_F(RepositoryTest, UnsetPluginRepoRewritesEvenWithoutAMatch) {
  WriteFile(hostPath, R"({"PluginRepos":[{"Name":"Ünï","URL":"u"}],"FutureKey":1})");
  auto repo = Open();
  EXPECT_TRUE(repo->PluginRepo("üNÏ").second);
  repo->UnsetPluginRepo("absent");
  json host = Host();
  EXPECT_FALSE(host.contains("FutureKey"));
  EXPECT_EQ(host["SDKVersion"], "0.4.0");
  EXPECT_EQ(host["PluginRepos"].size(), 1u);
}

// UnsetAPI clears the target fields of both files but keeps tokens and preferences. ClearSession
// then clears the login in both files and still keeps the preferences.
TEST_F(RepositoryTest, UnsetAPIAndClearSession) {
  WriteFile(hostPath, kSampleHostFile);
  WriteFile(cfPath, R"({"ConfigVersion":3,"Target":"t","APIVersion":"2","AuthorizationEndpoint":"a",
    "UaaEndpoint":"u","RoutingAPIEndpoint":"r","LoggregatorEndpoint":"l","DopplerEndpoint":"d",
    "AccessToken":"at","RefreshToken":"rt","OrganizationFields":{"GUID":"o","Name":"org"},
    "SpaceFields":{"GUID":"s","Name":"space","AllowSSH":true},"LoginAt":"2024-01-01T00:00:00Z","Locale":"fr_FR"})");
  auto repo = Open();
  repo->UnsetAPI();
  json host = Host();
  for (const char* key : {"APIEndpoint", "Region", "RegionID", "ConsoleEndpoint", "IAMEndpoint", "CloudName",
                          "CloudType", "CFEEEnvID"}) {
    EXPECT_EQ(host[key], "") << key;
  }
  EXPECT_EQ(host["CFEETargeted"], false);
  EXPECT_EQ(host["IAMToken"], "Bearer old.token.value");
  json cf = CF();
  for (const char* key : {"Target", "APIVersion", "AuthorizationEndpoint", "UaaEndpoint", "RoutingAPIEndpoint",
                          "LoggregatorEndpoint", "DopplerEndpoint"}) {
    EXPECT_EQ(cf[key], "") << key;
  }
  EXPECT_EQ(cf["AccessToken"], "at");
  EXPECT_EQ(cf["Locale"], "fr_FR");

  repo->ClearSession();
  host = Host();
  EXPECT_EQ(host["IAMToken"], "");
  EXPECT_EQ(host["IAMRefreshToken"], "");
  // Account and ResourceGroup return to their empty objects, as in kEmptyHostFile.
  EXPECT_EQ(host["Account"], json::parse(kEmptyHostFile)["Account"]);
  EXPECT_EQ(host["ResourceGroup"], json::parse(kEmptyHostFile)["ResourceGroup"]);
  EXPECT_EQ(host["LoginAt"], "0001-01-01T00:00:00Z");
  EXPECT_EQ(host["Locale"], "fr_FR");
  cf = CF();
  EXPECT_EQ(cf["AccessToken"], "");
  EXPECT_EQ(cf["RefreshToken"], "");
  EXPECT_EQ(cf["OrganizationFields"]["Name"], "");
  EXPECT_EQ(cf["SpaceFields"]["AllowSSH"], false);
  EXPECT_EQ(cf["LoginAt"], "0001-01-01T00:00:00Z");
}

// UnsetAPI through the CF view also clears CFEEEnvID and CFEETargeted in the host file.
TEST_F(RepositoryTest, CFViewUnsetAPIAlsoLeavesCFEE) {
  WriteFile(hostPath, R"({"CFEETargeted":true,"CFEEEnvID":"env"})");
  WriteFile(cfPath, R"({"ConfigVersion":3,"Target":"t","APIVersion":"2"})");
  auto repo = Open();
  EXPECT_TRUE(repo->HasTargetedCFEE());
  repo->CFConfig().UnsetAPI();
  EXPECT_FALSE(repo->HasTargetedCF());
  EXPECT_EQ(repo->CFEEEnvID(), "");
  EXPECT_EQ(Host()["CFEETargeted"], false);
}

// Token setters and ReplaceUAATokens go over the CF file as it stands and keep FutureKey. The
// later plain setters rewrite it, dropping FutureKey and the unknown guid inside QuotaDefinition.
TEST_F(RepositoryTest, CFGettersSettersAndTokens) {
  WriteFile(cfPath, R"({"ConfigVersion":3,"Target":"https://api.cf.example","FutureKey":[true],
    "AuthorizationEndpoint":"https://login.cf.example","RefreshToken":"rt",
    "OrganizationFields":{"GUID":"o","Name":"org","QuotaDefinition":{"guid":"qg","name":"q","memory_limit":10240}}})");
  auto repo = Open();
  CFConfig& cf = repo->CFConfig();
  EXPECT_EQ(cf.APIEndpoint(), "https://api.cf.example");
  EXPECT_EQ(cf.AuthenticationEndpoint(), "https://login.cf.example");
  EXPECT_EQ(cf.UAARefreshToken(), "rt");
  EXPECT_EQ(cf.CurrentOrganization().QuotaDefinition.MemoryLimit, 10240);
  EXPECT_TRUE(cf.HasTargetedOrganization());
  EXPECT_FALSE(cf.HasTargetedSpace());
  EXPECT_FALSE(cf.HasAPIEndpoint());

  cf.SetUAAToken("bearer new");
  cf.SetUAARefreshToken("rt2");
  json file = CF();
  EXPECT_EQ(file["FutureKey"], json::array({true}));
  EXPECT_EQ(file["AccessToken"], "bearer new");
  EXPECT_EQ(file["RefreshToken"], "rt2");
  EXPECT_TRUE(cf.IsLoggedIn());
  // rt2 is the refresh token stored just above, so the compare succeeds and the pair is written.
  EXPECT_TRUE(cf.ReplaceUAATokens("rt2", "bearer pair", "rt3").written);
  file = CF();
  EXPECT_EQ(file["FutureKey"], json::array({true}));
  EXPECT_EQ(file["AccessToken"], "bearer pair");
  EXPECT_EQ(file["RefreshToken"], "rt3");
  EXPECT_EQ(cf.UAARefreshToken(), "rt3");

  cf.SetAPIVersion("3.1");
  cf.SetSpace({"s", "space", true});
  cf.SetMinCFCLIVersion("6.0");
  cf.SetMinRecommendedCFCLIVersion("7.0");
  cf.SetSSHOAuthClient("ssh");
  cf.SetDopplerEndpoint("d");
  cf.SetLoggregatorEndpoint("l");
  cf.SetRoutingAPIEndpoint("r");
  cf.SetUAAEndpoint("u");
  cf.SetOrganization({"o2", "org2", {}});
  file = CF();
  // SetAPIVersion was the first full write, and from then on FutureKey is gone.
  EXPECT_FALSE(file.contains("FutureKey"));
  EXPECT_EQ(file["ConfigVersion"], 3);
  EXPECT_EQ(file["APIVersion"], "3.1");
  EXPECT_EQ(file["SpaceFields"], (json{{"GUID", "s"}, {"Name", "space"}, {"AllowSSH", true}}));
  EXPECT_EQ(file["MinCLIVersion"], "6.0");
  EXPECT_EQ(file["MinRecommendedCLIVersion"], "7.0");
  EXPECT_EQ(file["SSHOAuthClient"], "ssh");
  EXPECT_EQ(file["UaaEndpoint"], "u");
  EXPECT_FALSE(file["OrganizationFields"]["QuotaDefinition"].contains("guid"));
  EXPECT_EQ(file["PluginRepos"], nullptr);  // the file existed: no community default
  EXPECT_EQ(file["UAAOAuthClient"], "cf");
  EXPECT_TRUE(cf.HasAPIEndpoint());
  EXPECT_EQ(cf.MinCFCLIVersion(), "6.0");
  EXPECT_EQ(cf.UAAEndpoint(), "u");
}

// A CF file with ConfigVersion 2 reads as an empty record and is left untouched by the load. The
// first write moves it aside under a config.json.corrupt- name, warns once with that path, and
// writes a record without the first-run defaults.
TEST_F(RepositoryTest, CFFileOfAnotherVersionReadsAsEmptyAndIsKept) {
  const std::string old = R"({"ConfigVersion":2,"Target":"t","APIVersion":"2","UAAOAuthClient":"x"})";
  WriteFile(cfPath, old);
  auto repo = Open();
  EXPECT_FALSE(repo->CFConfig().HasAPIEndpoint());
  EXPECT_EQ(repo->CFConfig().APIEndpoint(), "");
  EXPECT_EQ(ReadFile(cfPath), old);
  EXPECT_TRUE(errors.empty());

  repo->CFConfig().SetAPIEndpoint("n");
  json file = CF();
  EXPECT_EQ(file["Target"], "n");
  EXPECT_EQ(file["ConfigVersion"], 3);
  EXPECT_EQ(file["PluginRepos"], nullptr);  // empty record: no community entry
  EXPECT_EQ(file["UAAOAuthClient"], "");    // and no client default
  ASSERT_EQ(warnings.size(), 1u);
  std::vector<std::string> aside;
  for (const auto& e : std::filesystem::directory_iterator(dir + "/.cf")) {
    // rfind at position 0 acts as a starts-with test on the file name.
    if (e.path().filename().string().rfind("config.json.corrupt-", 0) == 0) aside.push_back(e.path().string());
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadFile(aside[0]), old);
  EXPECT_THAT(warnings[0], HasSubstr(aside[0]));
}

// All three CFDefaults values reach a first CF file.
TEST_F(RepositoryTest, CustomCFDefaults) {
  auto repo = Open(CFDefaults{"my-client", "Repo", "https://repo.example"});
  repo->CFConfig().APIEndpoint();
  json file = CF();
  EXPECT_EQ(file["UAAOAuthClient"], "my-client");
  EXPECT_EQ(file["PluginRepos"], json::array({{{"Name", "Repo"}, {"URL", "https://repo.example"}}}));
}

// The host file belongs to the host, which may be newer than this record. A
// refresh writes its token pair into the file as it stands: a member the
// record does not take is skipped when reading (and only that member), and
// kept in the file. Content that is no JSON object at all is the host's and
// is left as it is: the load says what is wrong and where, and a refresh
// writes nothing and goes on with its pair.
class HostFileTest : public RepositoryTest {
 protected:
  // Holds one host file content and what the record should read from it; the four expected strings
  // are compared right after the load.
  struct Case {
    const char* name;
    std::string content;
    std::string problem;  // empty: readable
    // What the record reads.
    std::string api, region, sdkVersion, accountName;
  };

  // Each case starts with no directory and writes its content, then builds the host persistor with
  // a callback that records the Described text of an unreadable file.
  void ExpectHostFiles(std::initializer_list<Case> cases) {
    for (const auto& c : cases) {
      std::filesystem::remove_all(dir);
      warnings.clear();
      WriteFile(hostPath, c.content);
      std::vector<std::string> unreadable;
      auto host = std::make_unique<DiskPersistor>(
          hostPath, nullptr, [&](const UnreadableFile& f) { unreadable.push_back(Described(f)); });
      host->SetForeignWriteWait(std::chrono::milliseconds(50));
      auto repo = NewCoreConfigFromPersistor(std::make_unique<DiskPersistor>(cfPath), std::move(host),
                                             [this](const Error& e) { errors.push_back(e.Message()); });
      EXPECT_EQ(repo->APIEndpoint(), c.api) << c.name;
      EXPECT_EQ(repo->CurrentRegion().Name, c.region) << c.name;
      EXPECT_EQ(repo->SDKVersion(), c.sdkVersion) << c.name;
      EXPECT_EQ(repo->CurrentAccount().Name, c.accountName) << c.name;
      // The load leaves the file byte for byte as written, readable or not.
      EXPECT_EQ(ReadFile(hostPath), c.content) << c.name << ": the load must not touch the file";
      if (c.problem.empty()) {
        EXPECT_TRUE(unreadable.empty()) << c.name;
      } else {
        EXPECT_THAT(unreadable, ElementsAre(hostPath + ": " + c.problem))
            << c.name;
      }

      // The pair of a refresh.
      const StoredTokens stored = repo->ReplaceIAMTokens(repo->IAMRefreshToken(), "Bearer t", "r");
      EXPECT_EQ(stored.written, c.problem.empty()) << c.name;
      EXPECT_EQ(stored.token, "Bearer t") << c.name;
      EXPECT_EQ(repo->IAMToken(), "Bearer t") << c.name << ": the command goes on with its pair";
      if (c.problem.empty()) {
        // The expected file is the original object, or an empty object for empty, blank or null
        // content, with the two token keys set.
        json want = json::object();
        Result<json> before = sdk::json::ParseJSON(c.content);
        if (before.ok() && before->is_object()) want = *before;
        want["IAMToken"] = "Bearer t";
        want["IAMRefreshToken"] = "r";
        EXPECT_EQ(Host(), want) << c.name << ": every other member is kept as it was";
      } else {
        EXPECT_EQ(ReadFile(hostPath), c.content) << c.name << ": the host's file is not ours to replace";
      }
      EXPECT_TRUE(Leftovers().empty()) << c.name;
      // No case moves the host file aside, unreadable content included.
      EXPECT_TRUE(warnings.empty()) << c.name;
    }
    EXPECT_TRUE(errors.empty());
  }
};

// A member of the wrong type is skipped on its own. A number for Region leaves the region empty
// but still lets the API endpoint through, and a number for the account GUID still lets the name
// through.
TEST_F(HostFileTest, MembersTheRecordDoesNotTakeAreSkippedAndKeptByARefresh) {
  const std::string staging = "https://api.stage.tamsor.example";
  ExpectHostFiles({
      {"valid",
       R"({"APIEndpoint": "https://api.stage.tamsor.example", "Region": "tm-central", "Account": {"GUID": "g", "Name": "acc"},
           "LoginAt": "2024-05-01T10:00:00+02:00", "IAMRefreshToken": "old-r", "SDKVersion": "0.4.0", "FutureKey": [1, {"a": null}]})",
       "", staging, "tm-central", "0.4.0", "acc"},
      {"login time not RFC 3339 before every other member",
       R"({"LoginAt": "yesterday", "APIEndpoint": "https://api.stage.tamsor.example", "Region": "tm-central",
           "Account": {"GUID": "g", "Name": "acc"}, "SDKVersion": "0.4.0"})",
       "", staging, "tm-central", "0.4.0", "acc"},
      {"number where a text is expected",
       R"({"Region": 42, "APIEndpoint": "https://api.stage.tamsor.example", "SDKVersion": "0.4.0", "Trace": 1})",
       "", staging, "", "0.4.0", ""},
      {"odd member inside the account",
       R"({"Account": {"GUID": 7, "Name": "acc", "Owner": false}, "Region": "tm-central", "SDKVersion": "0.4.0"})",
       "", "", "tm-central", "0.4.0", "acc"},
      {"fraction for an integer, text for a boolean, odd repository list",
       R"({"HTTPTimeout": 1.5, "SSLDisabled": "yes", "PluginRepos": [{"Name": "r", "URL": 5}], "Region": "tm-central"})",
       "", "", "tm-central", "", ""},
      {"null members read as absent",
       R"({"Region": null, "SSLDisabled": null, "HTTPTimeout": null, "Account": null, "PluginRepos": null,
           "APIEndpoint": "https://api.stage.tamsor.example", "IAMToken": null, "SDKVersion": "0.4.0"})",
       "", staging, "", "0.4.0", ""},
  });
}

// Empty, whitespace-only and null content read as no settings and report nothing; the refresh then
// writes a file holding only the two tokens.
TEST_F(HostFileTest, EmptyBlankOrNullFileReadsAsNoSettingsAndTakesThePair) {
  ExpectHostFiles({
      {"empty", "", "", "", "", "", ""},
      {"blank", " \n\t", "", "", "", "", ""},
      {"null", "null", "", "", "", "", ""},
  });
}

// Positions are 1-based. Two leading spaces put the string case at column 3. In the trailing case,
// the closing brace sits at column 15 and a space at 16, so the extra text starts at 17.
TEST_F(HostFileTest, UnreadableFileIsReportedWhereItBreaksAndLeftToTheHost) {
  ExpectHostFiles({
      {"truncated", R"({"Region": "tm-central", "IAMToken": "Bea)", "invalid JSON at line 1, column 42", "",
       "", "", ""},
      {"second line", "{\n  \"Region\": tm-central\n}", "invalid JSON at line 2, column 14", "", "", "", ""},
      {"array", R"(["Region"])", "not a JSON object at line 1, column 1", "", "", "", ""},
      {"string", R"(  "Region")", "not a JSON object at line 1, column 3", "", "", "", ""},
      {"number", "42", "not a JSON object at line 1, column 1", "", "", "", ""},
      {"broken UTF-8 after a wide character", "{\"Region\": \"\xc3\xa9\xff\"}",
       "invalid UTF-8 at line 1, column 14", "", "", "", ""},
      {"too deep", "{\"Region\": \"x\", \"k\": " + std::string(600, '[') + std::string(600, ']') + "}",
       "invalid JSON at line 1, column 533", "", "", "", ""},
      {"trailing garbage", R"({"Region": "x"} trailing)",
       "more text after the JSON object at line 1, column 17", "", "", "", ""},
      {"a second object", "{\"Region\": \"x\"}\n{}", "more text after the JSON object at line 2, column 1",
       "", "", "", ""},
      {"binary", std::string("\0\x01\x02\x03", 4), "invalid JSON at line 1, column 1", "", "", "", ""},
  });
}

// resize_file pads the file past kMaxConfigFileBytes. The load reads none of it, and the first
// write moves it aside at its full size without an error.
TEST_F(RepositoryTest, HugeFileIsKeptNotRead) {
  std::filesystem::create_directories(dir);
  {
    std::ofstream out(hostPath);
    out << R"({"Locale": "fr_FR"})";
  }
  std::filesystem::resize_file(hostPath, kMaxConfigFileBytes + 1);
  auto repo = Open();
  EXPECT_EQ(repo->Locale(), "");
  repo->SetLocale("x");
  ASSERT_EQ(Leftovers().size(), 1u);
  EXPECT_EQ(std::filesystem::file_size(dir + "/" + Leftovers()[0]), kMaxConfigFileBytes + 1);
  EXPECT_TRUE(errors.empty());
}

// A directory at the file's path loads as empty without an error. The write reports the open
// failure once and leaves the directory, and the record keeps the new value.
TEST_F(RepositoryTest, DirectoryInPlaceOfTheFile) {
  std::filesystem::create_directories(hostPath);
  auto repo = Open();
  EXPECT_EQ(repo->Locale(), "");
  EXPECT_TRUE(errors.empty());
  repo->SetLocale("x");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "open " + hostPath + ": is a directory");
  EXPECT_TRUE(std::filesystem::is_directory(hostPath));
  EXPECT_EQ(repo->Locale(), "x");  // the record keeps the change
}

// Loading must not block on the FIFO; the write afterwards succeeds, and Host reads the new value
// at that path.
TEST_F(RepositoryTest, FIFOInPlaceOfTheFileDoesNotHang) {
  std::filesystem::create_directories(dir);
  ASSERT_EQ(::mkfifo(hostPath.c_str(), 0600), 0);
  auto repo = Open();
  EXPECT_EQ(repo->Locale(), "");
  EXPECT_TRUE(errors.empty());
  repo->SetLocale("x");
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(Host()["Locale"], "x");
}

// A regular file sits where the directory should be: the load reports one mkdir error, and a
// second getter does not retry the load.
TEST_F(RepositoryTest, FileInPlaceOfTheDirectory) {
  WriteFile(tmp / "cfg", "not a directory");
  auto repo = Open();
  EXPECT_EQ(repo->IAMToken(), "");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "mkdir " + dir + ": not a directory");
  // Loaded once, failed or not.
  repo->IAMRefreshToken();
  EXPECT_EQ(errors.size(), 1u);
}

// Runs with an ordinary user's rights (see RunUnprivileged): exit codes tell
// which expectation failed.
TEST_F(RepositoryTest, PermissionDeniedGoesToTheHandler) {
  // The directories give others search permission and the file gives none, so the unprivileged run
  // reaches the file and fails to open it.
  WriteFile(hostPath, kSampleHostFile);
  std::filesystem::permissions(tmp.path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
  std::filesystem::permissions(hostPath, std::filesystem::perms::none);
  const int result = testing::RunUnprivileged([&] {
    auto repo = Open();
    if (repo->Locale() != "") return 1;
    if (errors.size() != 1) return 2;
    if (errors[0] != "open " + hostPath + ": permission denied") return 3;
    return 0;
  });
  EXPECT_EQ(result, 0);
  // Restores the owner's rights, then checks that the failed load changed nothing in the file.
  std::filesystem::permissions(hostPath, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(json::parse(ReadFile(hostPath)), json::parse(kSampleHostFile));
}

// The unprivileged run cannot create cfg inside locked, so the first getter reports mkdir
// permission denied.
TEST_F(RepositoryTest, PermissionDeniedOnCreatingTheDirectory) {
  // Readable and searchable for everyone, writable by its owner only.
  std::filesystem::create_directories(tmp / "locked");
  const auto open = std::filesystem::perms::owner_all | std::filesystem::perms::others_read |
                    std::filesystem::perms::others_exec;
  std::filesystem::permissions(tmp.path(), open);
  std::filesystem::permissions(tmp / "locked", testing::RunningAsRoot() ? open : std::filesystem::perms::owner_read |
                                                                                      std::filesystem::perms::owner_exec);
  dir = tmp / "locked/cfg";
  hostPath = dir + "/config.json";
  const int result = testing::RunUnprivileged([&] {
    auto repo = Open();
    repo->APIEndpoint();
    if (errors.size() != 1) return 1;
    if (errors[0] != "mkdir " + dir + ": permission denied") return 2;
    return 0;
  });
  EXPECT_EQ(result, 0);
  // Gives the owner write access back so the temporary directory can be removed.
  std::filesystem::permissions(tmp / "locked", std::filesystem::perms::owner_all);
}

// The host path is a relative symlink to a 0640 file. Both a token write and a full write go
// through to the target, keep the link and the mode, and leave no temporary file beside the
// target.
TEST_F(RepositoryTest, WritesKeepTheModeAndTheSymlink) {
  WriteFile(tmp / "dotfiles/skyrun.json", kSampleHostFile);
  std::filesystem::permissions(tmp / "dotfiles/skyrun.json",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_read);
  std::filesystem::create_directories(dir);
  std::filesystem::create_symlink("../dotfiles/skyrun.json", hostPath);

  auto repo = Open();
  repo->SetIAMToken("Bearer linked");
  repo->SetLocale("nl_NL");
  EXPECT_TRUE(std::filesystem::is_symlink(hostPath));
  EXPECT_EQ(ModeOf(tmp / "dotfiles/skyrun.json"), 0640u);
  json target = json::parse(ReadFile(tmp / "dotfiles/skyrun.json"));
  EXPECT_EQ(target["IAMToken"], "Bearer linked");
  EXPECT_EQ(target["Locale"], "nl_NL");
  // No temporary file is left beside the target.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp / "dotfiles"), {}), 1);
}

// A persistor whose load fails, counting its calls.
class FailingPersistor final : public Persistor {
 public:
  explicit FailingPersistor(int& loads) : loads_(loads) {}
  bool Exists() override { return true; }
  Error Load(DataInterface&) override {
    ++loads_;
    return Error::New("boom");
  }
  Error Save(DataInterface&) override { return Error::New("save failed"); }

 private:
  int& loads_;
};

// The handler throws on the first load error, yet the load still counts as done: the next getter
// answers from the empty record without loading again. A failed save still leaves the new value in
// the record. The CF persistor is never loaded, because only host values are asked for.
TEST(RepositoryHandlerTest, ThrowingHandlerStillCountsAsLoaded) {
  int loads = 0;
  int cfLoads = 0;
  auto repo = NewCoreConfigFromPersistor(std::make_unique<FailingPersistor>(cfLoads),
                                         std::make_unique<FailingPersistor>(loads),
                                         [](const Error& e) { Fatal("configuration error: " + e.Message()); });
  try {
    repo->APIEndpoint();
    FAIL() << "expected a fatal error";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "configuration error: boom");
  }
  EXPECT_EQ(repo->APIEndpoint(), "");
  EXPECT_EQ(loads, 1);
  EXPECT_THROW(repo->SetAPIEndpoint("x"), FatalError);  // the save fails
  EXPECT_EQ(repo->APIEndpoint(), "x");
  EXPECT_EQ(cfLoads, 0);
}

// Two writer threads set 25 tokens each while two readers check the token and locale. The file
// ends with the last token of one writer, 0-24 or 2-24, and FutureKey survives because only token
// writes happen.
TEST_F(RepositoryTest, ConcurrentReadersAndWritersLoadOnce) {
  WriteFile(hostPath, kSampleHostFile);
  auto repo = Open();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        if (t % 2 == 0) {
          repo->SetIAMToken("Bearer " + std::to_string(t) + "-" + std::to_string(i));
        } else {
          // The sample file already holds a token and every write sets a non-empty one, so a
          // reader never sees it empty.
          EXPECT_FALSE(repo->IAMToken().empty());
          EXPECT_EQ(repo->Locale(), "fr_FR");
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  json host = Host();
  EXPECT_TRUE(host["IAMToken"] == "Bearer 0-24" || host["IAMToken"] == "Bearer 2-24");
  EXPECT_EQ(host["FutureKey"]["b"], 1);
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(Leftovers().empty());
}

}  // namespace
}  // namespace sdk::configuration
