#include "sdk/format/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace sdk {
namespace {

TEST(UTF8Test, WellFormedOnly) {
  struct Case {
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"bad\xFF", false},
      {"cut\xE2\x82", false},
      {"\xED\xA0\x80", false},      // surrogate
      {"\xC0\xAF", false},          // overlong
      {"\xE0\x80\xAF", false},      // overlong
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\x80", false},              // continuation alone
      {"\xC3\xC3", false},          // a lead byte where a continuation belongs
      {"\xE2\x82\xFF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsUTF8(c.text), c.ok) << c.text;
}

}  // namespace
}  // namespace sdk
