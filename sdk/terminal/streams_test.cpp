#include "sdk/terminal/streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

namespace sdk::terminal {
namespace {

// A pipe whose writing end fails with EAGAIN while it is full.
class FullPipe {
 public:
  FullPipe() {
    EXPECT_EQ(::pipe(fds_), 0);
    ::fcntl(fds_[1], F_SETFL, O_NONBLOCK);
    ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    Fill();
  }
  ~FullPipe() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  int WriteEnd() const { return fds_[1]; }
  void Fill() {
    const std::string block(4096, 'f');
    while (::write(fds_[1], block.data(), block.size()) > 0) {
    }
  }
  void Drain() {
    char buffer[4096];
    while (::read(fds_[0], buffer, sizeof buffer) > 0) {
    }
  }

 private:
  int fds_[2] = {-1, -1};
};

// Both ways a stream writes (a run of bytes, and one byte when there is no
// room for more) keep the first failure, and a later write that works does
// not clear it.
TEST(FdStream, KeepsTheFirstWriteErrorOfEitherPath) {
  const std::pair<const char*, std::function<void(FdStream&)>> paths[] = {
      {"a run of bytes", [](FdStream& out) { out << std::string(100, 'x'); }},
      {"one byte at a time", [](FdStream& out) { out.put('x'); }},
  };
  for (const auto& [name, write] : paths) {
    SCOPED_TRACE(name);
    FullPipe pipe;
    FdStream out(pipe.WriteEnd());
    write(out);
    EXPECT_EQ(static_cast<FdStreamBuf*>(out.rdbuf())->WriteError(), EAGAIN);
    pipe.Drain();
    write(out);
    EXPECT_EQ(static_cast<FdStreamBuf*>(out.rdbuf())->WriteError(), EAGAIN)
        << "a later write cleared the first error";
    EXPECT_EQ(WriteFailure(out),
              "write fd " + std::to_string(pipe.WriteEnd()) + ": resource temporarily unavailable");
  }
}

// Output that cannot be written at all is told, whichever path wrote it.
TEST(FdStream, OutputToAFullDeviceIsAFailure) {
  const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (const bool byByte : {false, true}) {
    FdStream out(fd);
    if (byByte) {
      for (int i = 0; i < 100000; ++i) out.put('x');
    } else {
      out << std::string(100000, 'x') << std::flush;
    }
    EXPECT_EQ(WriteFailure(out), "write fd " + std::to_string(fd) + ": no space left on device") << byByte;
  }
  ::close(fd);
}

}  // namespace
}  // namespace sdk::terminal
