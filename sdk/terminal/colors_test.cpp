#include "sdk/terminal/colors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "sdk/terminal/test_support.h"

namespace sdk::terminal {
namespace {

TEST(ColorsEnabledFrom, SettingThenConsole) {
  struct Case {
    const char* skyrun;
    const char* zephra;
    bool console;
    bool want;
  };
  const Case cases[] = {
      {"false", "true", true, false},  // the current name wins
      {"", "false", true, false},      // empty falls back to the older name
      {"true", "", false, true},
      {"", "true", false, true},
      {"", "", true, true},  // unset: follow the console
      {"", "", false, false},
      {"TRUE", "", false, false},  // other spellings follow the console
      {"False", "", true, true},
      {"yes", "false", false, false},  // a non-empty current name hides the older one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColorsEnabledFrom(c.skyrun, c.zephra, c.console), c.want)
        << "SKYRUN_COLOR=" << c.skyrun << " ZEPHRA_COLOR=" << c.zephra << " console=" << c.console;
  }
}

TEST(ColorsEnabled, ReadsTheEnvironment) {
  ScopedEnv skyrun("SKYRUN_COLOR", "false");
  ScopedEnv zephra("ZEPHRA_COLOR", "true");
  EXPECT_FALSE(ColorsEnabled());
  ScopedEnv skyrunEmpty("SKYRUN_COLOR", "");
  EXPECT_TRUE(ColorsEnabled());
}

TEST(ColorFunctions, ExactSequences) {
  ScopedColors on(true);
  struct Case {
    std::string (*color)(std::string_view);
    const char* attributes;
  };
  const Case cases[] = {
      {HeaderColor, "1"},      {CommandColor, "33;1"},
      {AdvisoryColor, "33;1"}, {FailureColor, "31;1"},
      {SuccessColor, "32;1"},  {EntityNameColor, "36;1"},
      {PromptColor, "36;1"},   {TableContentHeaderColor, "36;1"},
      {WarningColor, "35;1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.color("c1"), std::string("\x1b[") + c.attributes + "mc1\x1b[0m");
  }
}

TEST(ColorFunctions, UnchangedWhenOff) {
  ScopedColors off(false);
  EXPECT_EQ(EntityNameColor("cluster-1"), "cluster-1");
  EXPECT_EQ(FailureColor(""), "");
}

}  // namespace
}  // namespace sdk::terminal
