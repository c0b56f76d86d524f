/*
 * Tests that the process-wide translator follows SetLocale and falls back to the IDs as text for
 * an unknown or empty locale.
 */
#include "sdk/i18n/runtime_texts.h"

#include <gtest/gtest.h>

namespace sdk::i18n {
namespace {

class SdkTranslator : public ::testing::Test {
 protected:
  // The translator is shared by the whole process, so each test resets it to US English for the
  // tests that follow.
  void TearDown() override { SetLocale("en_US"); }
};

TEST_F(SdkTranslator, StartsInUSEnglishAndFollowsTheRuntimeLocale) {
  EXPECT_EQ(T("FAILED"), "FAILED");
  EXPECT_EQ(T("Remote server error. Status code: {{.StatusCode}}, error code: {{.ErrorCode}}, message: {{.Message}}",
              {{"StatusCode", "502"}, {"ErrorCode", "BXNIM0415E"}, {"Message", "down"}}),
            "Remote server error. Status code: 502, error code: BXNIM0415E, message: down");

  SetLocale("de_DE");
  EXPECT_EQ(T("FAILED"), "FEHLGESCHLAGEN");
  // Only the ID goes through T; the appended text stays as given.
  EXPECT_EQ(T("Unable to save plugin config: ") + "disk full",
            "Plug-in-Konfiguration kann nicht gespeichert werden: disk full");

  SetLocale("ja_JP");
  EXPECT_EQ(T("Elapsed:"), "経過時間:");

  SetLocale("xx_YY");  // no catalogue is related: US English, no failure
  EXPECT_EQ(T("FAILED"), "FAILED");

  SetLocale("");
  EXPECT_EQ(T("OK"), "OK");
}

}  // namespace
}  // namespace sdk::i18n
