// Streams over file descriptors without buffering: every write reaches the
// descriptor at once (the process may end through exit() right after it), and
// reads take one byte at a time so nothing past a line is consumed.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string_view>

namespace sdk::terminal {

class FdStreamBuf final : public std::streambuf {
 public:
  explicit FdStreamBuf(int fd) : fd_(fd) {}
  int fd() const { return fd_; }
  // The errno of the last failed read, 0 if none failed.
  int ReadError() const { return readError_; }
  // The errno of the first failed write, 0 if none failed.
  int WriteError() const { return writeError_; }

 protected:
  int_type underflow() override;
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  int fd_;
  int readError_ = 0;
  int writeError_ = 0;
  char byte_ = 0;
};

// An unbuffered stream over one descriptor (which it does not own).
class FdStream final : public std::iostream {
 public:
  explicit FdStream(int fd) : std::iostream(nullptr), buf_(fd) { rdbuf(&buf_); }
  int fd() const { return buf_.fd(); }

 private:
  FdStreamBuf buf_;
};

// The process's standard streams, made on first use and never destroyed, so
// output written during exit still arrives.
FdStream& StdIn();
FdStream& StdOut();
FdStream& StdErr();

// Writes all of text to fd, retrying after interrupts and short writes;
// a single write(2) whenever the descriptor takes the text whole. The errno
// of a failed write, 0 when all of it was written.
int WriteAll(int fd, std::string_view text);

// Why a stream made by this module could not write all it was given, as in
// "write /dev/stdout: no space left on device"; empty when it could, or when
// the reader went away (a pipe closed early, as by "| head -1"), which ends a
// command quietly as it ends every command-line tool.
std::string WriteFailure(const std::ios& stream);

// The descriptor behind a stream made by this module, if any (std::cin and
// other library streams have none: prompts see a console only through StdIn).
std::optional<int> DescriptorOf(const std::ios& stream);

}  // namespace sdk::terminal
