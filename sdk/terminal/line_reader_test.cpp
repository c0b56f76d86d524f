#include "sdk/terminal/line_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "sdk/terminal/streams.h"

namespace sdk::terminal {
namespace {

// A prompt reads byte by byte, so whatever follows the answer stays in the
// pipe for the next reader.
TEST(ReadLine, TakesNothingPastTheLineFeed) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string input = "  first \r\nsecond\n";
  ASSERT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(fds[1]);

  FdStream in(fds[0]);
  Result<std::string> line = ReadLine(in);
  ASSERT_TRUE(line.ok());
  EXPECT_EQ(*line, "first");
  char rest[32] = {};
  EXPECT_EQ(::read(fds[0], rest, sizeof rest), 7);
  EXPECT_STREQ(rest, "second\n");

  Result<std::string> end = ReadLine(in);
  EXPECT_EQ(end.error().Message(), "EOF");
  EXPECT_FALSE(ConsoleOf(in));
  ::close(fds[0]);
}

TEST(ReadLine, ReadErrorsCarryTheirCause) {
  FdStream closed(-1);
  EXPECT_EQ(ReadLine(closed).error().Message(), "Bad file descriptor");
}

TEST(ReadLine, TrimsUnicodeSpacesAndKeepsOtherBytes) {
  struct Case {
    const char* typed;
    const char* answer;
  };
  const Case cases[] = {
      {"caf\xc3\xa9\n", "caf\xc3\xa9"},
      {"y\u3000\n", "y"},                     // ideographic (full-width) space
      {"\u00a0yes\u00a0\r\n", "yes"},           // no-break space
      {"\u3000\u2003 n \u202f\u3000\n", "n"},  // mixed with other spaces
      {"\u2029y\u2028\n", "y"},               // paragraph and line separators
      {"a\u3000b\n", "a\u3000b"},              // inside the answer it stays
      {"\u200by\n", "\u200by"},                // a zero-width space is no white space
      {"\xa0\xe3\x80\n", "\xa0\xe3\x80"},      // nor are the bytes of a cut sequence
  };
  for (const Case& c : cases) {
    std::istringstream in(c.typed);
    Result<std::string> line = ReadLine(in);
    ASSERT_TRUE(line.ok()) << c.typed;
    EXPECT_EQ(*line, c.answer) << c.typed;
  }
}

TEST(ReadHiddenLine, NotAConsoleIsAnError) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  EXPECT_FALSE(ReadHiddenLine(fds[0]).ok());
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace sdk::terminal
