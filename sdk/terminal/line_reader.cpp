#include "sdk/terminal/line_reader.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sdk/terminal/space.h"
#include "sdk/terminal/streams.h"

namespace sdk::terminal {
namespace {

Error EndOfInput() { return Error::New("EOF"); }
Error SystemError(int error) { return Error::New(std::strerror(error)); }

// The console mode to put back when a signal ends a hidden read. Written only
// while no watch is installed; read by the handler.
struct HiddenReadWatch {
  int fd = -1;
  termios saved{};
  struct sigaction previousInt {};
  struct sigaction previousTerm {};
};

HiddenReadWatch& Watch() {
  static HiddenReadWatch w;
  return w;
}

extern "C" void RestoreAndExit(int) {
  // All calls are async-signal-safe. A half-typed secret is dropped first: left
  // in the queue it would be echoed once echo is back, and read by the shell.
  ::tcflush(Watch().fd, TCIFLUSH);
  ::tcsetattr(Watch().fd, TCSANOW, &Watch().saved);
  ::_exit(2);
}

void StartWatch(int fd, const termios& saved) {
  HiddenReadWatch& w = Watch();
  w.fd = fd;
  w.saved = saved;
  struct sigaction action {};
  action.sa_handler = RestoreAndExit;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  ::sigaction(SIGINT, &action, &w.previousInt);
  ::sigaction(SIGTERM, &action, &w.previousTerm);
}

void StopWatch() {
  HiddenReadWatch& w = Watch();
  ::sigaction(SIGINT, &w.previousInt, nullptr);
  ::sigaction(SIGTERM, &w.previousTerm, nullptr);
}

}  // namespace

std::optional<int> ConsoleOf(const std::istream& in) {
  std::optional<int> fd = DescriptorOf(in);
  if (fd && ::isatty(*fd) == 1) return fd;
  return std::nullopt;
}

Result<std::string> ReadLine(std::istream& in) {
  std::streambuf* buf = in.rdbuf();
  if (buf == nullptr) return EndOfInput();
  std::string line;
  for (;;) {
    int c = buf->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      const auto* fdBuf = dynamic_cast<const FdStreamBuf*>(buf);
      if (fdBuf != nullptr && fdBuf->ReadError() != 0) return SystemError(fdBuf->ReadError());
      return EndOfInput();
    }
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  return std::string(TrimSpace(line));
}

Result<std::string> ReadHiddenLine(int fd) {
  termios saved{};
  if (::tcgetattr(fd, &saved) != 0) return SystemError(errno);

  StartWatch(fd, saved);
  termios hidden = saved;
  hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  hidden.c_lflag |= ICANON | ISIG;
  hidden.c_iflag |= ICRNL;
  if (::tcsetattr(fd, TCSANOW, &hidden) != 0) {
    int error = errno;
    StopWatch();
    return SystemError(error);
  }

  std::string line;
  Error failure;
  for (;;) {
    char c = 0;
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failure = SystemError(errno);
      break;
    }
    // End of input after some typed bytes still gives them as the answer.
    if (n == 0) {
      if (line.empty()) failure = EndOfInput();
      break;
    }
    if (c == '\n') break;
    if (c != '\r') line.push_back(c);
  }

  ::tcsetattr(fd, TCSANOW, &saved);
  StopWatch();
  if (failure) return failure;
  return line;
}

}  // namespace sdk::terminal
