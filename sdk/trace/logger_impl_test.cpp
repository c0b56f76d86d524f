#include "sdk/trace/logger_impl.h"

#include <gtest/gtest.h>

#include <sstream>

namespace sdk::trace {
namespace {

TEST(LoggerImpl, EntriesCannotDriveTheTerminal) {
  std::ostringstream out;
  loggerImpl logger(out, nullptr);
  // A service's error body as the trace shows it.
  logger.Printf("Raw error contents from server: %s", "bad\x1b]0;title\x07\r\x1b[2J");
  // What the trace itself writes stays: colour, the wire form of a dump.
  logger.Printf("\n%s [now]\n%s\n", "\x1b[1mREQUEST:\x1b[0m", "GET / HTTP/1.1\r\nHost: h\r\n\r\n");
  EXPECT_EQ(out.str(),
            "Raw error contents from server: bad\\x1b]0;title\\a\\r\\x1b[2J\n"
            "\n\x1b[1mREQUEST:\x1b[0m [now]\nGET / HTTP/1.1\r\nHost: h\r\n\r\n\n");
}

}  // namespace
}  // namespace sdk::trace
