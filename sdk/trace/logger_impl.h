// The printer that writes trace entries to a stream.
#pragma once

#include <functional>
#include <mutex>
#include <ostream>
#include <string>

#include "sdk/trace/trace.h"

namespace sdk::trace {

// Entries carry no header unless flags or a prefix are set; nothing in the
// system sets them.
enum LogFlags : int {
  Ldate = 1 << 0,          // 2009/01/23
  Ltime = 1 << 1,          // 01:23:23
  Lmicroseconds = 1 << 2,  // 01:23:23.123123; implies Ltime
  LUTC = 1 << 5,           // date and time in UTC
  Lmsgprefix = 1 << 6,     // the prefix before the message instead of the line
};

class loggerImpl final : public PrinterCloser {
 public:
  using CloseFunc = std::function<Error()>;

  // Writes to out, which must be unbuffered (each entry is one write there);
  // close, when set, closes the destination.
  loggerImpl(std::ostream& out, CloseFunc close);

  void WriteEntry(std::string_view text) override;
  Error Close() override;

  // Writes the entry, then ends the process with status 1.
  template <class... A>
  [[noreturn]] void Fatalf(std::string_view format, const A&... values) {
    ExitAfter(Sprintf(format, values...));
  }
  // Writes the entry, then raises it as a fatal error.
  template <class... A>
  [[noreturn]] void Panicf(std::string_view format, const A&... values) {
    RaiseAfter(Sprintf(format, values...));
  }

  int Flags() const;
  void SetFlags(int flags);
  std::string Prefix() const;
  void SetPrefix(std::string prefix);
  // Entries go to out from now on; close replaces the closing step.
  void SetOutput(std::ostream& out, CloseFunc close);

 private:
  [[noreturn]] void ExitAfter(const std::string& text);
  [[noreturn]] void RaiseAfter(const std::string& text);
  std::string header() const;

  mutable std::mutex mutex_;
  std::ostream* out_;
  CloseFunc close_;
  int flags_ = 0;
  std::string prefix_;
};

}  // namespace sdk::trace
