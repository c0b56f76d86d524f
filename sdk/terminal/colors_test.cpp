#include "sdk/terminal/colors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/terminal.h"

namespace sdk::terminal {
namespace {

// A setting of "true" or "false" decides; without one NO_COLOR and a dumb
// terminal turn colour off, and otherwise standard output being a console
// turns it on.
TEST(ColorsEnabledFrom, SettingThenNoColorAndTermThenConsole) {
  struct Case {
    const char* setting;
    const char* noColor;
    const char* term;
    bool console;
    bool want;
  };
  const Case cases[] = {
      {"", "", "xterm", true, true},  // no setting: follow the console
      {"", "", "xterm", false, false},
      {"true", "", "", false, true},
      {"false", "", "", true, false},
      {"TRUE", "", "", false, false},  // other spellings are no setting
      {"False", "", "", true, true},
      {"", "1", "xterm", true, false},  // NO_COLOR, whatever its value
      {"", "0", "xterm", true, false},
      {"true", "1", "", true, true},  // a setting outranks it
      {"", "", "dumb", true, false},
      {"true", "", "dumb", false, true},
      {"yes", "", "dumb", true, false},
      {"", "", "Dumb", true, true},
      {"", "", "", true, true},  // no TERM at all
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColorsEnabledFrom({c.setting, c.noColor, c.term, c.console}), c.want)
        << "setting=" << c.setting << " NO_COLOR=" << c.noColor << " TERM=" << c.term
        << " console=" << c.console;
  }
}

TEST(ColorsEnabled, ReadsTheEnvironment) {
  ScopedEnv noColor("NO_COLOR", "");
  ScopedEnv term("TERM", "xterm");
  {
    ScopedEnv skyrun("SKYRUN_COLOR", "false");
    ScopedEnv zephra("ZEPHRA_COLOR", "true");
    EXPECT_EQ(ColorSettingFromEnvironment(), "false");  // the current name wins
    EXPECT_FALSE(ColorsEnabled());
    ScopedEnv skyrunEmpty("SKYRUN_COLOR", "");
    EXPECT_EQ(ColorSettingFromEnvironment(), "true");  // empty falls back to the older name
    EXPECT_TRUE(ColorsEnabled());
    ScopedEnv noColorSet("NO_COLOR", "1");
    EXPECT_TRUE(ColorsEnabled());
    EXPECT_FALSE(ColorsEnabled(""));  // a setting given by the caller replaces the environment's
  }
  ScopedEnv skyrun("SKYRUN_COLOR", "");
  ScopedEnv zephra("ZEPHRA_COLOR", "");
  EXPECT_TRUE(ColorsEnabled("true"));
  ScopedEnv dumb("TERM", "dumb");
  EXPECT_FALSE(ColorsEnabled(""));
  EXPECT_TRUE(ColorsEnabled("true"));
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
