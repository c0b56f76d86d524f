#include "sdk/configuration/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "sdk/configuration/json_text.h"
#include "sdk/configuration/repository.h"
#include "sdk/configuration/test_support.h"

namespace sdk::configuration {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Owned by the user RunUnprivileged runs as, so that the file's and the
// directory's modes are what that user meets.
void OwnForTest(const std::string& path) {
  if (testing::RunningAsRoot() && ::chown(path.c_str(), 65534, 65534) != 0) std::abort();
}

void SetAge(const std::string& path, std::chrono::seconds age) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

// A writer killed between creating its temporary file and renaming it
// leaves a token pair behind; the next write in the directory removes what
// no live writer can still own.
TEST(WriteFileAtomicallyTest, RemovesStaleTemporaryFilesOfDeadWriters) {
  TempDir tmp;
  const std::string file = tmp / "config.json";
  WriteFile(file, "{}");
  const auto old = kStaleTemporaryAge + std::chrono::minutes(1);
  const auto young = kStaleTemporaryAge - std::chrono::minutes(1);
  struct Entry {
    std::string name;
    std::chrono::seconds age;
    bool removed;
  };
  const Entry entries[] = {
      {".config.json.tmp-AbC123", old, true},
      {".config.json.tmp-young1", young, false},           // may belong to a live writer
      {".config.json.tmp-future", -std::chrono::hours(1), false},  // a clock set back
      {".other.json.tmp-AbC123", old, false},              // another file's
      {".config.json.tmp-AbC1234", old, false},            // not a name mkostemp makes
      {"config.json.tmp-AbC123", old, false},
  };
  for (const Entry& e : entries) {
    WriteFile(tmp / e.name, R"({"IAMToken": "Bearer secret"})");
    SetAge(tmp / e.name, e.age);
  }
  fs::create_directory(tmp / ".config.json.tmp-dir123");
  SetAge(tmp / ".config.json.tmp-dir123", old);
  fs::create_symlink(file, tmp / ".config.json.tmp-link12");

  ASSERT_FALSE(WriteFileAtomically(file, "{\"a\": 1}"));
  EXPECT_EQ(ReadFile(file), "{\"a\": 1}");
  for (const Entry& e : entries) EXPECT_EQ(fs::exists(tmp / e.name), !e.removed) << e.name;
  EXPECT_TRUE(fs::is_directory(tmp / ".config.json.tmp-dir123"));
  EXPECT_TRUE(fs::is_symlink(tmp / ".config.json.tmp-link12"));
}

// A directory the user may not write (mode 0500) holding a host file they
// may: a refresh rewrites the file where it is.
TEST(WriteFileAtomicallyTest, UnwritableDirectoryRewritesTheFileInPlace) {
  TempDir tmp;
  const std::string dir = tmp / "cfg";
  const std::string file = dir + "/config.json";
  const std::string long_value(4096, 'x');  // longer than what replaces it: the rest must go
  WriteFile(file, json{{"Region", "tm-central"}, {"IAMRefreshToken", "old-r"}, {"Padding", long_value}}.dump());
  fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::others_exec);
  OwnForTest(dir);
  OwnForTest(file);
  ::chmod(file.c_str(), 0600);
  ::chmod(dir.c_str(), 0500);
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  const int result = testing::RunUnprivileged([&] {
    std::vector<std::string> errors;
    auto repo = NewCoreConfigFromPersistor(std::make_unique<DiskPersistor>(dir + "/.cf/config.json"),
                                           std::make_unique<DiskPersistor>(file),
                                           [&](const Error& e) { errors.push_back(e.Message()); });
    if (repo->CurrentRegion().Name != "tm-central") return 1;
    if (!repo->ReplaceIAMTokens("old-r", "Bearer new", "new-r").written) return 2;
    repo->SetIAMToken("Bearer newer");  // shorter than what it replaces
    return errors.empty() ? 0 : 3;
  });
  ::chmod(dir.c_str(), 0700);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(json::parse(ReadFile(file)), (json{{"Region", "tm-central"},
                                                {"IAMToken", "Bearer newer"},
                                                {"IAMRefreshToken", "new-r"},
                                                {"Padding", long_value}}));
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "rewritten in place";
  EXPECT_EQ(after.st_mode & 07777, 0600u);
  for (const auto& e : fs::directory_iterator(dir)) {
    EXPECT_EQ(e.path().filename(), "config.json") << "nothing else could have been made there";
  }
}

// An error names what refused: the directory (as its temporary files'
// pattern) when a new file cannot be made there and there is no file to
// rewrite, the file when it refuses too.
TEST(WriteFileAtomicallyTest, ErrorsNameThePathThatFailed) {
  struct Case {
    const char* name;
    bool fileExists;
    mode_t fileMode;
    std::string want;  // after the directory
  };
  const Case cases[] = {
      {"no file to rewrite", false, 0, "createtemp {dir}/.config.json.tmp-*: permission denied"},
      {"file read-only", true, 0400, "open {dir}/config.json: permission denied"},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    const std::string dir = tmp / "cfg";
    const std::string file = dir + "/config.json";
    fs::create_directories(dir);
    fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::others_exec);
    if (c.fileExists) {
      WriteFile(file, "{}");
      OwnForTest(file);
      ::chmod(file.c_str(), c.fileMode);
    }
    OwnForTest(dir);
    ::chmod(dir.c_str(), 0500);
    std::string got;
    const int result = testing::RunUnprivileged([&] {
      Error err = WriteFileAtomically(file, "{\"a\": 1}");
      return err ? (err.Message() == std::string(c.want).replace(c.want.find("{dir}"), 5, dir) ? 0 : 2) : 1;
    });
    ::chmod(dir.c_str(), 0700);
    EXPECT_EQ(result, 0) << c.name;
  }
}

}  // namespace
}  // namespace sdk::configuration
