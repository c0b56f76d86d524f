/*
 * Exercises version parsing and the update check against a test server standing in for the
 * repository listing. The fixture unsets the environment variables that carry the repository
 * endpoints and cached keys. It then points the production listing at the server root and staging
 * at its /stage path. The fake plug-in context holds the stored values, which tests set or clear
 * directly to choose between cache and read.
 */
#include "plugin/resources/update_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "tests/support/service_client.h"
#include "sdk/configuration/timestamp.h"
#include "sdk/rest/curl_client.h"
#include "tests/support/test_server.h"
#include "sdk/terminal/ui.h"

namespace plugin::resources {
namespace {

using sdk::configuration::Timestamp;

// An RFC 3339 time the given number of seconds before now, in UTC; a negative count gives a future
// time.
std::string Ago(std::int64_t seconds) {
  auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return *Timestamp::FromUnix(now.count() - seconds).FormatRFC3339();
}

class UpdateCheckTest : public testing::ServiceClientTest {
 protected:
  void SetUp() override {
    ServiceClientTest::SetUp();
    for (const char* name : {"TARN_PLUGIN_REPO_ENDPOINT", "TARN_PLUGIN_REPO_STAGE_ENDPOINT",
                             "TARN_LATEST_PROD_VERSION", "TARN_LATEST_PROD_VERSION_CHECKED",
                             "TARN_LATEST_PROD_VERSION_INFORMED", "TARN_LATEST_STAGE_VERSION",
                             "TARN_LATEST_STAGE_VERSION_CHECKED", "TARN_LATEST_STAGE_VERSION_INFORMED"}) {
      env.Set(name, std::nullopt);
    }
    env.Set("TARN_PLUGIN_REPO_ENDPOINT", server.URL());
    env.Set("TARN_PLUGIN_REPO_STAGE_ENDPOINT", server.URL() + "/stage");
  }

  // The shared client keeps connections; drop them so the server stops at once.
  void TearDown() override {
    sdk::rest::DefaultHTTPClient()->CloseIdleConnections();
    ServiceClientTest::TearDown();
  }

  void Listing(const std::string& json) { server.Reply({200, json, "application/json"}); }
  std::string Store(const std::string& key) {
    auto value = context.GetPluginConfig().Get(key);
    return value && value->is_string() ? value->get<std::string>() : "";
  }
  // Runs the check for a plug-in at 1.0.61 and returns what it printed.
  std::string Check() {
    std::istringstream in;
    std::ostringstream out, err;
    auto ui = sdk::terminal::NewUI(in, out, err);
    CheckPluginVersion(context, *ui, sdk::plugin::VersionType{1, 0, 61});
    // Nothing may go to the error stream, whatever the outcome.
    EXPECT_EQ(err.str(), "");
    return out.str();
  }

  sdk::rest::testing::TestServer server;
  sdk::plugin::FakePluginContext context;
};

TEST(GetVersion, Texts) {
  struct Case {
    std::string text;
    bool ok;
    std::string version;
  };
  // "v1.0.61" keeps three parts, so only the first becomes 0.
  const Case cases[] = {
      {"1.0.61", true, "1.0.61"},   {"1.0", false, ""},          {"1.0.61.1", false, ""},
      {"1.0.61-beta", true, "1.0.0"}, {"v1.0.61", true, "0.0.61"}, {"", false, ""},
      // Two signs, and a number no version part can hold, are no version numbers.
      {"1.+-5.0", true, "1.0.0"},     {"+2.-0.3000000000", true, "2.0.0"},
  };
  for (const Case& c : cases) {
    auto version = GetVersion(c.text);
    EXPECT_EQ(version.ok(), c.ok) << c.text;
    if (version.ok()) {
      EXPECT_EQ(version->String(), c.version) << c.text;
    } else {
      EXPECT_EQ(version.error().Message(), "could not parse version string");
    }
  }
}

// The first listing ends with 1.0.60, older than the running 1.0.61, so nothing is printed.
// Clearing the config then forces a second read, which finds 1.0.62 last and announces it. The
// third check is answered from the cache while the informed time is fresh.
TEST_F(UpdateCheckTest, NewerVersionIsAnnouncedOnceThenNotWithinSixHours) {
  Listing(R"([{"version":"1.0.62","updated":"2026-01-01T00:00:00Z"},{"version":"1.0.60","updated":"x"}])");
  // The last entry counts even when an earlier one is newer.
  EXPECT_EQ(Check(), "");
  Listing(R"([{"version":"1.0.60","updated":"2026-01-01T00:00:00Z"},{"version":"1.0.62","updated":"x"}])");
  context.config.values.clear();
  EXPECT_EQ(Check(), "\nPlugin version 1.0.62 is now available. To update run: skyrun plugin update nv\n\n");
  ASSERT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(server.Requests()[1].target, "/vexa/list/norvane-service");
  EXPECT_EQ(Store("latest-prod-version"), "1.0.62");
  EXPECT_FALSE(Store("latest-prod-version-informed").empty());
  // Cached and informed: no request, no notice.
  EXPECT_EQ(Check(), "");
  EXPECT_EQ(server.Requests().size(), 2u);
}

// The comparison is strict: an age one minute short of six hours uses the cache, exactly six hours
// reads again, and a check time that does not parse always reads.
TEST_F(UpdateCheckTest, CacheAgeDecidesWhetherTheRepositoryIsRead) {
  Listing(R"([{"version":"1.0.61","updated":"x"}])");
  struct Case {
    std::string checked;
    std::size_t requests;
  };
  const Case cases[] = {
      {Ago(6 * 3600 - 60), 0},  // 5 h 59 min: cached
      {Ago(6 * 3600), 1},       // exactly 6 h: read again
      {"yesterday", 1},         // not a time: read again
  };
  std::size_t before = 0;
  for (const Case& c : cases) {
    context.config.values = {{"latest-prod-version", "1.0.61"}, {"latest-prod-version-checked", c.checked}};
    EXPECT_EQ(Check(), "") << c.checked;
    // Counts only the requests this case added.
    EXPECT_EQ(server.Requests().size() - before, c.requests) << c.checked;
    before = server.Requests().size();
  }
}

// A server error, a body that is not JSON, an object instead of a list and an empty list each end
// the check silently with no version stored.
TEST_F(UpdateCheckTest, FailedReadsSayNothingAndStoreNothing) {
  const std::pair<int, std::string> replies[] = {
      {500, R"({"error":"down"})"}, {200, "not json"}, {200, R"({"version":"9.9.9"})"}, {200, "[]"}};
  for (const auto& [status, body] : replies) {
    server.Reply({status, body, "application/json"});
    context.config.values.clear();
    EXPECT_EQ(Check(), "") << body;
    EXPECT_FALSE(context.config.values.count("latest-prod-version")) << body;
  }
}

// With a staging API host, the check reads the /stage listing, stores under the staging keys and
// prints the update command with its stage option.
TEST_F(UpdateCheckTest, StagingUsesItsOwnRepositoryKeysAndCommand) {
  env.Set("TARN_STAGING_API_HOST", "api.stage.tamsor.example");
  context.apiEndpoint = "https://api.stage.tamsor.example";
  Listing(R"([{"version":"2.0.0","updated":"x"}])");
  EXPECT_EQ(Check(), "\nPlugin version 2.0.0 is now available. To update run: skyrun plugin update nv -r stage\n\n");
  EXPECT_EQ(server.Requests().back().target, "/stage/vexa/list/norvane-service");
  EXPECT_EQ(Store("latest-stage-version"), "2.0.0");
}

// An informed time an hour ahead has a negative age and counts as recent. One six hours old does
// not, and it is overwritten with the current time.
TEST_F(UpdateCheckTest, InformedTimeInTheFutureCountsAsRecent) {
  context.config.values = {{"latest-prod-version-informed", Ago(-3600)}};
  EXPECT_TRUE(MessagePrintedRecently(context, kProductionEnvironment));
  context.config.values = {{"latest-prod-version-informed", Ago(6 * 3600)}};
  EXPECT_FALSE(MessagePrintedRecently(context, kProductionEnvironment));
  EXPECT_NE(Store("latest-prod-version-informed"), Ago(6 * 3600));
  // User messages have a twelve-hour window.
  context.config.values = {{"user-messages-printed-at", Ago(7 * 3600)}};
  // Seven hours is outside the six-hour window but inside the twelve-hour one for user messages.
  EXPECT_TRUE(MessagePrintedRecently(context, kUserMessages));
}

// Port 1 on the loopback address refuses the connection, so no notice is shown and no key, not
// even the informed time, is written.
TEST_F(UpdateCheckTest, UnreachableRepositoryCostsNoMessage) {
  env.Set("TARN_PLUGIN_REPO_ENDPOINT", "http://127.0.0.1:1");
  EXPECT_EQ(Check(), "");
  EXPECT_TRUE(context.config.values.empty());
}

// Each successful read clears the informed time: a version found newer by a
// new read is announced even when a notice was shown within six hours.
TEST_F(UpdateCheckTest, SuccessfulReadClearsTheInformedTime) {
  const std::string notice = "\nPlugin version 1.0.62 is now available. To update run: skyrun plugin update nv\n\n";
  context.config.values = {{"latest-prod-version", "1.0.61"},
                           {"latest-prod-version-checked", Ago(7 * 3600)},
                           {"latest-prod-version-informed", Ago(3600)}};
  Listing(R"([{"version":"1.0.62","updated":"x"}])");
  // The cached 1.0.61 is seven hours old, so the repository is read. The read clears the informed
  // time, which lets this notice through despite the one shown an hour ago.
  EXPECT_EQ(Check(), notice);
  EXPECT_EQ(server.Requests().size(), 1u);

  // A read finding nothing newer leaves the informed time empty.
  context.config.values = {{"latest-prod-version-informed", Ago(3600)}};
  Listing(R"([{"version":"1.0.61","updated":"x"}])");
  EXPECT_EQ(Check(), "");
  // The key remains present but empty: the read overwrote it, and MessagePrintedRecently never ran
  // because nothing was newer.
  EXPECT_TRUE(context.config.values.count("latest-prod-version-informed"));
  EXPECT_EQ(Store("latest-prod-version-informed"), "");

  // A failed read changes nothing: the recent notice still counts.
  const std::string informed = Ago(3600);
  context.config.values = {{"latest-prod-version-informed", informed}};
  server.Reply({503, "", "text/plain"});
  EXPECT_EQ(Check(), "");
  EXPECT_EQ(Store("latest-prod-version-informed"), informed);
}

// The server accepts the connection and holds it without answering, so only the three-second limit
// set on the shared client ends the read.
TEST_F(UpdateCheckTest, ListingThatNeverAnswersIsCutOffAfterThreeSeconds) {
  sdk::rest::testing::RawServer silent([](int fd, sdk::rest::testing::RawServer& self) { self.Hold(fd); });
  env.Set("TARN_PLUGIN_REPO_ENDPOINT", silent.URL());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Check(), "");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(seconds, 2.9);
  EXPECT_LT(seconds, 6.0);  // the server holds on for a minute
  EXPECT_TRUE(context.config.values.empty());
}

}  // namespace
}  // namespace plugin::resources
