/*
 * Tests how the plug-in translator picks its locale: US English at start-up, then the context's
 * configured locale, the operating system's locale as the fallback, and keeping the current texts
 * when a configured locale has no catalogue. The translator is process-wide state, so the fixture
 * resets it to US English and restores the locale variables after each test.
 */
#include "plugin/i18n/plugin_texts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "tests/support/fake_context.h"

namespace plugin::i18n {
namespace {

class PluginTranslator : public ::testing::Test {
 protected:
  // Clears the variables so the machine's own locale cannot reach the fallback; variables that
  // were unset are saved as nullopt and unset again afterwards.
  void SetUp() override {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  void TearDown() override {
    sdk::plugin::FakePluginContext english;
    english.locale = "en_US";
    SetTranslatorForContext(english);
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(PluginTranslator, StartsInUSEnglishThenFollowsTheContext) {
  EXPECT_EQ(T("Monitoring Commands"), "Monitoring Commands");
  EXPECT_EQ(T("Using default API endpoint: {{.Endpoint}}", {{"Endpoint", "https://c.example"}}),
            "Using default API endpoint: https://c.example");

  sdk::plugin::FakePluginContext context;
  context.locale = "de_DE";
  SetTranslatorForContext(context);
  EXPECT_EQ(T("Monitoring Commands"), "Überwachungsbefehle");
  EXPECT_EQ(T("Using default API endpoint: {{.Endpoint}}", {{"Endpoint", "https://c.example"}}),
            "Standard-API-Endpunkt wird verwendet: https://c.example");
}

TEST_F(PluginTranslator, FallsBackToTheOperatingSystemsLocale) {
  setenv("LANG", "ko_KR.UTF-8", 1);
  sdk::plugin::FakePluginContext context;  // no locale configured
  SetTranslatorForContext(context);
  EXPECT_EQ(T("Show help"), "도움말 표시");
}

TEST_F(PluginTranslator, KeepsTheCurrentTextsWhenTheConfiguredLocaleHasNoCatalogue) {
  sdk::plugin::FakePluginContext context;
  context.locale = "it_IT";
  SetTranslatorForContext(context);
  // The failed switch must leave the Italian translator in place rather than fall back to English.
  context.locale = "xx_YY";
  EXPECT_THROW(SetTranslatorForContext(context), sdk::FatalError);
  EXPECT_EQ(T("Show help"), "Mostra la guida");
}

}  // namespace
}  // namespace plugin::i18n
