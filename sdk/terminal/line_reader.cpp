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

Error endOfInput() { return Error::New("EOF"); }
Error systemError(int error) { return Error::New(std::strerror(error)); }

// The console mode to put back when a signal ends a hidden read. Written only
// while no watch is installed; read by the handler.
struct HiddenReadWatch {
  int fd = -1;
  termios saved{};
  struct sigaction previousInt {};
  struct sigaction previousTerm {};
};

HiddenReadWatch& watch() {
  static HiddenReadWatch w;
  return w;
}

extern "C" void restoreAndExit(int) {
  // Both calls are async-signal-safe.
  ::tcsetattr(watch().fd, TCSANOW, &watch().saved);
  ::_exit(2);
}

void startWatch(int fd, const termios& saved) {
  HiddenReadWatch& w = watch();
  w.fd = fd;
  w.saved = saved;
  struct sigaction action {};
  action.sa_handler = restoreAndExit;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  ::sigaction(SIGINT, &action, &w.previousInt);
  ::sigaction(SIGTERM, &action, &w.previousTerm);
}

void stopWatch() {
  HiddenReadWatch& w = watch();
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
  if (buf == nullptr) return endOfInput();
  std::string line;
  for (;;) {
    int c = buf->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      const auto* fdBuf = dynamic_cast<const FdStreamBuf*>(buf);
      if (fdBuf != nullptr && fdBuf->readError() != 0) return systemError(fdBuf->readError());
      return endOfInput();
    }
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  return std::string(TrimSpace(line));
}

Result<std::string> ReadHiddenLine(int fd) {
  termios saved{};
  if (::tcgetattr(fd, &saved) != 0) return systemError(errno);

  startWatch(fd, saved);
  termios hidden = saved;
  hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  hidden.c_lflag |= ICANON | ISIG;
  hidden.c_iflag |= ICRNL;
  if (::tcsetattr(fd, TCSANOW, &hidden) != 0) {
    int error = errno;
    stopWatch();
    return systemError(error);
  }

  std::string line;
  Error failure;
  for (;;) {
    char c = 0;
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failure = systemError(errno);
      break;
    }
    // End of input after some typed bytes still gives them as the answer.
    if (n == 0) {
      if (line.empty()) failure = endOfInput();
      break;
    }
    if (c == '\n') break;
    if (c != '\r') line.push_back(c);
  }

  ::tcsetattr(fd, TCSANOW, &saved);
  stopWatch();
  if (failure) return failure;
  return line;
}

}  // namespace sdk::terminal
