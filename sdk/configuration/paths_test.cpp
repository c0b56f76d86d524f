/*
 * Tests ConfigDir's selection against real directories in a temporary tree, the fixed names below
 * the config directory, and that a change on disk shows on the next call. It also tests
 * UserHomeDir's Windows and POSIX rules. MapEnvironment supplies the variables from a map, and its
 * windows flag selects the Windows branch.
 */
#include "sdk/configuration/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/files.h"

namespace sdk::configuration {
namespace {

using testing::TempDir;
using Vars = std::map<std::string, std::string>;

TEST(ConfigDirTest, Selection) {
  TempDir tmp;
  const std::string both = tmp / "both";
  const std::string neither = tmp / "neither";
  const std::string onlyZephra = tmp / "zephra";
  // Four homes: one with both directories, one with neither, one with only .zephra, and one whose
  // .skyrun is a plain file.
  std::filesystem::create_directories(both + "/.skyrun");
  std::filesystem::create_directories(both + "/.zephra");
  std::filesystem::create_directories(neither);
  std::filesystem::create_directories(onlyZephra + "/.zephra");
  // A file named .skyrun counts: anything the file system reports on.
  const std::string skyrunFile = tmp / "file";
  testing::WriteFile(skyrunFile + "/.skyrun", "");

  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::string want;
  };
  // "current home variable first": a non-empty SKYRUN_HOME wins even though ZEPHRA_HOME points at
  // a tree with .skyrun, so the result is neither/.zephra. "user home last": with no home
  // variables set, HOME reaches ConfigDir through UserHomeDir.
  const Case cases[] = {
      {"config home used as is", {{"SKYRUN_CONFIG_HOME", tmp / "cfg"}, {"SKYRUN_HOME", both}}, tmp / "cfg"},
      {"empty config home ignored", {{"SKYRUN_CONFIG_HOME", ""}, {"SKYRUN_HOME", both}}, both + "/.skyrun"},
      {"skyrun wins over zephra", {{"SKYRUN_HOME", both}}, both + "/.skyrun"},
      {"zephra when only zephra", {{"SKYRUN_HOME", onlyZephra}}, onlyZephra + "/.zephra"},
      {"zephra when neither exists", {{"SKYRUN_HOME", neither}}, neither + "/.zephra"},
      {"skyrun file counts", {{"SKYRUN_HOME", skyrunFile}}, skyrunFile + "/.skyrun"},
      {"older home variable", {{"SKYRUN_HOME", ""}, {"ZEPHRA_HOME", both}}, both + "/.skyrun"},
      {"current home variable first", {{"SKYRUN_HOME", neither}, {"ZEPHRA_HOME", both}}, neither + "/.zephra"},
      {"user home last", {{"HOME", both}}, both + "/.skyrun"},
  };
  for (const auto& c : cases) {
    MapEnvironment env(c.env);
    // c.name labels the failing case.
    EXPECT_EQ(ConfigDir(env), c.want) << c.name;
  }
}

TEST(ConfigDirTest, FilesBelowTheDirectory) {
  // /cfg need not exist, because SKYRUN_CONFIG_HOME is used without any check.
  MapEnvironment env(Vars{{"SKYRUN_CONFIG_HOME", "/cfg"}});
  EXPECT_EQ(ConfigFilePath(env), "/cfg/config.json");
  EXPECT_EQ(PluginRepoDir(env), "/cfg/plugins");
  EXPECT_EQ(PluginDir("norvane-service", env), "/cfg/plugins/norvane-service");
  EXPECT_EQ(CFConfigDir(env), "/cfg/.cf");
  EXPECT_EQ(CFConfigFilePath(env), "/cfg/.cf/config.json");
}

TEST(ConfigDirTest, ResolvesAnewOnEveryCall) {
  TempDir tmp;
  MapEnvironment env(Vars{{"SKYRUN_HOME", tmp.path()}});
  // With no .skyrun present the fallback is .zephra. Creating .skyrun changes the very next
  // answer, which shows there is no caching.
  EXPECT_EQ(ConfigDir(env), tmp / ".zephra");
  std::filesystem::create_directories(tmp / ".skyrun");
  EXPECT_EQ(ConfigDir(env), tmp / ".skyrun");
}

TEST(UserHomeDirTest, WindowsRule) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string want;
  };
  // Cases, in order: drive and path are joined; both empty falls back to USERPROFILE; HOMEPATH
  // alone is used without a drive; HOME is ignored on Windows, giving an empty string.
  const Case cases[] = {
      {{{"HOMEDRIVE", "C:"}, {"HOMEPATH", "\\Users\\ann"}, {"USERPROFILE", "D:\\ann"}}, "C:\\Users\\ann"},
      {{{"HOMEDRIVE", ""}, {"HOMEPATH", ""}, {"USERPROFILE", "D:\\ann"}}, "D:\\ann"},
      {{{"HOMEPATH", "\\Users\\ann"}, {"USERPROFILE", "D:\\ann"}}, "\\Users\\ann"},
      {{{"HOME", "/home/ann"}}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UserHomeDir(MapEnvironment(c.env, /*windows=*/true)), c.want);
  // Without the windows flag, USERPROFILE is ignored and HOME is taken.
  EXPECT_EQ(UserHomeDir(MapEnvironment(Vars{{"HOME", "/home/ann"}, {"USERPROFILE", "x"}})), "/home/ann");
}

}  // namespace
}  // namespace sdk::configuration
