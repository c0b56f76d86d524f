#include "sdk/terminal/ui.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "sdk/terminal/streams.h"
#include "tests/support/terminal.h"

namespace sdk::terminal {
namespace {

class UITest : public ::testing::Test {
 protected:
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  std::unique_ptr<UI> ui = NewUI(in, out, err);
  ScopedColors colors{false};
};

TEST_F(UITest, SayWritesAbsentArgumentsLiterally) {
  ui->Say("100% done");
  ui->Say("%d%% of %s", 50, "c1");
  EXPECT_EQ(out.str(), "100% done\n50% of c1\n");
  EXPECT_EQ(err.str(), "");
}

TEST_F(UITest, WarnAlwaysFormats) {
  ui->Warn("100%% sure");
  ScopedColors on(true);
  ui->Warn("careful with %s", "c1");
  EXPECT_EQ(out.str(), "100% sure\n\x1b[35;1mcareful with c1\x1b[0m\n");
}

TEST_F(UITest, OkIsOneGreenLine) {
  ui->Ok();
  ScopedColors on(true);
  ui->Ok();
  EXPECT_EQ(out.str(), "OK\n\x1b[32;1mOK\x1b[0m\n");
  EXPECT_EQ(err.str(), "");
}

TEST_F(UITest, FailedWritesThreeLinesToStandardErrorOnly) {
  ui->Failed("%s", "cluster c1 was not found");
  EXPECT_EQ(err.str(), "FAILED\ncluster c1 was not found\n\n");
  EXPECT_EQ(out.str(), "");

  err.str("");
  ScopedColors on(true);
  ui->Failed("50% literal");
  EXPECT_EQ(err.str(), "\x1b[31;1mFAILED\x1b[0m\n50% literal\n\n");
}

TEST_F(UITest, ErrorWritesToStandardError) {
  ui->Error("a %s", "b");
  ui->Error("5%");
  EXPECT_EQ(err.str(), "a b\n5%\n");
  EXPECT_EQ(out.str(), "");
}

TEST_F(UITest, TablesAndWriterUseStandardOutput) {
  auto table = ui->MakeTable({"A", "B"});
  table->Add({"1", "2"});
  table->Print();
  ui->Writer() << "raw";
  EXPECT_EQ(out.str(), "A   B   \n1   2   \nraw");
}

// Output must reach the descriptor before a process that ends with _exit
// (which flushes nothing) is gone.
TEST(StdUI, WritesReachTheDescriptorAtOnce) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::dup2(fds[1], STDERR_FILENO);
    SetColorsOn(false);
    auto ui = NewStdUI();
    ui->Say("progress");
    ui->Ok();
    ui->Failed("%s", "broken");
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string got;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(got, "progress\nOK\nFAILED\nbroken\n\n");
}

}  // namespace
}  // namespace sdk::terminal
