// Prompts on a real console: each case runs the prompt in a child process
// whose standard streams are the slave side of a pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <functional>
#include <string>

#include "sdk/terminal/colors.h"
#include "sdk/terminal/ui.h"

namespace sdk::terminal {
namespace {

using Clock = std::chrono::steady_clock;

class Console {
 public:
  // Starts body in a child whose controlling terminal is a new pseudo-terminal;
  // the child's exit status is body's result.
  explicit Console(const std::function<int(UI&)>& body) {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(master_);
      if (::login_tty(::dup(slave_)) != 0) ::_exit(99);
      ::close(slave_);
      SetColorsOn(false);
      auto ui = NewStdUI();
      ::_exit(body(*ui));
    }
    // The parent keeps the slave open so the terminal's mode outlives the child.
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~Console() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  void Type(const std::string& keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  bool EchoOn() const {
    termios mode{};
    ::tcgetattr(slave_, &mode);
    return (mode.c_lflag & ECHO) != 0;
  }

  // Waits until the condition holds, collecting the child's output meanwhile.
  bool WaitFor(const std::function<bool()>& condition) {
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
      Drain(50);
      if (condition()) return true;
    }
    return false;
  }

  // The child's exit status once it has ended (-1 if it did not end in time or
  // ended otherwise than by exiting).
  int ExitStatus() {
    if (!WaitFor([this] { return Reap(); })) return -1;
    Drain(0);
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

  const std::string& output() const { return output_; }

  // What the next program reading the terminal would get once a line ends.
  std::string LeftForTheNextReader() {
    Type("\n");
    pollfd p{slave_, POLLIN, 0};
    if (::poll(&p, 1, 2000) <= 0) return "";
    char buffer[64];
    ssize_t n = ::read(slave_, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "";
  }

 private:
  void Drain(int timeoutMs) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(master_, buffer, sizeof buffer)) > 0)
      output_.append(buffer, static_cast<std::size_t>(n));
  }
  bool Reap() {
    if (!exited_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
    return exited_;
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  int status_ = 0;
  bool exited_ = false;
  std::string output_;
};

int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(ConsolePrompt, HiddenAnswerIsNotEchoedAndTheModeIsRestored) {
  Console console([](UI& ui) {
    Result<std::string> secret = ui.AskForPassword("Password");
    ui.Say(secret.ok() && *secret == "s3cret" ? "MATCH" : "MISMATCH");
    return 0;
  });
  ASSERT_TRUE(console.started());
  ASSERT_TRUE(console.WaitFor([&] { return !console.EchoOn(); })) << "echo never switched off";
  console.Type("s3cret\n");
  EXPECT_EQ(console.ExitStatus(), 0);
  EXPECT_EQ(console.output(), "Password> \r\nMATCH\r\n");
  EXPECT_TRUE(console.EchoOn());
}

TEST(ConsolePrompt, SignalDuringHiddenInputDropsTheHalfTypedAnswerAndExitsWithTwo) {
  struct Case {
    const char* name;
    std::function<void(Console&)> interrupt;
  };
  const Case cases[] = {
      {"interrupt key", [](Console& c) { c.Type("\x03"); }},
      {"termination", [](Console& c) { ::kill(c.pid(), SIGTERM); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Console console([](UI& ui) {
      (void)ui.AskForPassword("Password");
      return 0;
    });
    ASSERT_TRUE(console.started());
    ASSERT_TRUE(console.WaitFor([&] { return !console.EchoOn(); })) << "echo never switched off";
    console.Type("half");
    c.interrupt(console);
    EXPECT_EQ(console.ExitStatus(), 2);
    EXPECT_TRUE(console.EchoOn());
    EXPECT_EQ(console.output().find("half"), std::string::npos);
    EXPECT_EQ(console.LeftForTheNextReader(), "\n");
  }
}

// On a console the terminal shows what is typed; the prompt adds no echo.
TEST(ConsolePrompt, VisibleAnswerIsShownOnlyByTheTerminal) {
  Console console([](UI& ui) {
    Result<std::string> name = ui.Ask("Cluster");
    ui.Say("got %s", name.ok() ? *name : name.error().Message());
    return 0;
  });
  ASSERT_TRUE(console.started());
  ASSERT_TRUE(console.WaitFor([&] { return console.output().find("Cluster> ") != std::string::npos; }));
  console.Type("c1\n");
  EXPECT_EQ(console.ExitStatus(), 0);
  EXPECT_EQ(console.output(), "Cluster> c1\r\ngot c1\r\n");
  EXPECT_EQ(CountOf(console.output(), "c1"), 2);
}

}  // namespace
}  // namespace sdk::terminal
