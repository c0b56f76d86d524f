#include "sdk/terminal/space.h"

#include <gtest/gtest.h>

namespace sdk::terminal {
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

}  // namespace
}  // namespace sdk::terminal
