#include "sdk/terminal/table.h"

#include <gtest/gtest.h>

#include <sstream>

#include "sdk/terminal/test_support.h"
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
      // Longer texts, which are checked for printable ASCII sixteen bytes at a time.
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

class PrintableTableTest : public ::testing::Test {
 protected:
  std::ostringstream out;
  ScopedColors colors{false};
};

TEST_F(PrintableTableTest, FillsAllButTheLastColumnAndEndsEveryCellWithThreeSpaces) {
  PrintableTable table(out, {"a", "bbbbbbbbbbb"});
  table.Add({"ccc", "d"});
  table.Print();
  // "a" filled to the width of "ccc", then three spaces; "d" is in the last column.
  EXPECT_EQ(out.str(),
            "a     bbbbbbbbbbb   \n"
            "ccc   d   \n");
}

TEST_F(PrintableTableTest, ColouredCellsAlignOnVisibleText) {
  PrintableTable table(out, {"Name", "State"});
  table.Add({"x", "\x1b[32;1mready\x1b[0m"});
  table.Add({"\x1b[36;1mlonger\x1b[0m", "-"});
  table.Print();
  EXPECT_EQ(out.str(),
            "Name     State   \n"
            "x        \x1b[32;1mready\x1b[0m   \n"
            "\x1b[36;1mlonger\x1b[0m   -   \n");
}

TEST_F(PrintableTableTest, ColoursHeadersAndFirstCellsWhenOn) {
  ScopedColors on(true);
  PrintableTable table(out, {"K", "V"});
  table.Add({"key", "value"});
  table.Print();
  EXPECT_EQ(out.str(),
            "\x1b[1mK\x1b[0m     \x1b[1mV\x1b[0m   \n"
            "\x1b[36;1mkey\x1b[0m   value   \n");
}

TEST_F(PrintableTableTest, MultiLineCellsBecomeRows) {
  PrintableTable table(out, {"A", "B", "C"});
  table.Add({"one\ntwo", "x", "p\nq\nr"});
  table.Print();
  EXPECT_EQ(out.str(),
            "A     B   C   \n"
            "one   x   p   \n"
            "two       q   \n"
            "          r   \n");
}

TEST_F(PrintableTableTest, EmptyHeadersGiveALineOfSpaces) {
  PrintableTable table(out, {"", ""});
  table.Add({"Cluster:", "c1"});
  table.Add({"Key:", "v"});
  table.Print();
  EXPECT_EQ(out.str(), std::string(8 + 3 + 3, ' ') +
                           "\n"
                           "Cluster:   c1   \n"
                           "Key:       v   \n");
}

TEST_F(PrintableTableTest, SecondPrintKeepsWidthsAndSkipsTheHeader) {
  PrintableTable table(out, {"ID", "Name"});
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

TEST_F(PrintableTableTest, WideCharactersTakeTwoColumns) {
  PrintableTable table(out, {"Name", "X"});
  table.Add({"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "1"});  // three wide characters: six columns
  table.Add({"ab", "2"});
  table.Print();
  EXPECT_EQ(out.str(),
            "Name     X   \n"
            "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e   1   \n"
            "ab       2   \n");
}

TEST_F(PrintableTableTest, ShortRowsPrintOnlyTheirCells) {
  PrintableTable table(out, {"A", "B", "C"});
  table.Add({"x"});
  table.Add({"y", "z", "w", "extra"});
  table.Print();
  EXPECT_EQ(out.str(),
            "A   B   C   \n"
            "x   \n"
            "y   z   w   extra   \n");
}

}  // namespace
}  // namespace sdk::terminal
