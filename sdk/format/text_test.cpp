/*
 * Tests the text helpers one behaviour at a time: counting code points, ASCII-only case folding,
 * trimming and blank tests with the default and custom blank sets, and ParseDecimal against a
 * table of accepted and rejected inputs.
 */
#include "sdk/format/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace sdk {
namespace {

TEST(CharCount, CountsCodePoints) {
  EXPECT_EQ(CharCount(""), 0u);
  EXPECT_EQ(CharCount("abc"), 3u);
  // é, t, é, a space and a four-byte emoji make 10 bytes but 5 characters.
  EXPECT_EQ(CharCount("\u00E9t\u00E9 \U0001F600"), 5u);
}

TEST(Text, CaseAndBlanks) {
  EXPECT_EQ(AsciiLower("Bearer \xC3\x89T\xC3\xA9"), "bearer \xC3\x89t\xC3\xA9");
  EXPECT_EQ(TrimBlanks(" \t\r\n a b \v\f"), "a b");
  EXPECT_EQ(TrimBlanks("  "), "");
  // With only ' ' as blank, the tab and newline at the ends stay.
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

// INT64_MIN parses although its magnitude exceeds INT64_MAX, because from_chars reads the sign
// together with the digits. One more than INT64_MAX is out of range.
TEST(Text, ParseDecimalTakesOneWholeSignedNumber) {
  const struct {
    std::string_view text;
    std::optional<std::int64_t> want;
  } cases[] = {
      {"42", 42},
      {"+7", 7},
      {"-7", -7},
      {"007", 7},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-7", std::nullopt},
      {"++7", std::nullopt},
      {" 7", std::nullopt},
      {"7 ", std::nullopt},
      {"7x", std::nullopt},
      {"0x10", std::nullopt},
      {"1e3", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace sdk
