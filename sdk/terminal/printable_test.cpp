/*
 * Checks the five escaping functions against one table. Each case gives the input, the expected
 * Printable result, the expected PrintableKeepingColors result and, only where line feeds or tabs
 * make a difference, the PrintableValue result. The Make variants must agree with their view
 * counterparts, whether or not they hand the input back unchanged.
 */
#include "sdk/terminal/printable.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sdk::terminal {
namespace {

using namespace std::string_literals;

// The name labels a failing expectation; text is a std::string so that an embedded NUL, as in
// "a\0b\x7f"s, survives.
struct Case {
  const char* name;
  std::string text;
  std::string printable;
  std::string keepingColors;
  // PrintableValue: as printable unless given.
  std::optional<std::string> value = std::nullopt;
};

TEST(Printable, EscapesWhatCouldDriveTheTerminalAndKeepsTheRest) {
  // Raw strings hold the expected backslash escapes literally, while ordinary literals hold the
  // real control bytes. Adjacent literals such as "\xc2\x9b" "31m" stop a hex escape from
  // swallowing the hex digits after it.
  const Case cases[] = {
      {"plain text and backslashes stay", R"(a\x1b "q" 100%)", R"(a\x1b "q" 100%)", R"(a\x1b "q" 100%)"},
      // A value is one cell or one line: a line feed in it would forge a line.
      {"line feed and tab stay but in a value", "a\nOK forged\tc", "a\nOK forged\tc", "a\nOK forged\tc",
       R"(a\nOK forged\tc)"},
      {"UTF-8 stays", "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80",
       "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80"},
      {"named escapes", "\a\b\f\r\v", R"(\a\b\f\r\v)", R"(\a\b\f\r\v)"},
      {"clear screen", "\x1b[2J", R"(\x1b[2J)", R"(\x1b[2J)"},
      {"window title", "\x1b]0;owned\x07", R"(\x1b]0;owned\a)", R"(\x1b]0;owned\a)"},
      {"NUL and DEL", "a\0b\x7f"s, R"(a\x00b\x7f)", R"(a\x00b\x7f)"},
      {"C1 control in UTF-8", "\xc2\x9b" "31m", R"(\u009b31m)", R"(\u009b31m)"},
      {"first and last C1 controls", "\xc2\x80" "a\xc2\x9f", R"(\u0080a\u009f)", R"(\u0080a\u009f)"},
      {"stray and truncated bytes", "\xff\xfe" "a\xe6\x97", R"(\xff\xfea\xe6\x97)", R"(\xff\xfea\xe6\x97)"},
      {"overlong encoding", "\xc0\xaf", R"(\xc0\xaf)", R"(\xc0\xaf)"},
      {"colour sequences", "\x1b[36;1mname\x1b[0m", R"(\x1b[36;1mname\x1b[0m)", "\x1b[36;1mname\x1b[0m"},
      {"not a colour sequence", "\x1b[2K\x1b[1;2;3;4;5m", R"(\x1b[2K\x1b[1;2;3;4;5m)",
       R"(\x1b[2K\x1b[1;2;3;4;5m)"},
      {"CR before LF", "GET / HTTP/1.1\r\nHost: h\r\n", "GET / HTTP/1.1\\r\nHost: h\\r\n",
       "GET / HTTP/1.1\r\nHost: h\r\n", R"(GET / HTTP/1.1\r\nHost: h\r\n)"},
      {"lone CR", "ok\rFAKE", R"(ok\rFAKE)", R"(ok\rFAKE)"},
      {"ESC at the end", "a\x1b", R"(a\x1b)", R"(a\x1b)"},
      // A right-to-left override turns the rest of a row around.
      {"bidirectional overrides and embeddings", "a\u202Ab\u202Bc\u202Cd\u202De\u202Ef",
       R"(a\u202ab\u202bc\u202cd\u202de\u202ef)", R"(a\u202ab\u202bc\u202cd\u202de\u202ef)"},
      {"bidirectional isolates", "\u2066x\u2067y\u2068z\u2069", R"(\u2066x\u2067y\u2068z\u2069)",
       R"(\u2066x\u2067y\u2068z\u2069)"},
      {"their neighbours and right-to-left text stay", "\u2029\u202F\u206A\u2065 \u05D0\u0627",
       "\u2029\u202F\u206A\u2065 \u05D0\u0627", "\u2029\u202F\u206A\u2065 \u05D0\u0627"},
  };
  // Every case runs through all five functions, so the value and own-text modes are checked on
  // every input, not only on the cases written for them.
  for (const Case& c : cases) {
    EXPECT_EQ(Printable(c.text), c.printable) << c.name;
    // A fresh copy is passed because the Make variants take their text by value and c is const.
    EXPECT_EQ(MakePrintable(std::string(c.text)), c.printable) << c.name;
    // value_or falls back to printable when a case gives no value, which is only right for the
    // cases whose text holds no line feed or tab.
    EXPECT_EQ(PrintableValue(c.text), c.value.value_or(c.printable)) << c.name;
    EXPECT_EQ(MakePrintableValue(std::string(c.text)), c.value.value_or(c.printable)) << c.name;
    EXPECT_EQ(PrintableKeepingColors(c.text), c.keepingColors) << c.name;
  }
}

}  // namespace
}  // namespace sdk::terminal
