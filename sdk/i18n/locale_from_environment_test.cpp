/*
 * Tests locale detection against the real process environment. A fixture saves LC_ALL, LC_MESSAGES
 * and LANG before each test and restores them after it, and each case sets all three.
 */
#include "sdk/i18n/locale_from_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace sdk::i18n {
namespace {

// Sets the three locale variables for one case and restores them afterwards.
class LocaleEnvironment : public ::testing::Test {
 protected:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      // nullopt records an unset variable, so TearDown can unset it again instead of setting it
      // empty.
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    // Restores by index, matching saved_ to the order of kNames.
    for (std::size_t i = 0; i < saved_.size(); ++i) Set(kNames[i], saved_[i]);
  }
  // setenv with 1 overwrites any value already set; nullopt removes the variable.
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

 private:
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(LocaleEnvironment, ReadsThePosixLocaleVariablesInOrder) {
  using V = std::optional<std::string>;
  struct Case {
    // A nullopt leaves a variable unset, while "" sets it to empty.
    V lcAll, lcMessages, lang;
    const char* locale;
    const char* language;
  } cases[] = {
      {{}, {}, {}, "", ""},
      {{}, {}, "de_DE.UTF-8", "de_DE", "de"},
      {{}, "fr_FR", "de_DE", "fr_FR", "fr"},
      {"ja_JP.eucJP", "fr_FR", "de_DE", "ja_JP", "ja"},
      {"", "", "pt_BR", "pt_BR", "pt"},  // empty counts as unset
      {{}, {}, "sr_RS.UTF-8@latin", "sr_RS", "sr"},
      {{}, {}, "zh-TW", "zh-TW", "zh"},
      {{}, {}, "fr", "fr", "fr"},
      {{}, {}, "C", "", ""},
      {{}, {}, "C.UTF-8", "", ""},
      {{}, {}, "POSIX", "", ""},
      {"C", {}, "de_DE", "", ""},  // LC_ALL overrides everything, even with C
  };
  for (const Case& c : cases) {
    Set("LC_ALL", c.lcAll);
    Set("LC_MESSAGES", c.lcMessages);
    Set("LANG", c.lang);
    // A failure is labelled with the LANG value, or "-" when LANG is unset.
    EXPECT_EQ(LocaleFromEnvironment(), c.locale) << c.lang.value_or("-");
    // Reads the environment again to check the language of that same locale.
    EXPECT_EQ(LanguageOfLocale(LocaleFromEnvironment()), c.language) << c.lang.value_or("-");
  }
}

}  // namespace
}  // namespace sdk::i18n
