// The plug-in through the stand-in host against the stand-in cloud: login,
// a command, and an expired token refreshed on the way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/e2e/process.h"
#include "tools/standin-cloud/standin_cloud.h"

namespace e2e {
namespace {

using ::testing::HasSubstr;

const std::filesystem::path kSkyrun = NV_BIN_DIR "/skyrun";
const std::filesystem::path kPlugin = NV_BIN_DIR "/norvane-service";

nlohmann::json HostConfig(const std::filesystem::path& dir) {
  std::ifstream in(dir / "config.json");
  return nlohmann::json::parse(in);
}

TEST(StandinTest, ExpiredTokenIsRefreshedAndStored) {
  tools::standin::StandinOptions options;
  // Long enough that the refreshed token outlives create and list on a
  // loaded machine; the login token is waited out below.
  options.tokenLifetime = 6;
  tools::standin::StandinCloud cloud(options);
  ASSERT_EQ(cloud.Bind(), "");
  std::thread server([&cloud] { cloud.Run(); });

  TempDir home;
  ProcessOptions host;
  host.env.Set("HOME", home.path().string())
      .Set("SKYRUN_CONFIG_HOME", (home.path() / ".skyrun").string())
      .Set("SKYRUN_PLUGIN_PATH", kPlugin.string())
      .Set("TARN_API_DROM_ENDPOINT", cloud.BaseURL())
      .Set("TARN_PLUGIN_REPO_ENDPOINT", cloud.BaseURL());
  ProcessResult login = RunProcess(kSkyrun, {"login", "--endpoint", cloud.BaseURL()}, host);
  ASSERT_EQ(login.status, 0) << login.err;
  nlohmann::json before = HostConfig(home.path() / ".skyrun");

  std::this_thread::sleep_for(std::chrono::seconds(7));
  ProcessResult create =
      RunProcess(kSkyrun, {"nv", "logging", "config", "create", "--cluster", "demo", "--instance", "i1"}, host);
  EXPECT_EQ(create.out, "Creating configuration...\nOK\n");
  EXPECT_EQ(create.status, 0) << create.err;
  nlohmann::json after = HostConfig(home.path() / ".skyrun");
  EXPECT_NE(after["IAMToken"], before["IAMToken"]);
  EXPECT_NE(after["IAMRefreshToken"], before["IAMRefreshToken"]);
  EXPECT_EQ(after["Account"], before["Account"]);

  ProcessResult list = RunProcess(kSkyrun, {"nv", "logging", "config", "list", "--cluster", "demo"}, host);
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_THAT(list.out, HasSubstr("Instance name:      i1"));

  cloud.Stop();
  server.join();
}

}  // namespace
}  // namespace e2e
