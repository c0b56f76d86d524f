/*
 * Checks the host configuration against a real temporary directory. The tests cover the variable
 * order ConfigDir follows, the full record and its modes on a first write, the filtering Load
 * applies, and that an existing file keeps its mode with no temporary file left behind. They also
 * check that a file not holding an object is reported and left as it was, and that Update waits
 * for a lock held elsewhere and rereads the file after it.
 */
#include "tools/skyrun/host_config.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <vector>

namespace tools::skyrun {
namespace {

// Empty values are set on purpose in the second and third cases, to show that an empty variable is
// passed over like a missing one.
TEST(ConfigDir, FollowsTheHostsOrderOfVariables) {
  struct Case {
    Environment env;
    std::string dir;
  } cases[] = {
      {{{"SKYRUN_CONFIG_HOME", "/c"}, {"SKYRUN_HOME", "/s"}, {"HOME", "/h"}}, "/c"},
      {{{"SKYRUN_CONFIG_HOME", ""}, {"SKYRUN_HOME", "/s"}, {"HOME", "/h"}}, "/s/.skyrun"},
      {{{"SKYRUN_HOME", ""}, {"ZEPHRA_HOME", "/z"}, {"HOME", "/h"}}, "/z/.skyrun"},
      {{{"HOME", "/h"}}, "/h/.skyrun"},
  };
  for (const Case& c : cases) EXPECT_EQ(ConfigDir(c.env), c.dir);
}

class HostConfigTest : public ::testing::Test {
 protected:
  // mkdtemp fills in the X's in place, so the pattern array itself becomes the directory name.
  void SetUp() override {
    char pattern[] = "/tmp/skyrun-config-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string root_;
};

TEST_F(HostConfigTest, UpdateWritesEveryKeyInRecordOrderPrivately) {
  // Neither "home" nor ".skyrun" exists yet, so Update has to create both levels.
  HostConfig config(root_ + "/home/.skyrun");
  // No file yet: the empty record.
  ASSERT_EQ(config.Update([](nlohmann::ordered_json& record) { record["Region"] = "tm-east"; }), "");

  struct stat st {};
  ASSERT_EQ(stat((root_ + "/home/.skyrun").c_str(), &st), 0);
  // Only the last level is checked, because it is the one made with mkdir and 0700.
  EXPECT_EQ(st.st_mode & 0777, 0700);
  ASSERT_EQ(stat(config.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);

  std::string text = Read(config.path());
  // rfind with position 0 matches only at the start, so this checks that the text opens with the
  // two-space indented first keys.
  EXPECT_EQ(text.rfind("{\n  \"APIEndpoint\": \"\",\n  \"ConsoleEndpoint\": \"\",", 0), 0u) << text;
  EXPECT_EQ(text.back(), '}');  // no line break after the record
  nlohmann::ordered_json written = nlohmann::ordered_json::parse(text);
  std::vector<std::string> keys;
  for (auto& [key, value] : written.items()) keys.push_back(key);
  const std::vector<std::string> expected = {"APIEndpoint",
                                             "ConsoleEndpoint",
                                             "CloudType",
                                             "CloudName",
                                             "Region",
                                             "RegionID",
                                             "IAMEndpoint",
                                             "IAMToken",
                                             "IAMRefreshToken",
                                             "Account",
                                             "ResourceGroup",
                                             "LoginAt",
                                             "CFEETargeted",
                                             "CFEEEnvID",
                                             "PluginRepos",
                                             "SSLDisabled",
                                             "Locale",
                                             "Trace",
                                             "ColorEnabled",
                                             "HTTPTimeout",
                                             "CLIInfoEndpoint",
                                             "CheckCLIVersionDisabled",
                                             "UsageStatsDisabled",
                                             "SDKVersion",
                                             "UpdateCheckInterval",
                                             "UpdateRetryCheckInterval",
                                             "UpdateNotificationInterval"};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(written["Region"], "tm-east");
  // PluginRepos keeps its null default rather than becoming an empty array.
  EXPECT_TRUE(written["PluginRepos"].is_null());
  EXPECT_EQ(written["ResourceGroup"].dump(),
            R"({"GUID":"","Name":"","State":"","Default":false,"QuotaID":""})");
}

TEST_F(HostConfigTest, LoadKeepsKnownValuesOfTheRightType) {
  // Each value here tests one rule: an integer for a number, an array for the null default, a
  // nested object with an extra key and a wrong-kind Name, a boolean where text belongs, and an
  // unknown key.
  std::ofstream(root_ + "/config.json") << R"({
    "Locale": "fr_FR", "HTTPTimeout": 30, "PluginRepos": [{"Name": "r", "URL": "u"}],
    "Account": {"GUID": "g", "Extra": 1, "Name": 5},
    "Trace": true, "Unknown": "dropped"})";
  HostConfig config(root_);
  ASSERT_EQ(config.Load(), "");
  const auto& record = config.record();
  EXPECT_EQ(record["Locale"], "fr_FR");
  EXPECT_EQ(record["HTTPTimeout"], 30);
  EXPECT_EQ(record["PluginRepos"][0]["URL"], "u");
  // GUID is taken, Extra is dropped and Name stays "" because 5 is not text.
  EXPECT_EQ(record["Account"].dump(), R"({"GUID":"g","Name":"","Owner":""})");
  EXPECT_EQ(record["Trace"], "");  // a boolean where text belongs is ignored
  EXPECT_FALSE(record.contains("Unknown"));
}

TEST_F(HostConfigTest, UpdateReplacesTheFileAndKeepsItsMode) {
  const std::string path = root_ + "/config.json";
  std::ofstream(path) << "{}";
  // The file is given 0640 rather than 0600, so the test can tell whether its mode survives the
  // rewrite.
  chmod(path.c_str(), 0640);
  HostConfig config(root_);
  ASSERT_EQ(config.Update([](nlohmann::ordered_json&) {}), "");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640);
  // No temporary file is left; the lock file stays, as the plug-in's does.
  std::vector<std::string> names;
  // The sorted directory listing must show only the file and its lock, so a leftover temporary
  // name would fail it.
  for (const auto& e : std::filesystem::directory_iterator(root_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"config.json", "config.json.lock"}));
}

// A file the host cannot read is the user's to mend: an update says so and
// leaves it as it was, rather than write a record without what it held.
TEST_F(HostConfigTest, ANonObjectFileIsAnErrorAndIsNotWrittenOver) {
  // The cases are a truncated array, an object followed by trailing text, and a bare JSON string.
  // The first two fail to parse, and the third parses to something that is not an object.
  for (const std::string content : {"[1, 2", "{\"Region\": \"tm-east\"} trailing", "\"text\""}) {
    SCOPED_TRACE(content);
    std::ofstream(root_ + "/config.json", std::ios::trunc) << content;
    HostConfig config(root_);
    EXPECT_NE(config.Load().find("does not hold a JSON object"), std::string::npos);
    EXPECT_NE(config.Update([](nlohmann::ordered_json& record) { record["Region"] = "tm-central"; }).find(
                  "does not hold a JSON object"),
              std::string::npos);
    // The file must still hold exactly what was written, since the failed update never reached the
    // write.
    EXPECT_EQ(Read(config.path()), content);
  }
}

// A plug-in's token write holds config.json.lock; a host write that read the
// file before the lock would put the old pair back over a refresh that
// landed meanwhile, so every update waits for the lock and reads after it.
TEST_F(HostConfigTest, UpdateReadsTheFileUnderItsLock) {
  HostConfig config(root_);
  ASSERT_EQ(config.Update([](nlohmann::ordered_json& record) { record["IAMRefreshToken"] = "old-r"; }), "");
  const std::string lockPath = config.path() + ".lock";
  // This is a separate open of the lock file. flock locks belong to the open file description, so
  // Update's own open conflicts with it even inside the same process.
  const int held = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  auto update = std::async(std::launch::async, [&] {
    return config.Update([](nlohmann::ordered_json& record) { record["Locale"] = "de_DE"; });
  });
  // 300 ms without finishing is taken as proof that Update is blocked on the lock.
  EXPECT_EQ(update.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << "wrote under a held lock";
  // A refresh in flight, holding the lock, writes its new pair.
  nlohmann::ordered_json refreshed = nlohmann::ordered_json::parse(Read(config.path()));
  refreshed["IAMRefreshToken"] = "new-r";
  // The new refresh token is written while the lock is still held, as a plug-in refresh would be.
  // Closing held just after releases the lock.
  std::ofstream(config.path()) << refreshed.dump(2);
  ::close(held);

  ASSERT_EQ(update.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(update.get(), "");
  const auto written = nlohmann::json::parse(Read(config.path()));
  EXPECT_EQ(written["Locale"], "de_DE");
  // Both values are present: the update read the file after the lock was released, so it kept
  // new-r and added its Locale.
  EXPECT_EQ(written["IAMRefreshToken"], "new-r");
}

}  // namespace
}  // namespace tools::skyrun
