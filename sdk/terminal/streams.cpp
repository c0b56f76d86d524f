/*
 * Implements the unbuffered descriptor streams: each underflow reads one byte into a one-byte get
 * area, and every write goes straight to the descriptor through WriteAll. Errors are kept in the
 * stream buffer instead of the stream state, and WriteFailure and DescriptorOf find them again by
 * casting a stream's rdbuf back to FdStreamBuf.
 */
#include "sdk/terminal/streams.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "sdk/errors/error.h"

namespace sdk::terminal {

FdStreamBuf::int_type FdStreamBuf::underflow() {
  // A byte already read but not yet taken is returned without another read.
  if (gptr() != nullptr && gptr() < egptr()) return traits_type::to_int_type(*gptr());
  for (;;) {
    ssize_t n = ::read(fd_, &byte_, 1);
    if (n == 1) {
      // A one-byte get area keeps the stream from consuming anything past the current line.
      setg(&byte_, &byte_, &byte_ + 1);
      return traits_type::to_int_type(byte_);
    }
    if (n < 0 && errno == EINTR) continue;
    // End of file records 0 here, replacing an earlier error.
    readError_ = n < 0 ? errno : 0;
    return traits_type::eof();
  }
}

FdStreamBuf::int_type FdStreamBuf::overflow(int_type c) {
  // An eof argument carries no byte to write; not_eof reports success.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  char ch = traits_type::to_char_type(c);
  const int err = WriteAll(fd_, std::string_view(&ch, 1));
  // Only the first failure is kept; later successful writes leave it unchanged.
  if (writeError_ == 0) writeError_ = err;
  return c;
}

// A write error is kept, not reported through the stream: that would put it
// in a failed state that silently swallows every later write.
std::streamsize FdStreamBuf::xsputn(const char* s, std::streamsize n) {
  const int err = WriteAll(fd_, std::string_view(s, static_cast<std::size_t>(n)));
  if (writeError_ == 0) writeError_ = err;
  return n;
}

int WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

std::string WriteFailure(const std::ios& stream) {
  const auto* buf = dynamic_cast<const FdStreamBuf*>(stream.rdbuf());
  // EPIPE counts as no failure, like no error at all.
  if (buf == nullptr || buf->WriteError() == 0 || buf->WriteError() == EPIPE) return "";
  const std::string name = buf->fd() == STDOUT_FILENO   ? "/dev/stdout"
                           : buf->fd() == STDERR_FILENO ? "/dev/stderr"
                                                        : "fd " + std::to_string(buf->fd());
  return "write " + name + ": " + ErrnoText(buf->WriteError());
}

FdStream& StdIn() {
  // Allocated and never deleted, so the stream outlives static destruction.
  static FdStream& in = *new FdStream(STDIN_FILENO);
  return in;
}

FdStream& StdOut() {
  static FdStream& out = *new FdStream(STDOUT_FILENO);
  return out;
}

FdStream& StdErr() {
  static FdStream& err = *new FdStream(STDERR_FILENO);
  return err;
}

std::optional<int> DescriptorOf(const std::ios& stream) {
  if (const auto* buf = dynamic_cast<const FdStreamBuf*>(stream.rdbuf())) return buf->fd();
  return std::nullopt;
}

}  // namespace sdk::terminal
