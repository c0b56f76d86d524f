#include "cli/text.h"

#include <gtest/gtest.h>

namespace cli {
namespace {

TEST(TrimSpace, ASCIIAndUnicodeSpaces) {
  struct Case {
    std::string in, want;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {" \t\r\n\v\f", ""},
      {"  a b  ", "a b"},
      {"\u00A0c1\u3000", "c1"},
      {"\u2028\u0085x\u200A\u202F", "x"},
      {"\u2029c1\u2029", "c1"},
      {"a\u00A0", "a"},
      {"\xC2", "\xC2"},            // a cut sequence is not a space
      {"\xC3\xA9", "\xC3\xA9"},    // nor is another character
      {"\u00E9\u00A0", "\u00E9"},  // whose last byte differs from a space's
  };
  for (const Case& c : cases) EXPECT_EQ(TrimSpace(c.in), c.want) << ::testing::PrintToString(c.in);
}

TEST(CharCount, CountsCodePoints) {
  EXPECT_EQ(CharCount(""), 0u);
  EXPECT_EQ(CharCount("abc"), 3u);
  EXPECT_EQ(CharCount("\u00E9t\u00E9 \U0001F600"), 5u);
}

}  // namespace
}  // namespace cli
