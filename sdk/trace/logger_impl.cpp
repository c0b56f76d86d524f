#include "sdk/trace/logger_impl.h"

#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "sdk/terminal/printable.h"

namespace sdk::trace {

loggerImpl::loggerImpl(std::ostream& out, CloseFunc close) : out_(&out), close_(std::move(close)) {}

void loggerImpl::WriteEntry(std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string entry = header();
  // Traced values come from replies and command lines; the trace often goes
  // to a terminal.
  entry += terminal::PrintableKeepingColors(text);
  if (entry.empty() || entry.back() != '\n') entry += '\n';
  // A closed destination drops entries rather than reach a reused descriptor.
  if (out_ == nullptr) return;
  out_->write(entry.data(), static_cast<std::streamsize>(entry.size()));
  out_->flush();
  out_->clear();  // write errors are ignored
}

Error loggerImpl::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!close_) return {};
  Error error = close_();
  out_ = nullptr;
  close_ = nullptr;
  return error;
}

int loggerImpl::Flags() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return flags_;
}

void loggerImpl::SetFlags(int flags) {
  std::lock_guard<std::mutex> lock(mutex_);
  flags_ = flags;
}

std::string loggerImpl::Prefix() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return prefix_;
}

void loggerImpl::SetPrefix(std::string prefix) {
  std::lock_guard<std::mutex> lock(mutex_);
  prefix_ = std::move(prefix);
}

void loggerImpl::SetOutput(std::ostream& out, CloseFunc close) {
  std::lock_guard<std::mutex> lock(mutex_);
  out_ = &out;
  close_ = std::move(close);
}

void loggerImpl::ExitAfter(const std::string& text) {
  WriteEntry(text);
  std::exit(1);
}

void loggerImpl::RaiseAfter(const std::string& text) {
  WriteEntry(text);
  Fatal(text);
}

std::string loggerImpl::header() const {
  std::string out;
  if ((flags_ & Lmsgprefix) == 0) out += prefix_;
  if ((flags_ & (Ldate | Ltime | Lmicroseconds)) != 0) {
    timeval now{};
    ::gettimeofday(&now, nullptr);
    std::tm parts{};
    if ((flags_ & LUTC) != 0) {
      ::gmtime_r(&now.tv_sec, &parts);
    } else {
      ::localtime_r(&now.tv_sec, &parts);
    }
    char buffer[64];
    if ((flags_ & Ldate) != 0) {
      std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d ", parts.tm_year + 1900, parts.tm_mon + 1,
                    parts.tm_mday);
      out += buffer;
    }
    if ((flags_ & (Ltime | Lmicroseconds)) != 0) {
      std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", parts.tm_hour, parts.tm_min, parts.tm_sec);
      out += buffer;
      if ((flags_ & Lmicroseconds) != 0) {
        std::snprintf(buffer, sizeof buffer, ".%06ld", static_cast<long>(now.tv_usec));
        out += buffer;
      }
      out += ' ';
    }
  }
  if ((flags_ & Lmsgprefix) != 0) out += prefix_;
  return out;
}

}  // namespace sdk::trace
