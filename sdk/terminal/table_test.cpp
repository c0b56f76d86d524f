#include "sdk/terminal/table.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/terminal.h"
#include "sdk/terminal/width.h"

namespace sdk::terminal {
namespace {

TEST(DisplayWidth, CountsTerminalColumns) {
  struct Case {
    const char* text;
    std::size_t want;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"\x1b[36;1mabc\x1b[0m", 3},  // colour sequences take no room
      {"\x1b[1mab\x1b[Kc\x1b[m", 3},
      {"\xe6\x97\xa5\xe6\x9c\xac", 4},  // two East Asian wide characters
      {"\xef\xbc\xa1", 2},              // full-width Latin A
      {"e\xcc\x81", 1},                 // e and a combining acute accent
      {"caf\xc3\xa9", 4},
      {"a\x1b[999mb", 7},  // not a colour sequence: three digits
      // Printable ASCII beside controls, wide characters, colours and stray bytes.
      {"0123456789abcdef~ ", 18},
      {"0123456\x7f" "89abcdef", 15},  // delete and controls take no room
      {"abcdefg\x01hijklmno", 15},
      {"01234567\xe6\x97\xa5", 10},
      {"0123456789\xc3\xa9" "abcdefgh", 19},
      {"abcdefgh\xff", 9},  // a stray byte shows as one replacement character
      {"0123456789abcdef\xe6\x97\xa5", 18},
      {"0123456789abcdef\x1b[1mx\x1b[0m", 17},
  };
  for (const Case& c : cases) EXPECT_EQ(DisplayWidth(c.text), c.want) << c.text;
}

TEST(StripColors, RemovesEverySequence) {
  EXPECT_EQ(StripColors("\x1b[32;1mOK\x1b[0m and \x1b[1mbold\x1b[0m"), "OK and bold");
}

// Each case: the headers, the rows added, and the text of one Print.
TEST(Table, PrintsAlignedRows) {
  struct Case {
    const char* name;
    bool colours;
    std::vector<std::string> headers;
    std::vector<std::vector<std::string_view>> rows;
    std::string want;
  };
  const Case cases[] = {
      // "a" filled to the width of "ccc", then three spaces; "d" is in the last column.
      {"fills all but the last column", false, {"a", "bbbbbbbbbbb"}, {{"ccc", "d"}},
       "a     bbbbbbbbbbb   \n"
       "ccc   d   \n"},
      {"coloured cells align on their visible text", false, {"Name", "State"},
       {{"x", "\x1b[32;1mready\x1b[0m"}, {"\x1b[36;1mlonger\x1b[0m", "-"}},
       "Name     State   \n"
       "x        \x1b[32;1mready\x1b[0m   \n"
       "\x1b[36;1mlonger\x1b[0m   -   \n"},
      {"headers and first cells coloured when colours are on", true, {"K", "V"}, {{"key", "value"}},
       "\x1b[1mK\x1b[0m     \x1b[1mV\x1b[0m   \n"
       "\x1b[36;1mkey\x1b[0m   value   \n"},
      {"multi-line cells become rows", false, {"A", "B", "C"}, {{"one\ntwo", "x", "p\nq\nr"}},
       "A     B   C   \n"
       "one   x   p   \n"
       "two       q   \n"
       "          r   \n"},
      {"empty headers give a line of spaces", false, {"", ""}, {{"Cluster:", "c1"}, {"Key:", "v"}},
       std::string(8 + 3 + 3, ' ') +
           "\n"
           "Cluster:   c1   \n"
           "Key:       v   \n"},
      // Three wide characters: six columns.
      {"wide characters take two columns", false, {"Name", "X"},
       {{"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "1"}, {"ab", "2"}},
       "Name     X   \n"
       "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e   1   \n"
       "ab       2   \n"},
      {"short rows print only their cells", false, {"A", "B", "C"}, {{"x"}, {"y", "z", "w", "extra"}},
       "A   B   C   \n"
       "x   \n"
       "y   z   w   extra   \n"},
  };
  for (const Case& c : cases) {
    ScopedColors colours(c.colours);
    std::ostringstream out;
    Table table(out, c.headers);
    for (const auto& row : c.rows) table.Add(row);
    table.Print();
    EXPECT_EQ(out.str(), c.want) << c.name;
  }
}

TEST(Table, SecondPrintKeepsWidthsAndSkipsTheHeader) {
  ScopedColors colours(false);
  std::ostringstream out;
  Table table(out, {"ID", "Name"});
  table.Add({"1234567", "a"});
  table.Print();
  out.str("");
  table.Add({"1", "b"});
  table.Print();
  EXPECT_EQ(out.str(), "1         b   \n");
  out.str("");
  table.Print();  // nothing pending: nothing written
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace sdk::terminal
