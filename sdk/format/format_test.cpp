/*
 * Tests Sprintf and FormatFloatV by comparing produced texts with expected ones. The cases cover a
 * table of verbs, flags, markers and integer limits, a width beyond int range, and the %v form of
 * doubles.
 */
#include "sdk/format/format.h"

#include <gtest/gtest.h>

#include <limits>

namespace sdk {
namespace {

// One table row: the label printed on failure, the formatted text, and the expected text.
struct Case {
  std::string name;
  std::string got;
  std::string want;
};

// A record whose four forms all differ, so each of %v, %+v, %#v and %T shows which field it
// printed.
const FormattedRecord kRecord{"{a}", "{A:a}", "x.R{A:\"a\"}", "x.R"};
// Limits of the 64-bit types: the int64 minimum exercises the unsigned negation in %x, and the
// uint64 maximum the unsigned path.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t kUMax = std::numeric_limits<std::uint64_t>::max();

TEST(Sprintf, Verbs) {
  const Case cases[] = {
      {"text", Sprintf("a %s b", "x"), "a x b"},
      {"integer", Sprintf("%d. %s", 3, "c"), "3. c"},
      {"value of int", Sprintf("%v", -7), "-7"},
      {"value of bool", Sprintf("%v", true), "true"},
      {"percent", Sprintf("100%%"), "100%"},
      {"quoted", Sprintf("%q", "a\"b\n"), "\"a\\\"b\\n\""},
      {"quoted keeps UTF-8", Sprintf("%q", "é"), "\"é\""},
      {"quoted escapes bad byte", Sprintf("%q", std::string("\xff")), "\"\\xff\""},
      {"rounded", Sprintf("%.0f", 12.6), "13"},
      {"type names", Sprintf("%T %T %T %T", "s", 1, 1.5, true), "string int float64 bool"},
      {"missing", Sprintf("%s %d", "a"), "a %!d(MISSING)"},
      {"extra", Sprintf("a", 1), "a%!(EXTRA int=1)"},
      {"bad verb", Sprintf("%d", "x"), "%!d(string=x)"},
      {"width", Sprintf("[%-4s][%4d]", "ab", 7), "[ab  ][   7]"},
      {"record", Sprintf("%v|%+v|%#v|%T", kRecord, kRecord, kRecord, kRecord), "{a}|{A:a}|x.R{A:\"a\"}|x.R"},
      {"nil", Sprintf("%v", nullptr), "<nil>"},
      {"trailing percent", Sprintf("a%"), "a%!(NOVERB)"},
      {"int64 min %d", Sprintf("%d %v", kMin, kMin), "-9223372036854775808 -9223372036854775808"},
      {"int64 min %x", Sprintf("%x %X", kMin, kMin), "-8000000000000000 -8000000000000000"},
      {"int64 min zero-padded %x", Sprintf("%020x", kMin), "-0008000000000000000"},
      {"int64 min %o %b", Sprintf("%o %b", kMin, kMin),
       "%!o(int=-9223372036854775808) %!b(int=-9223372036854775808)"},
      {"int64 max", Sprintf("%d %+d %x %X", kMax, kMax, kMax, kMax),
       "9223372036854775807 +9223372036854775807 7fffffffffffffff 7FFFFFFFFFFFFFFF"},
      {"int64 max %o %b", Sprintf("%o %b", kMax, kMax), "%!o(int=9223372036854775807) %!b(int=9223372036854775807)"},
      {"uint64 max", Sprintf("%d %x %X", kUMax, kUMax, kUMax), "18446744073709551615 ffffffffffffffff FFFFFFFFFFFFFFFF"},
      {"negative %x", Sprintf("%x", -255), "-ff"},
      {"precision past int", Sprintf("%.99999999999s", "abc"), "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(Sprintf, WidthPastIntStopsAtTheCap) {
  // The width 99999999999 is capped at 1,000,000, so the text is 999,999 spaces, then "7" and "|",
  // 1,000,001 characters in all.
  const std::string text = Sprintf("%99999999999d|", 7);
  EXPECT_EQ(text.size(), 1'000'001u);
  EXPECT_EQ(text.substr(text.size() - 2), "7|");
}

TEST(Sprintf, FloatValueForm) {
  // Covers both sides of each bound in FormatFloatV: 100000 at exponent 5 stays plain while 1e6 at
  // exponent 6 takes exponent form, and 0.0001 at -4 stays plain while 0.00001 at -5 does not.
  const std::pair<double, std::string> cases[] = {
      {2.5, "2.5"},   {100000, "100000"}, {1e6, "1e+06"}, {123456789, "1.23456789e+08"},
      {1e21, "1e+21"}, {0.0001, "0.0001"}, {0.00001, "1e-05"}, {-3, "-3"}, {0.1, "0.1"},
  };
  for (const auto& [value, want] : cases) EXPECT_EQ(FormatFloatV(value), want) << value;
}

}  // namespace
}  // namespace sdk
