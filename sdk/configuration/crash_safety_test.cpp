// A writer killed at any moment leaves a host file that decodes and holds
// either the content before or after one whole write.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "sdk/configuration/config_data.h"
#include "sdk/configuration/json_text.h"
#include "sdk/json/parse.h"
#include "sdk/configuration/repository.h"
#include "tests/support/files.h"

namespace sdk::configuration {
namespace {

using nlohmann::json;

// Says on started once the first write is done, then writes until killed.
[[noreturn]] void RewriteForever(const std::string& dir, int started) {
  auto repo = NewCoreConfigFromPersistor(std::make_unique<DiskPersistor>(dir + "/.cf/config.json"),
                                         std::make_unique<DiskPersistor>(dir + "/config.json"),
                                         [](const Error&) { ::_exit(3); });
  for (unsigned i = 0;; ++i) {
    if (i % 5 == 4) {
      repo->SetLocale(i % 2 == 0 ? "even" : "odd");
    } else {
      repo->SetIAMToken(i % 2 == 0 ? "Bearer even" : "Bearer odd");
    }
    if (i == 0) {
      (void)!::write(started, "w", 1);
      ::close(started);
    }
  }
}

TEST(CrashSafetyTest, KilledWriterLeavesOldOrNewFile) {
  testing::TempDir tmp;
  const std::string dir = tmp / "cfg";
  const std::string big(256 * 1024, 'x');  // long enough for a kill to land mid-write
  json initial = {{"IAMToken", "Bearer initial"}, {"Locale", "initial"}, {"Padding", big}};
  testing::WriteFile(dir + "/config.json", initial.dump());

  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delayMicros(0, 250000);
  int sawWrites = 0;
  for (int round = 0; round < 20; ++round) {
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(started[0]);
      RewriteForever(dir, started[1]);
    }
    ::close(started[1]);
    // Loading a big file takes a while on a busy machine; the random delay
    // counts from the first write, so a kill can land in a later one.
    char byte = 0;
    ASSERT_EQ(::read(started[0], &byte, 1), 1) << "the writer ended before its first write";
    ::close(started[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with " << status;

    const std::string text = testing::ReadFile(dir + "/config.json");
    auto parsed = sdk::json::ParseJSON(text);
    ASSERT_TRUE(parsed.ok()) << "round " << round << ": the file does not decode";
    const json& host = *parsed;
    const std::string token = host.value("IAMToken", "");
    const std::string locale = host.value("Locale", "");
    EXPECT_TRUE(token == "Bearer initial" || token == "Bearer even" || token == "Bearer odd") << token;
    EXPECT_TRUE(locale == "initial" || locale == "even" || locale == "odd") << locale;
    // A full write drops the unknown key; a token write keeps it whole.
    if (host.contains("Padding")) {
      EXPECT_EQ(host["Padding"], big);
    } else {
      EXPECT_EQ(host["SDKVersion"], kSDKVersion.String());
    }
    if (token != "Bearer initial") ++sawWrites;
  }
  EXPECT_GT(sawWrites, 0) << "no kill landed after a write; the test proved nothing";
}

}  // namespace
}  // namespace sdk::configuration
