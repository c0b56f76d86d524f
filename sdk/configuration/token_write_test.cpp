// Token writes into a host file that other processes write as well: what they
// wrote after this process loaded the file stays, and two processes writing
// at once keep each other's tokens.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sdk/configuration/json_text.h"
#include "sdk/configuration/repository.h"
#include "sdk/configuration/test_support.h"

namespace sdk::configuration {
namespace {

using nlohmann::json;

std::shared_ptr<ReadWriter> Open(const std::string& dir, ErrorHandler onError) {
  return NewCoreConfigFromPersistor(std::make_unique<DiskPersistor>(dir + "/.cf/config.json"),
                                    std::make_unique<DiskPersistor>(dir + "/config.json"),
                                    std::move(onError));
}

json Host(const std::string& dir) {
  auto parsed = ParseJSON(testing::ReadFile(dir + "/config.json"));
  return parsed ? *parsed : json();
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

  // A file that stopped being a JSON object is not taken in: it is set aside,
  // and the write keeps what was known.
  testing::WriteFile(dir + "/config.json", "{\"Region\": ");
  ::testing::internal::CaptureStderr();
  repo->SetIAMToken("Bearer again");
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr(" as a JSON object; kept it as "));
  want["IAMToken"] = "Bearer again";
  EXPECT_EQ(Host(dir), want);
  EXPECT_TRUE(errors.empty());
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
