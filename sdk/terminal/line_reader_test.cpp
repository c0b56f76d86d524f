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

TEST(ReadLine, KeepsBytesAboveAscii) {
  std::istringstream in("caf\xc3\xa9\n");
  Result<std::string> line = ReadLine(in);
  ASSERT_TRUE(line.ok());
  EXPECT_EQ(*line, "caf\xc3\xa9");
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
