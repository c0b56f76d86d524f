// What the UI writes back from others: an error text and a piped answer
// reach the terminal with their control characters escaped.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/terminal.h"
#include "sdk/terminal/ui.h"

namespace sdk::terminal {
namespace {

TEST(EscapedOutput, FailedMessage) {
  ScopedColors colors(false);
  std::istringstream in;
  std::ostringstream out, err;
  auto ui = NewUI(in, out, err);
  ui->Failed("%s", "gone\x1b]0;owned\x07 (E1)\n\nIncident ID: inc\r");
  EXPECT_EQ(err.str(), "FAILED\ngone\\x1b]0;owned\\a (E1)\n\nIncident ID: inc\\r\n\n");
  EXPECT_EQ(out.str(), "");
}

TEST(EscapedOutput, EchoedAnswer) {
  ScopedColors colors(false);
  std::istringstream in("\x1b[2Jmaybe\nyes\n");
  std::ostringstream out, err;
  auto ui = NewUI(in, out, err);
  bool answer = false;
  ASSERT_FALSE(ui->Prompt("Sure?").Resolve(&answer));
  EXPECT_TRUE(answer);
  EXPECT_EQ(out.str(),
            "Sure? [y/N]> \\x1b[2Jmaybe\nPlease enter 'y', 'n', 'yes' or 'no'.\nSure? [y/N]> yes\n");
}

}  // namespace
}  // namespace sdk::terminal
