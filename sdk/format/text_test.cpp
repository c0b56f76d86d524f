#include "sdk/format/text.h"

#include <gtest/gtest.h>

namespace sdk {
namespace {

TEST(CharCount, CountsCodePoints) {
  EXPECT_EQ(CharCount(""), 0u);
  EXPECT_EQ(CharCount("abc"), 3u);
  EXPECT_EQ(CharCount("\u00E9t\u00E9 \U0001F600"), 5u);
}

TEST(Text, CaseAndBlanks) {
  EXPECT_EQ(AsciiLower("Bearer \xC3\x89T\xC3\xA9"), "bearer \xC3\x89t\xC3\xA9");
  EXPECT_EQ(TrimBlanks(" \t\r\n a b \v\f"), "a b");
  EXPECT_EQ(TrimBlanks("  "), "");
  EXPECT_EQ(TrimBlanks("\ta\n", " "), "\ta\n");
  EXPECT_TRUE(IsBlank(""));
  EXPECT_TRUE(IsBlank(" \t\r\n"));
  EXPECT_FALSE(IsBlank(" x "));
  EXPECT_FALSE(IsBlank("\n", " \t"));
}

TEST(Text, EqualFoldAsciiFoldsLettersOnly) {
  EXPECT_TRUE(EqualFoldAscii("instanceName", "INSTANCEname"));
  EXPECT_TRUE(EqualFoldAscii("AZ", "az"));
  EXPECT_TRUE(EqualFoldAscii("", ""));
  EXPECT_FALSE(EqualFoldAscii("crn", "crns"));
  // Bytes one case bit apart that are not letters, and letters outside ASCII.
  EXPECT_FALSE(EqualFoldAscii("a[@", "a{`"));
  EXPECT_FALSE(EqualFoldAscii("\xC3\xA9", "\xC3\x89"));
}

}  // namespace
}  // namespace sdk
