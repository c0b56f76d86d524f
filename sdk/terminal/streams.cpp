#include "sdk/terminal/streams.h"

#include <unistd.h>

#include <cerrno>

namespace sdk::terminal {

FdStreamBuf::int_type FdStreamBuf::underflow() {
  if (gptr() != nullptr && gptr() < egptr()) return traits_type::to_int_type(*gptr());
  for (;;) {
    ssize_t n = ::read(fd_, &byte_, 1);
    if (n == 1) {
      setg(&byte_, &byte_, &byte_ + 1);
      return traits_type::to_int_type(byte_);
    }
    if (n < 0 && errno == EINTR) continue;
    readError_ = n < 0 ? errno : 0;
    return traits_type::eof();
  }
}

FdStreamBuf::int_type FdStreamBuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  char ch = traits_type::to_char_type(c);
  WriteAll(fd_, std::string_view(&ch, 1));
  return c;
}

// Write errors are ignored: reporting them would put the stream in a failed
// state that silently swallows every later write.
std::streamsize FdStreamBuf::xsputn(const char* s, std::streamsize n) {
  WriteAll(fd_, std::string_view(s, static_cast<std::size_t>(n)));
  return n;
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

FdStream& StdIn() {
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
