// Token writes into a host file that other processes write as well: what they
// wrote after this process loaded the file stays, and two processes writing
// at once keep each other's tokens.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>

#include "sdk/configuration/json_text.h"
#include "sdk/json/parse.h"
#include "sdk/configuration/repository.h"
#include "tests/support/files.h"

namespace sdk::configuration {
namespace {

using nlohmann::json;

std::shared_ptr<ReadWriter> Open(const std::string& dir, ErrorHandler onError) {
  return NewCoreConfigFromPersistor(std::make_unique<DiskPersistor>(dir + "/.cf/config.json"),
                                    std::make_unique<DiskPersistor>(dir + "/config.json"),
                                    std::move(onError));
}

json Host(const std::string& dir) {
  auto parsed = sdk::json::ParseJSON(testing::ReadFile(dir + "/config.json"));
  return parsed.ok() ? *parsed : nlohmann::json();
}

TEST(TokenWriteTest, KeepsWhatAnotherProcessWroteAfterTheLoad) {
  testing::TempDir tmp;
  const std::string dir = tmp / "cfg";
  testing::WriteFile(
      dir + "/config.json",
      json{{"Region", "tm-east"}, {"IAMToken", "Bearer old"}, {"IAMRefreshToken", "old-r"}}.dump());
  std::vector<std::string> errors;
  auto repo = Open(dir, [&](const Error& e) { errors.push_back(e.Message()); });
  ASSERT_EQ(repo->IAMToken(), "Bearer old");  // loaded now

  // The host targets another region and logs in again meanwhile.
  const json theirs = {{"Region", "tm-central"},
                       {"NewKey", {1, 2}},
                       {"IAMToken", "Bearer theirs"},
                       {"IAMRefreshToken", "theirs-r"}};
  testing::WriteFile(dir + "/config.json", theirs.dump());

  repo->SetIAMToken("Bearer mine");
  json want = theirs;
  want["IAMToken"] = "Bearer mine";
  EXPECT_EQ(Host(dir), want) << "only the token written here changes";

  repo->SetIAMRefreshToken("mine-r");
  want["IAMRefreshToken"] = "mine-r";
  EXPECT_EQ(Host(dir), want);

  // The pair of a refresh, over yet another change of theirs.
  want["Region"] = "tm-far-east";
  testing::WriteFile(dir + "/config.json", want.dump());
  EXPECT_TRUE(repo->ReplaceIAMTokens("mine-r", "Bearer pair", "pair-r").written);
  want["IAMToken"] = "Bearer pair";
  want["IAMRefreshToken"] = "pair-r";
  EXPECT_EQ(Host(dir), want);
  EXPECT_EQ(repo->IAMToken(), "Bearer pair");
  EXPECT_EQ(repo->IAMRefreshToken(), "pair-r");

  EXPECT_TRUE(errors.empty());
}

// A host that writes the file in place (truncate, then write) can be caught
// half-way. That content is its write in progress: the token write waits for
// it and then applies its rule to the host's new content; content that never
// parses is left as it is, and the command goes on with the new pair.
TEST(TokenWriteTest, WaitsForAHostWritingInPlace) {
  const json loaded = {{"Region", "tm-east"}, {"IAMToken", "Bearer old"}, {"IAMRefreshToken", "old-r"}};
  struct Case {
    const char* name;
    std::string during;                // what the refresh finds
    std::optional<json> after;         // what the host then completes, if it does
    std::optional<json> want;          // the file at the end; none: as the host left it
  };
  const std::string half = loaded.dump().substr(0, 30);
  const json relogged = {{"Region", "tm-central"}, {"IAMToken", "Bearer other"}, {"IAMRefreshToken", "other-r"}};
  const json retargeted = {{"Region", "tm-central"}, {"IAMToken", "Bearer old"}, {"IAMRefreshToken", "old-r"}};
  const Case cases[] = {
      {"completes with the same login", half, retargeted,
       json{{"Region", "tm-central"}, {"IAMToken", "Bearer new"}, {"IAMRefreshToken", "new-r"}}},
      {"completes with another login", half, relogged, relogged},
      {"emptied, then written again", "", retargeted,
       json{{"Region", "tm-central"}, {"IAMToken", "Bearer new"}, {"IAMRefreshToken", "new-r"}}},
      {"never completes", half, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    testing::TempDir tmp;
    const std::string dir = tmp / "cfg";
    const std::string path = dir + "/config.json";
    testing::WriteFile(path, loaded.dump());
    std::vector<std::string> errors;
    auto repo = Open(dir, [&](const Error& e) { errors.push_back(e.Message()); });
    ASSERT_EQ(repo->IAMRefreshToken(), "old-r") << c.name;  // loaded now

    testing::WriteFile(path, c.during);
    std::thread host;
    if (c.after) {
      host = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        testing::WriteFile(path, c.after->dump());
      });
    }
    const auto started = std::chrono::steady_clock::now();
    const StoredTokens stored = repo->ReplaceIAMTokens("old-r", "Bearer new", "new-r");
    const auto took = std::chrono::steady_clock::now() - started;
    if (host.joinable()) host.join();

    if (c.want) {
      EXPECT_EQ(Host(dir), *c.want) << c.name;
      EXPECT_LT(took, kForeignWriteWait) << c.name;
    } else {
      EXPECT_EQ(testing::ReadFile(path), c.during) << c.name << ": nothing written";
      EXPECT_FALSE(stored.written) << c.name;
      EXPECT_EQ(stored.token, "Bearer new") << c.name << ": the command goes on with the new pair";
    }
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    EXPECT_THAT(names, ::testing::UnorderedElementsAre("config.json", "config.json.lock")) << c.name << ": nothing moved";
    EXPECT_TRUE(errors.empty()) << c.name;
  }
}

// Values the token write does not own keep their text, numbers included.
TEST(TokenWriteTest, KeepsNumbersAsTheFileWroteThem) {
  testing::TempDir tmp;
  const std::string dir = tmp / "cfg";
  testing::WriteFile(dir + "/config.json", R"({
  "Big": 99999999999999999999,
  "Huge": 123456789012345678901234567890,
  "NineteenDigits": -9999999999999999999,
  "NegativeZero": -0.0,
  "IntegerZero": -0,
  "Exponent": 1E+2,
  "Fraction": 1.50,
  "Plain": [0, -7, 9007199254740993, {"In": 2.50e-3}],
  "Text": "1.50",
  "IAMToken": "Bearer old",
  "IAMRefreshToken": "old-r"
})");
  auto repo = Open(dir, [](const Error& e) { ADD_FAILURE() << e.Message(); });
  ASSERT_TRUE(repo->ReplaceIAMTokens("old-r", "Bearer new", "new-r").written);
  EXPECT_EQ(testing::ReadFile(dir + "/config.json"), R"({
  "Big": 99999999999999999999,
  "Exponent": 1E+2,
  "Fraction": 1.50,
  "Huge": 123456789012345678901234567890,
  "IAMRefreshToken": "new-r",
  "IAMToken": "Bearer new",
  "IntegerZero": -0,
  "NegativeZero": -0.0,
  "NineteenDigits": -9999999999999999999,
  "Plain": [
    0,
    -7,
    9007199254740993,
    {
      "In": 2.50e-3
    }
  ],
  "Text": "1.50"
})");
}

// The file's lock, which a host takes around its own writes, is held from
// reading the file to replacing it: the token write waits while another
// holder has it.
TEST(TokenWriteTest, WaitsForTheLockOfTheFile) {
  testing::TempDir tmp;
  const std::string dir = tmp / "cfg";
  testing::WriteFile(dir + "/config.json", json{{"IAMToken", "Bearer old"}, {"IAMRefreshToken", "old-r"}}.dump());
  auto repo = Open(dir, [](const Error& e) { ADD_FAILURE() << e.Message(); });
  ASSERT_EQ(repo->IAMRefreshToken(), "old-r");  // loaded now
  const int held = ::open((dir + "/config.json.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  auto write = std::async(std::launch::async, [&] { return repo->ReplaceIAMTokens("old-r", "Bearer new", "new-r"); });
  EXPECT_EQ(write.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << "wrote under a held lock";
  EXPECT_EQ(Host(dir)["IAMRefreshToken"], "old-r");
  ::close(held);
  ASSERT_EQ(write.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(write.get().written);
  EXPECT_EQ(Host(dir)["IAMRefreshToken"], "new-r");
}

// A host file removed, or emptied and never written again, holds no login:
// the refresh token sent is not in it, so nothing is written back and this
// process goes on without a login, as the host left it.
TEST(TokenWriteTest, AFileRemovedOrEmptiedForGoodIsNotWrittenBack) {
  for (const bool removed : {true, false}) {
    SCOPED_TRACE(removed ? "removed" : "emptied for good");
    testing::TempDir tmp;
    const std::string dir = tmp / "cfg";
    const std::string path = dir + "/config.json";
    testing::WriteFile(path, json{{"IAMToken", "Bearer old"}, {"IAMRefreshToken", "old-r"}}.dump());
    auto repo = Open(dir, [](const Error& e) { ADD_FAILURE() << e.Message(); });
    ASSERT_EQ(repo->IAMRefreshToken(), "old-r");  // loaded now
    if (removed) {
      std::filesystem::remove(path);
    } else {
      testing::WriteFile(path, "");
    }
    const StoredTokens stored = repo->ReplaceIAMTokens("old-r", "Bearer new", "new-r");
    EXPECT_FALSE(stored.written);
    EXPECT_EQ(stored.token, "");
    EXPECT_EQ(repo->IAMToken(), "");
    if (removed) {
      EXPECT_FALSE(std::filesystem::exists(path));
    } else {
      EXPECT_EQ(testing::ReadFile(path), "");
    }
  }
}

// Each process writes its own token many times, starting together from the
// same loaded file; an unguarded read-modify-write would bring back the other
// process's older value.
TEST(TokenWriteTest, TwoProcessesWritingAtOnceKeepEachOthersTokens) {
  testing::TempDir tmp;
  const std::string dir = tmp / "cfg";
  testing::WriteFile(dir + "/config.json",
                     json{{"FutureKey", "kept"}, {"IAMToken", "Bearer 0"}, {"IAMRefreshToken", "0"}}.dump());
  constexpr int kWrites = 200;
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  pid_t children[2];
  for (int k = 0; k < 2; ++k) {
    children[k] = ::fork();
    ASSERT_GE(children[k], 0);
    if (children[k] == 0) {
      auto repo = Open(dir, [](const Error&) { ::_exit(3); });
      if (repo->IAMToken() != "Bearer 0") ::_exit(4);
      // The gate opens once every process holding its write end has loaded.
      ::close(gate[1]);
      char go = 0;
      if (::read(gate[0], &go, 1) != 0) ::_exit(5);
      for (int i = 1; i <= kWrites; ++i) {
        if (k == 0) {
          repo->SetIAMToken("Bearer " + std::to_string(i));
        } else {
          repo->SetIAMRefreshToken(std::to_string(i));
        }
      }
      ::_exit(0);
    }
  }
  ::close(gate[0]);
  ::close(gate[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(Host(dir), (json{{"FutureKey", "kept"},
                             {"IAMToken", "Bearer " + std::to_string(kWrites)},
                             {"IAMRefreshToken", std::to_string(kWrites)}}));
}

}  // namespace
}  // namespace sdk::configuration
