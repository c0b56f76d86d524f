#include "sdk/format/format.h"

#include <gtest/gtest.h>

namespace sdk {
namespace {

struct Case {
  std::string name;
  std::string got;
  std::string want;
};

const FormattedRecord kRecord{"{a}", "{A:a}", "x.R{A:\"a\"}", "x.R"};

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
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(Sprintf, FloatValueForm) {
  const std::pair<double, std::string> cases[] = {
      {2.5, "2.5"},   {100000, "100000"}, {1e6, "1e+06"}, {123456789, "1.23456789e+08"},
      {1e21, "1e+21"}, {0.0001, "0.0001"}, {0.00001, "1e-05"}, {-3, "-3"}, {0.1, "0.1"},
  };
  for (const auto& [value, want] : cases) EXPECT_EQ(FormatFloatV(value), want) << value;
}

}  // namespace
}  // namespace sdk
